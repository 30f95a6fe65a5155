// The job list: one job per document from its start to its sending, its bytes kept in a
// spool file in the current directory.
#include "npp_state.h"

#include "kvtut32.h"

#include <cstdio>

namespace kvt::lpr {
namespace {

struct JobList {
    std::list<LprJob> jobs;
    int counter = 1;
};

JobList& job_list() {
    static auto& s = *new JobList;
    return s;
}

constexpr int max_job_number = 999;

void FreeNode(const LprJob& job) {
    if (job.spool_file != INVALID_HANDLE_VALUE) CloseHandle(job.spool_file);
    if (!job.spool_file_name.empty()) DeleteFileA(job.spool_file_name.c_str());
}

} // namespace

ProviderSettings& provider_settings() {
    static ProviderSettings settings;
    return settings;
}

std::string remote_user_name(std::string_view host) {
    std::string section = "Host-" + std::string(host);
    char user[max_user_name + 1] = {};
    GetIniStringKVT(section.c_str(), "UserName", "guest", user, sizeof(user));
    // The name stands in command lines and control-file lines.
    std::string out = control_text(user, max_user_name);
    for (char& c : out)
        if (c == ' ') c = '_';
    return out.empty() ? "guest" : out;
}

int GetJobNumber(std::string& file_name) {
    auto& list = job_list();
    // The document's bytes are the user's: they wait in the private temporary directory, not
    // wherever the printing program happens to run.
    char directory[MAX_PATH] = {};
    GetTempPathA(sizeof(directory), directory);
    char name[MAX_PATH] = {};
    GetTempFileNameA(directory, "DFA", UINT(list.counter), name);
    file_name = name;
    list.counter = list.counter + 1 > max_job_number ? 1 : list.counter + 1;
    return list.counter;
}

int KVTOpenJob(const std::string& printer, const std::string& document, int copies,
               HANDLE* spool_file) {
    *spool_file = INVALID_HANDLE_VALUE;
    auto remote = ResolveDeviceName(printer);
    if (!remote) {
        SetLastError(ERROR_INVALID_NAME);
        MessageBoxA(GetActiveWindow(), "returning from error in ResolveDeviceName", "KVTOpenJob",
                    MB_ICONINFORMATION);
        return lpr_not_connected;
    }
    LprJob job;
    // A spool file left behind by an earlier run keeps its name: the job takes the next one
    // rather than writing through whatever is there.
    for (int attempt = 0; attempt < max_job_number; ++attempt) {
        job.number = GetJobNumber(job.spool_file_name);
        job.spool_file = CreateFileA(job.spool_file_name.c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (job.spool_file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (job.spool_file == INVALID_HANDLE_VALUE) return lpr_spool_create;
    job.copies = copies;
    job.device_name = printer.substr(0, 15);
    job.host = remote->host.substr(0, max_host_name);
    job.queue = remote->queue;
    job.remote_name = ("\\\\" + remote->host + "\\" + remote->queue).substr(0, 127);
    job.document = document.substr(0, 127);
    job.user = remote_user_name(job.host);
    *spool_file = job.spool_file;
    job_list().jobs.push_back(std::move(job));
    return lpr_ok;
}

DWORD KVTWriteJob(HANDLE spool_file, const void* data, DWORD count) {
    LprJob* job = FindJobInList(spool_file);
    if (!job) return lpr_bad_job;
    DWORD written = 0;
    if (!WriteFile(job->spool_file, data, count, &written, nullptr) || written != count)
        return lpr_spool_write;
    return 0;
}

int KVTCloseJob(HANDLE spool_file) {
    LprJob* job = FindJobInList(spool_file);
    if (!job) return lpr_bad_job;
    CloseHandle(job->spool_file);
    job->spool_file = INVALID_HANDLE_VALUE;
    return DoLPRrequest(*job);
}

LprJob* FindJobInList(HANDLE spool_file) {
    if (spool_file == INVALID_HANDLE_VALUE) return nullptr;
    for (auto& job : job_list().jobs)
        if (job.spool_file == spool_file) return &job;
    return nullptr;
}

void RemoveJobFromList(LprJob* job) {
    auto& jobs = job_list().jobs;
    for (auto it = jobs.begin(); it != jobs.end(); ++it)
        if (&*it == job) {
            FreeNode(*it);
            jobs.erase(it);
            return;
        }
}

size_t job_count() {
    return job_list().jobs.size();
}

} // namespace kvt::lpr
