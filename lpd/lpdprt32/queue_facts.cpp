// The facts block this worker publishes for the command processor (see QUEUE_FACTS): made with
// the window, brought up to date whenever a request or the printing may have changed a field.
#include "worker_state.h"

#include "win/kernel.h"

#include <atomic>

namespace lpdprt32 {
namespace {

QUEUE_FACTS* facts_view = nullptr;

// The reader is another process: every field is stored whole.
void store(int32_t& field, long value) {
    std::atomic_ref<int32_t>(field).store(int32_t(value), std::memory_order_release);
}

} // namespace

void create_facts() {
    char name[32];
    QueueFactsName(worker().window, name);
    worker().facts = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(QUEUE_FACTS), name);
    if (!worker().facts) return;
    facts_view = static_cast<QUEUE_FACTS*>(
        MapViewOfFile(worker().facts, FILE_MAP_WRITE, 0, 0, sizeof(QUEUE_FACTS)));
    publish_facts();
}

void publish_facts() {
    if (!facts_view) return;
    const QueueSettings& s = worker().settings;
    store(facts_view->limit_file, s.limit_file);
    store(facts_view->file_size_limit_kb, s.file_size_limit_kb);
    store(facts_view->limit_directory, s.limit_directory);
    store(facts_view->directory_size_limit_mb, s.directory_size_limit_mb);
    store(facts_view->spool_usage_kb, worker().spool_usage_kb);
    store(facts_view->last_job_number, worker().last_job_number);
    store(facts_view->number_ahead, worker().number_ahead);
    store(facts_view->accepting, refusing_requests() ? 0 : 1);
}

} // namespace lpdprt32
