// The spool directory at start-up (left-over job files deleted or restored) and when the panel
// moves it. Only files named as this server names spool files count as job files, so a spool
// directory shared with other files (the drive's root by default) loses nothing else.
#include "worker_state.h"

#include "kvtut32.h"
#include "receiver_holds.h"
#include "spool_file_names.h"
#include "win/kernel.h"

#include <array>
#include <optional>
#include <set>
#include <string>

namespace lpdprt32 {
namespace {

std::string in_spool(const std::string& name) {
    std::string path = worker().settings.spool_directory;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + name;
}

bool exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A job whose files were not all received: left out, and the log says so, once a job.
void leave_out(const SpoolFileName& name) {
    static std::set<int> told;
    if (told.insert(name.server_job).second)
        post_to_panel(LPD_JOB_INCOMPLETE, WPARAM(name.server_job), LPARAM(worker().window));
}

bool restore(const SpoolFileName& name) {
    for (const auto& job : worker().jobs)
        if (job.server_job_number == name.server_job) return true;
    PRINT_CONTROL_BLOCK probe{};
    probe.client_job_number = name.client_job;
    probe.server_job_number = name.server_job;
    const std::string control = spool_file(probe, 'a', "cf");
    if (!exists(control)) {
        // Data files without their control file: a hand-off cut before the control file
        // took its own name.
        leave_out(name);
        return false;
    }
    // Its data file's name came first in the listing; the job is kept for its hand-off.
    if (held_by_a_receiver(control)) return true;
    HANDLE memory = GetPrintControlBlock(LPD_UNNAMED_BLOCK);
    if (!memory) return false;
    auto* block = static_cast<PRINT_CONTROL_BLOCK*>(GlobalLock(memory));
    PRINT_CONTROL_BLOCK job = *block;
    GlobalUnlock(memory);
    GlobalFree(memory);
    job.client_job_number = name.client_job;
    job.server_job_number = name.server_job;
    int count = 0;
    while (count < LPD_MAX_DATA_FILES && exists(spool_file(job, char('a' + count), "df"))) ++count;
    job.data_file_count = count;
    if (count == 0) {
        leave_out(name);
        return false;
    }
    return queue_job(job);
}

} // namespace

void startup_scan() {
    // Without a spool directory of its own the queue has no job files to look for.
    std::array<char, 256> configured{};
    GetProfileStringKVT(worker().queue.c_str(), "SpoolDirectory", "", configured.data(),
                        int(configured.size()), 0, 0);
    if (!configured[0]) return;
    // Without a StartUp setting the user is asked, as the Startup Configuration dialog shows it:
    // left-over jobs are deleted only when somebody chose that.
    int mode = GetProfileIntKVT(LPD_PANEL_SECTION, "StartUp", lpd_default_startup, 0, 0);
    // A worker started again in the same session keeps the session's jobs.
    if (worker().restarting) mode = 2;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA(in_spool("*.*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        auto name = parse_spool_file_name(found.cFileName);
        if (!name) continue;
        if (mode != 1 && mode != 2) {
            LRESULT answer = send_to_panel(LPD_LEFTOVER_JOBS, 0, LPARAM(worker().window));
            if (answer < 0) break; // nobody to ask: the files stay for a later start
            if (answer == 1 || answer == 2)
                mode = int(answer);
            else
                continue;
        }
        std::string path = in_spool(found.cFileName);
        if (held_by_a_receiver(path)) continue;
        if (name->incoming) {
            // A file its command processor never finished, or ended before it handed the
            // job over: nothing of such a job is printed.
            if (mode == 2) leave_out(*name);
            DeleteFileA(path.c_str());
            continue;
        }
        if (mode == 1 || !restore(*name)) DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool move_spool_directory() {
    std::string old_directory = worker().settings.spool_directory;
    read_settings();
    std::string new_directory = worker().settings.spool_directory;
    bool all_moved = true;
    auto path_in = [](const std::string& directory, const PRINT_CONTROL_BLOCK& job, char letter,
                      const char* prefix) {
        std::array<char, MAX_PATH> path{};
        GetFileNameFromNumberKVT(directory.c_str(), job.client_job_number, job.server_job_number,
                                 letter, path.data(), prefix);
        return std::string(path.data());
    };
    for (const PRINT_CONTROL_BLOCK& job : worker().jobs) {
        if (job.state == LPD_JOB_PRINTING) continue;
        bool data_moved = true;
        for (int i = 0; i < job.data_file_count && data_moved; ++i) {
            char letter = char('a' + i);
            if (!MoveFileA(path_in(old_directory, job, letter, "df").c_str(),
                           path_in(new_directory, job, letter, "df").c_str())) {
                DeleteFileA(path_in(old_directory, job, letter, "df").c_str());
                DeleteFileA(path_in(old_directory, job, 'a', "cf").c_str());
                data_moved = false;
            }
        }
        if (!data_moved) return false;
        if (!MoveFileA(path_in(old_directory, job, 'a', "cf").c_str(),
                       path_in(new_directory, job, 'a', "cf").c_str())) {
            DeleteFileA(path_in(old_directory, job, 'a', "cf").c_str());
            for (int i = 0; i < job.data_file_count; ++i)
                DeleteFileA(path_in(new_directory, job, char('a' + i), "df").c_str());
            all_moved = false;
        }
    }
    return all_moved;
}

} // namespace lpdprt32
