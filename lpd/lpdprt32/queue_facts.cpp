// The facts block this worker publishes for the command processor (see QUEUE_FACTS): made with
// the window, brought up to date whenever a request or the printing may have changed a field.
#include "worker_state.h"

#include "win/kernel.h"

namespace lpdprt32 {
namespace {

QUEUE_FACTS* facts_view = nullptr;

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

QUEUE_FACTS current_facts() {
    const QueueSettings& s = worker().settings;
    QUEUE_FACTS facts{};
    facts.accepting = refusing_requests() ? 0 : 1;
    facts.limit_file = s.limit_file;
    facts.file_size_limit_kb = s.file_size_limit_kb;
    facts.limit_directory = s.limit_directory;
    facts.directory_size_limit_mb = s.directory_size_limit_mb;
    facts.spool_usage_kb = int32_t(worker().spool_usage_kb);
    facts.last_job_number = worker().last_job_number;
    facts.number_ahead = worker().number_ahead;
    return facts;
}

void publish_facts() {
    if (facts_view) QueueFactsPublish(*facts_view, current_facts());
}

} // namespace lpdprt32
