// The command processor's process state.
#pragma once

#include "win/user.h"
#include "win/winsock.h"

#include <atomic>
#include <string>

namespace lpdcmd32 {

// Socket events of the listen socket, posted to the hidden window.
inline constexpr UINT listen_event_message = WM_USER + 2;
// Socket events of the connections still waiting for their first line.
inline constexpr UINT pending_event_message = WM_USER + 3;
inline constexpr UINT_PTR pending_timer_id = 276;

struct ServerState {
    HWND window = nullptr;
    SOCKET listener = INVALID_SOCKET;
    // Set by the window (its thread) and read by the connections' threads.
    std::atomic<bool> stop{false};
    int client_timeout_ms = 60000;
    // Open connections at most (beyond it a new one is closed at once): below the process's
    // descriptor limit, with room for the spool files and the servers' own traffic.
    size_t connection_limit = 1000;
    std::string local_host_name; // for long queue listings, found once
};

ServerState& server();

// Reports a failure code to the panel's main window.
void report_server_error(int code, int winsock_error = 0);
// On a root whose settings file has no server section, writes one with every server-wide
// setting as it reads now (the global file's value, else the default); one already there is
// left as it is.
void write_default_settings();
// Removes what a command processor that ended left of the jobs it was receiving, from every
// queue's spool directory, and tells the panel's log.
void remove_cut_jobs();

// Tells the panel of a job refused (LPD_JOB_TOO_LARGE or LPD_JOB_UNKNOWN_QUEUE), for its log;
// nothing waits for the panel.
void report_refused_job(UINT message, const std::string& queue, WPARAM size = 0);

} // namespace lpdcmd32
