// What the files of the talk program's main window share: its settings' names, and the steps
// that its window procedure (talk_window.cpp) hands to the file of each job: building and laying
// out the window (talk_layout.cpp), the call as the window follows it (talk_call_flow.cpp), and
// the end of the window (talk_startup.cpp).
#pragma once

#include "win/user.h"

extern "C" LRESULT CALLBACK TalkWP(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
extern "C" INT_PTR CALLBACK ControlBarDP(HWND bar, UINT msg, WPARAM wparam, LPARAM lparam);
extern "C" INT_PTR CALLBACK AnnounceDP(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

namespace talk {

inline constexpr const char* settings_section = "Talk";
inline constexpr const char* help_file = "CONVRS32.HLP";

// Building and layout (talk_layout.cpp): the character cell of the program's font, the
// window's children and soft timers (false: the window cannot be made), the children's places
// at each size, the labels, and the fixed width the user cannot change.
void read_character_cell(HWND window);
bool create_children(HWND window);
void layout(HWND window);
void paint(HWND window);
void keep_fixed_width(MINMAXINFO& info);
LRESULT hit_test_fixed_width(HWND window, WPARAM wparam, LPARAM lparam);

// The call as the window follows it (talk_call_flow.cpp): an invitation rings or rings again,
// its announcement, accepting or ignoring it, placing or answering a call, hanging up, the
// peer's going, and the soft timers' firings.
void on_invited(HWND window, WPARAM again);
void show_announcement();
void on_accept(HWND window);
void on_ignore(HWND window);
void on_call(HWND window, WPARAM answering, LPARAM address);
void on_hang_up(HWND window);
void on_peer_closed(HWND window);
void on_soft_timer(HWND window, int slot);

// The window's end (talk_startup.cpp): sockets and timers closed, the settings written, the
// message loop told to end.
void shut_down(HWND window);

} // namespace talk
