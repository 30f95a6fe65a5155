// The finger client's program parts, shared by its WinMain and its tests: the main window
// with its form and answer area, and the query they run.
#pragma once

#include <string>

#include "form_client_state.h"
#include "win/user.h"

namespace finger {

inline constexpr UINT WM_LOOKUP_DONE = WM_USER + 40; // 1064
inline constexpr unsigned short finger_port = 79;

struct ClientState : netutil::FormClientState {
    HWND answer = nullptr;
    WNDPROC edit_proc = nullptr;
    // The running query.
    std::string host;
    std::string user;
    HANDLE lookup = nullptr;
    // Aligned for the host entry the look-up writes at its start.
    alignas(alignof(void*)) char host_entry[1024] = {};
    bool busy = false;
};

ClientState& client();

// Registers the class and makes the main window at its saved place, with its form, answer
// area and menu; null when it cannot be made.
HWND create_main_window(HINSTANCE instance, int show);
// Puts a command line's "user@host" (or host) into the form and starts the query.
void apply_command_line(const char* command_line);
// Passes a message to the accelerators and the form; true when one of them took it.
bool translate_client_message(MSG& msg);

// The query's steps (finger_query.cpp).
void start_finger();
void cancel_finger();
void lookup_done(WPARAM request, LPARAM result);
void append_answer(const std::string& text);
void return_to_idle();

} // namespace finger
