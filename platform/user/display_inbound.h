// What a display backend reports to the window core, and the little it asks of it: the one
// way platform/display reaches platform/user besides the presenter it is handed. Windows are
// named by their handles, whatever thread they belong to; a handle that has gone is ignored.
// Input arrives through input.h (keys and the mouse), dead_keys.h (which keys the display's
// layout makes dead) and keyboard_state.h (its lock indicators); the clipboard and file drops
// through clipboard_bridge.h and drop_files.h.
#pragma once

#include "win/user.h"

#include <functional>

namespace kvt::user {

// The user or a window manager moved or sized the window to `window_rect` (screen
// coordinates): the core follows on the window's own thread.
void window_configured(HWND hwnd, const RECT& window_rect);
// The manager's close (its close box or key).
void window_close_asked(HWND hwnd);
// The manager iconified the window, or mapped it back from its icon.
void window_iconified_by_display(HWND hwnd, bool iconified);
// The display lost what it showed inside `area` (window coordinates): the surface's pixels
// are presented again.
void window_exposed(HWND hwnd, const RECT& area);
// The screen's size or work area changed.
void screen_changed();

// The display gave the window the keyboard: its thread (the calling one) activates it.
void window_focus_gained(HWND hwnd);
// The keyboard went to another program: the calling thread's active window is no longer.
void program_focus_lost();
bool window_on_calling_thread(HWND hwnd);
bool window_enabled(HWND hwnd);
// The window active for the thread the window belongs to; null for none.
HWND active_window_of_thread(HWND hwnd);

// The wheel turned at a screen point, for the window with the keyboard.
void mouse_wheel_event(POINT screen, int delta);
// Whether a drop at the screen point over the top-level window reaches a window of it that
// takes files.
bool window_takes_drop_at(HWND top, POINT screen);

// The calling thread's reactor watches the display's descriptor and calls `readable` when it
// can be read.
void watch_display_descriptor(int fd, std::function<void()> readable);

} // namespace kvt::user
