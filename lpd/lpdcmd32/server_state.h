// The command processor's process state, and the connection it serves at a time.
#pragma once

#include "win/user.h"
#include "win/winsock.h"

#include <string>

namespace lpdcmd32 {

// Socket events of the listen socket and of the connection, posted to the hidden window; they
// only wake the waits, which then try the call again.
inline constexpr UINT socket_event_message = WM_USER + 1;
inline constexpr UINT listen_event_message = WM_USER + 2;
// Socket events of the connections still waiting for their first line.
inline constexpr UINT pending_event_message = WM_USER + 3;
inline constexpr UINT_PTR idle_timer_id = 275;
inline constexpr UINT_PTR pending_timer_id = 276;

struct ServerState {
    HWND window = nullptr;
    SOCKET listener = INVALID_SOCKET;
    bool stop = false;
    int client_timeout_ms = 60000;
    std::string local_host_name; // for long queue listings, found once
};

ServerState& server();

// Reports a failure code to the panel's main window.
void report_server_error(int code, int winsock_error = 0);
// On a root whose settings file has no server section, writes one with every server-wide
// setting as it reads now (the global file's value, else the default); one already there is
// left as it is.
void write_default_settings();

// Tells the panel of a job refused (LPD_JOB_TOO_LARGE or LPD_JOB_UNKNOWN_QUEUE), for its log;
// nothing waits for the panel.
void report_refused_job(UINT message, const std::string& queue, WPARAM size = 0);

} // namespace lpdcmd32
