// The worker's window procedure: the LPD_* requests of the command processor and the panel.
#include "worker_state.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <strings.h>

namespace lpdprt32 {
namespace {

std::string atom_text(ATOM atom, size_t limit, bool remove) {
    std::array<char, 256> text{};
    GlobalGetAtomNameA(atom, text.data(), int(std::min(limit + 1, text.size())));
    if (remove) GlobalDeleteAtom(atom);
    return text.data();
}

auto find_server_job(int number) {
    return std::find_if(worker().jobs.begin(), worker().jobs.end(),
                        [&](const auto& job) { return job.server_job_number == number; });
}

bool owned_by(const PRINT_CONTROL_BLOCK& job, const std::string& user) {
    return strncasecmp(job.owner, user.c_str(), sizeof job.owner) == 0 &&
           strnlen(job.owner, sizeof job.owner) == user.size();
}

LRESULT job_ready(ATOM name, LPARAM handle) {
    std::string mapping_name = atom_text(name, 29, false);
    if (refusing_requests() || handle == 0) return -1;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, mapping_name.c_str());
    if (!mapping) return 0;
    auto* view = static_cast<const PRINT_CONTROL_BLOCK*>(
        MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(PRINT_CONTROL_BLOCK)));
    if (!view) {
        CloseHandle(mapping);
        return 0;
    }
    PRINT_CONTROL_BLOCK job;
    std::memcpy(&job, view, sizeof job);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    if (job.data_file_count < 1 || job.data_file_count > LPD_MAX_DATA_FILES) return 0;
    // A job whose hand-off met the worker before this one ended: this worker's start-up scan
    // found its files and queued it already.
    for (const auto& queued : worker().jobs)
        if (queued.server_job_number == job.server_job_number &&
            queued.client_job_number == job.client_job_number)
            return 1;
    if (!queue_job(job, false)) return 0;
    // The command processor's next job takes this number from the facts block, without a
    // request of its own after every job.
    take_number_ahead();
    // The command processor has all it waits for once the facts are out: it goes back to its
    // clients while the panel, which may take a while, is told of the job.
    publish_facts();
    const PRINT_CONTROL_BLOCK entered = worker().jobs.back();
    ReplyMessage(1);
    announce_entered(entered);
    return 1;
}

LRESULT size_allowed(long size_kb) {
    return QueueFactsAllowSize(current_facts(), size_kb) ? 1 : 0;
}

LRESULT remove_by_number(int number, const std::string& user) {
    for (auto job = worker().jobs.begin(); job != worker().jobs.end(); ++job) {
        if (job->client_job_number != number || !owned_by(*job, user)) continue;
        if (job->state == LPD_JOB_PRINTING) return 0;
        remove_job(job);
        return 1;
    }
    return 0;
}

LRESULT remove_by_name(const std::string& user) {
    LRESULT removed = 0;
    for (auto job = worker().jobs.begin(); job != worker().jobs.end();) {
        auto next = std::next(job);
        if (owned_by(*job, user) && job->state != LPD_JOB_PRINTING) {
            remove_job(job);
            removed = 1;
        }
        job = next;
    }
    return removed;
}

} // namespace

namespace {

LRESULT handle_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
    case WM_COMMAND:
        return 0;
    case WM_CLOSE:
        worker().closing = true;
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_ENDSESSION:
        if (wParam == 1) {
            worker().closing = true;
            PostQuitMessage(0);
            DestroyWindow(hwnd);
        }
        return 1;
    case LPD_IS_ACCEPTING:
        return worker().stopping || worker().refusing ? 0 : 1;
    case LPD_SIZE_ALLOWED:
        return size_allowed(long(lParam));
    case LPD_REMOVE_JOB_BY_NUMBER: {
        std::string user = atom_text(ATOM(lParam), 79, true);
        return refusing_requests() ? 0 : remove_by_number(int(wParam), user);
    }
    case LPD_REMOVE_JOBS_BY_NAME: {
        std::string user = atom_text(ATOM(lParam), 79, true);
        return refusing_requests() ? 0 : remove_by_name(user);
    }
    case LPD_JOB_READY:
        return job_ready(ATOM(wParam), lParam);
    case LPD_STOP:
        worker().stopping = true;
        worker().closing = true;
        PostQuitMessage(0);
        return LPD_STOPPED;
    case LPD_NEXT_JOB_NUMBER:
        return refusing_requests() ? -1 : next_job_number();
    case LPD_SHOW_MESSAGE:
        MessageBoxA(hwnd, reinterpret_cast<LPCSTR>(lParam), worker().queue.c_str(), MB_OK);
        return 0;
    case LPD_HOLD_JOB: {
        auto job = find_server_job(int(wParam));
        if (job != worker().jobs.end() && job->state != LPD_JOB_PRINTING)
            job->state = lParam ? LPD_JOB_HELD : LPD_JOB_QUEUED;
        return 1;
    }
    case LPD_REMOVE_JOB: {
        auto job = find_server_job(int(wParam));
        if (job == worker().jobs.end() || job->state == LPD_JOB_PRINTING) return 0;
        remove_job(job);
        return 1;
    }
    case LPD_PRINT_QUEUED:
        worker().paused = wParam == 0;
        return 0;
    case LPD_STOP_ACCEPTING:
        worker().refusing = wParam != 0;
        return 0;
    case LPD_RESERVED_1140:
    case LPD_RESERVED_1141:
        return 0;
    case LPD_RELOAD_SETTINGS:
        read_settings();
        return 0;
    case LPD_QUEUE_STATUS:
        return write_snapshot();
    case LPD_END_QUEUE_STATUS:
        end_snapshot();
        return 0;
    case LPD_ABORT_PRINT:
        worker().abort = true;
        return 1;
    case LPD_SPOOL_MOVED:
        return move_spool_directory() ? 1 : 0;
    case LPD_RENAME_QUEUE: {
        if (!wParam) return 0;
        worker().queue = atom_text(ATOM(wParam), 39, true);
        SetWindowTextA(hwnd, worker().queue.c_str());
        return 1;
    }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

// Requests arrive as sent messages, which the main loop's wait handles without returning; a
// posted wake-up after each makes the loop look again at the list and the flags. What a request
// changed is published before its answer goes.
LRESULT CALLBACK worker_window(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = handle_message(hwnd, message, wParam, lParam);
    publish_facts();
    if (message >= LPD_IS_ACCEPTING && message <= LPD_LEFTOVER_JOBS && IsWindow(hwnd))
        PostMessageA(hwnd, WM_NULL, 0, 0);
    return result;
}

} // namespace lpdprt32
