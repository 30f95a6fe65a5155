// At start, the files of jobs a command processor that ended (killed, or crashed) was still
// receiving or handing over: nothing of such a job is printed, so its incoming files are
// removed, and so are the files that took their own names for a hand-off the worker never
// answered (the worker does not hold their job); the queue's log is told of each job.
#include "server_state.h"

#include "kvtut32.h"
#include "lpdcom32.h"
#include "panel_window.h"
#include "receiver_holds.h"
#include "spool_file_names.h"
#include "win/kernel.h"
#include "win/user.h"

#include <array>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace lpdcmd32 {
namespace {

constexpr UINT worker_answer_ms = 2000;

// The jobs the worker holds, by server and client job number; nullopt when it cannot be asked.
std::optional<std::set<std::pair<int, int>>> jobs_held(HWND worker) {
    const LRESULT answer = GetQueueStatusInfo(worker);
    const ATOM name = ATOM(answer & 0xFFFF);
    if (!name) return std::nullopt;
    std::array<char, 130> mapping_name{};
    GlobalGetAtomNameA(name, mapping_name.data(), int(mapping_name.size()));
    GlobalDeleteAtom(name);
    std::optional<std::set<std::pair<int, int>>> held;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, mapping_name.data());
    if (const auto* count = mapping ? static_cast<const int32_t*>(MapViewOfFile(
                                          mapping, FILE_MAP_READ, 0, 0, sizeof(int32_t)))
                                    : nullptr) {
        const int jobs = std::max(0, *count);
        UnmapViewOfFile(count);
        if (const auto* info = static_cast<const QUEUE_STATUS_INFO*>(
                MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, queue_status_size(jobs)))) {
            held.emplace();
            for (int i = 0; i < std::min(jobs, int(info->job_count)); ++i)
                held->insert({info->jobs[i].server_job_number, info->jobs[i].client_job_number});
            UnmapViewOfFile(info);
        }
    }
    if (mapping) CloseHandle(mapping);
    EndQueueStatusInfo(worker);
    return held;
}

void remove_cut_jobs_of(const std::string& queue) {
    std::array<char, 256> directory{};
    GetProfileStringKVT(queue.c_str(), "SpoolDirectory", "", directory.data(),
                        int(directory.size()), 0, 0);
    std::string spool = directory.data();
    if (spool.empty()) return;
    if (spool.back() != '\\') spool += '\\';
    // Without its worker the queue's files are left to the worker's own start-up.
    HWND worker = FindWindowA(LPD_WORKER_CLASS, queue.c_str());
    if (!worker) return;
    // A worker still busy with its own start-up (asking the user about left-over jobs, say)
    // is not waited for: the files are then its start-up's to deal with.
    DWORD_PTR accepting = 0;
    if (!SendMessageTimeoutA(worker, LPD_IS_ACCEPTING, 0, 0, SMTO_ABORTIFHUNG, worker_answer_ms,
                             &accepting))
        return;
    const auto held_jobs = jobs_held(worker);
    if (!held_jobs) return;
    std::map<std::string, SpoolFileName> files;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((spool + "*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (const auto file = parse_spool_file_name(found.cFileName))
            files[found.cFileName] = *file;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::set<int> removed;
    for (const auto& [name, file] : files) {
        const std::pair<int, int> job{file.server_job, file.client_job};
        if (!file.incoming && held_jobs->count(job)) continue;
        const std::string path = spool + name;
        if (held_by_a_receiver(path)) continue;
        if (DeleteFileA(path.c_str())) removed.insert(file.server_job);
    }
    HWND panel = FindPanelWindow();
    if (!panel) return;
    for (int job : removed) PostMessageA(panel, LPD_JOB_INCOMPLETE, WPARAM(job), LPARAM(worker));
}

} // namespace

void remove_cut_jobs() {
    std::array<char, 1024> aliases{};
    GetProfileStringKVT(LPD_PANEL_SECTION, "Aliases", "", aliases.data(), int(aliases.size()), 0,
                        0);
    const std::string names = aliases.data();
    size_t at = 0;
    while ((at = names.find_first_not_of(" ,", at)) != std::string::npos) {
        const size_t end = names.find_first_of(" ,", at);
        remove_cut_jobs_of(names.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
}

} // namespace lpdcmd32
