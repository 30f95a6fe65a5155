// The worker's job list: queueing a parsed job (and telling the panel), removing one with its
// spool files, the next server job number, and the spool file names of a job.
#include "worker_state.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lpdprt32 {

std::string spool_file(const PRINT_CONTROL_BLOCK& job, char letter, const char* prefix) {
    std::array<char, MAX_PATH> path{};
    GetFileNameFromNumberKVT(worker().settings.spool_directory.c_str(), job.client_job_number,
                             job.server_job_number, letter, path.data(), prefix);
    return path.data();
}

namespace {

// The slot of a job whose spool names repeat one number ("dfa7.7"), or null.
int* numbered_alike_slot(const PRINT_CONTROL_BLOCK& job) {
    int number = job.server_job_number;
    if (number != job.client_job_number || number < 0 ||
        number >= int(worker().jobs_numbered_alike.size()))
        return nullptr;
    return &worker().jobs_numbered_alike[size_t(number)];
}

int* server_number_slot(const PRINT_CONTROL_BLOCK& job) {
    int number = job.server_job_number;
    if (number < 0 || number >= int(worker().jobs_with_server_number.size())) return nullptr;
    return &worker().jobs_with_server_number[size_t(number)];
}

} // namespace

void announce_entered(const PRINT_CONTROL_BLOCK& job) {
    if (worker().closing || !find_panel()) return;
    std::string mapping_name = own_mapping_name("job");
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(PRINT_CONTROL_BLOCK), mapping_name.c_str());
    if (!mapping) return;
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(PRINT_CONTROL_BLOCK))) {
        std::memcpy(view, &job, sizeof job);
        UnmapViewOfFile(view);
        ATOM name = GlobalAddAtomA(mapping_name.c_str());
        if (send_to_panel(LPD_JOB_ENTERED, WPARAM(name), LPARAM(mapping)) < 0 && name)
            GlobalDeleteAtom(name);
    }
    CloseHandle(mapping);
}

bool queue_job(PRINT_CONTROL_BLOCK job, bool announce) {
    if (!parse_control_file(job)) return false;
    job.next_job = 0;
    job.previous_job = 0;
    worker().jobs.push_back(job);
    if (int* alike = numbered_alike_slot(job)) ++*alike;
    if (int* in_use = server_number_slot(job)) ++*in_use;
    worker().spool_usage_kb += long(job.total_bytes / 1024);
    if (announce) announce_entered(job);
    return true;
}

void remove_job(std::list<PRINT_CONTROL_BLOCK>::iterator job) {
    wait_for_snapshot_end();
    PRINT_CONTROL_BLOCK removed = *job;
    worker().jobs.erase(job);
    if (int* alike = numbered_alike_slot(removed); alike && *alike > 0) --*alike;
    if (int* in_use = server_number_slot(removed); in_use && *in_use > 0) --*in_use;
    post_to_panel(LPD_JOB_REMOVED, WPARAM(removed.server_job_number), LPARAM(worker().window));
    // The control file first: without it a worker started after this one ends finds no job
    // to take up again, and deletes whatever data files are left.
    DeleteFileA(spool_file(removed, 'a', "cf").c_str());
    int files = std::clamp(int(removed.data_file_count), 0, LPD_MAX_DATA_FILES);
    for (int i = 0; i < files; ++i) DeleteFileA(spool_file(removed, char('a' + i), "df").c_str());
    worker().spool_usage_kb -= long(removed.total_bytes / 1024);
    if (worker().spool_usage_kb < 0) worker().spool_usage_kb = 0;
    publish_facts();
}

int next_job_number() {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int candidate = worker().last_job_number >= 999 ? 0 : worker().last_job_number + 1;
        worker().last_job_number = candidate;
        // A queued job named "dfa<n>.<n>" holds the number; a look in the spool directory for a
        // name it lacks would read the whole directory. A queued job's own number (a job
        // restored from the spool has the number it had) is not given to a second job: the
        // panel tells jobs by it.
        if (worker().jobs_numbered_alike[size_t(candidate)] == 0 &&
            worker().jobs_with_server_number[size_t(candidate)] == 0)
            return candidate;
    }
    // A thousand such jobs wait: the number goes round all the same. The command processor
    // never stores over another job's files, so a repeated number costs no job.
    worker().last_job_number = worker().last_job_number >= 999 ? 0 : worker().last_job_number + 1;
    return worker().last_job_number;
}

// The count above the number tells this number from the one before it even where both are the
// same number, as after a thousand numbers handed to others.
void take_number_ahead() {
    constexpr int count_limit = 1 << (31 - queue_facts_number_bits);
    int count = ((worker().number_ahead >> queue_facts_number_bits) + 1) % count_limit;
    worker().number_ahead = (count << queue_facts_number_bits) | next_job_number();
}

} // namespace lpdprt32
