// The hand-off of a complete job: the block is filled in a mapping named by the queue, the
// worker is told the name in an atom and copies the record before it answers.
#include "job_handoff.h"

#include "serving_threads.h"

#include "lpdcom32.h"
#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace lpdcmd32 {

std::string incoming_path(const std::string& path) {
    const size_t name = path.find_last_of('\\') + 1;
    return path.substr(0, name) + LPD_INCOMING_MARK + path.substr(name);
}

namespace {

// A queue's job block, made once and filled again for every job handed to its worker: the
// worker opens it by name and copies it before it answers, so one block serves one hand-off
// at a time, and making, mapping and freeing a block every time would lengthen each hand-off
// its client waits on.
struct QueueBlock {
    std::mutex hand_off; // one hand-off at a time for the queue: the block is named by it
    HANDLE mapping = nullptr;
    PRINT_CONTROL_BLOCK* record = nullptr;
    PRINT_CONTROL_BLOCK fresh{}; // as the block was made, before any job's fields
};

// The queue's block, kept until the process ends (null fields when it cannot be made now).
QueueBlock& queue_block(const std::string& queue) {
    static std::mutex guard;
    static auto* blocks = new std::map<std::string, std::unique_ptr<QueueBlock>>;
    std::lock_guard lock(guard);
    auto& block = (*blocks)[queue];
    if (!block) block = std::make_unique<QueueBlock>();
    return *block;
}

bool open_block(QueueBlock& block, const std::string& queue) {
    if (block.record) return true;
    HANDLE mapping = GetPrintControlBlock(queue.c_str());
    if (!mapping) return false;
    auto* record = static_cast<PRINT_CONTROL_BLOCK*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(PRINT_CONTROL_BLOCK)));
    if (!record) {
        CloseHandle(mapping);
        return false;
    }
    block.mapping = mapping;
    block.record = record;
    block.fresh = *record;
    return true;
}

} // namespace

bool hand_off_job(HWND worker, const PendingJob& job, const std::function<bool()>& ready) {
    // The other connections go on while the worker takes the job.
    LetGo waiting;
    std::array<char, 30> title{};
    GetWindowTextA(worker, title.data(), int(title.size()));
    const std::string queue = title.data();
    QueueBlock& block = queue_block(queue);
    std::lock_guard hand_off(block.hand_off);
    if (!ready() || !open_block(block, queue)) return false;
    PRINT_CONTROL_BLOCK& record = *block.record;
    record = block.fresh;
    record.data_file_count = int32_t(job.data_paths.size());
    record.server_job_number = job.server_job;
    record.client_job_number = job.client_job;
    if (job.data_paths.size() == 1) record.print_as_text = 1;
    record.next_job = 0;
    record.previous_job = 0;
    record.total_bytes = uint32_t(std::min<uint64_t>(job.total_bytes, UINT32_MAX));
    ATOM name = GlobalAddAtomA(queue.c_str());
    LRESULT answer = name ? JobReadyToPrint(worker, block.mapping, name) : 0;
    if (name) GlobalDeleteAtom(name);
    return answer == 1;
}

} // namespace lpdcmd32
