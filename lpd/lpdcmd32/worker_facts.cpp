// The workers' facts blocks, each opened once and kept mapped, and the job numbers taken ahead
// from them.
#include "worker_facts.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <map>

namespace lpdcmd32 {
namespace {

struct KnownWorker {
    HANDLE mapping = nullptr;
    QUEUE_FACTS* facts = nullptr;
    long number_ahead_used = -1; // the block's number_ahead as it was when last used
};

std::map<HWND, KnownWorker>& known_workers() {
    static std::map<HWND, KnownWorker> workers;
    return workers;
}

void forget(KnownWorker& known) {
    if (known.facts) UnmapViewOfFile(known.facts);
    if (known.mapping) CloseHandle(known.mapping);
}

// The worker's entry with its block mapped, or null while the worker has published none (it
// makes the block once its start-up is done): then it is asked, and looked for again next time.
KnownWorker* known(HWND worker) {
    auto& workers = known_workers();
    auto found = workers.find(worker);
    if (found != workers.end()) return &found->second;
    char name[32];
    QueueFactsName(worker, name);
    HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, name);
    if (!mapping) return nullptr;
    auto* facts = static_cast<QUEUE_FACTS*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(QUEUE_FACTS)));
    if (!facts) {
        CloseHandle(mapping);
        return nullptr;
    }
    // A worker that has gone (its queue restarted or removed) is forgotten here, when another
    // takes its place.
    for (auto it = workers.begin(); it != workers.end();) {
        if (IsWindow(it->first)) {
            ++it;
            continue;
        }
        forget(it->second);
        it = workers.erase(it);
    }
    return &workers.emplace(worker, KnownWorker{mapping, facts}).first->second;
}

} // namespace

bool size_allowed(HWND worker, long size_kb) {
    KnownWorker* entry = known(worker);
    QUEUE_FACTS facts{};
    if (!entry || !QueueFactsRead(*entry->facts, facts))
        return IsSizeAllowed(worker, int(size_kb)) != 0;
    return QueueFactsAllowSize(facts, size_kb);
}

long next_job_number(HWND worker) {
    KnownWorker* entry = known(worker);
    QUEUE_FACTS facts{};
    if (entry && QueueFactsRead(*entry->facts, facts)) {
        const long ahead = facts.number_ahead;
        const long number = ahead & ((1 << queue_facts_number_bits) - 1);
        if (ahead >= 0 && ahead != entry->number_ahead_used && facts.accepting &&
            facts.last_job_number == number) {
            entry->number_ahead_used = ahead;
            return number;
        }
    }
    return long(GetJobNumberFromQueue(worker));
}

} // namespace lpdcmd32
