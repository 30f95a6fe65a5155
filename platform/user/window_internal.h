// Operations that several files of the window core share: geometry of the non-client area,
// positioning, activation, focus and the visible region of a window.
#pragma once

#include "window.h"

namespace kvt::user {

// SetWindowPos's internal flags, reported in WM_WINDOWPOSCHANGED so that DefWindowProc
// knows whether the client area moved or changed size.
inline constexpr UINT swp_no_client_size = 0x0800;
inline constexpr UINT swp_no_client_move = 0x1000;

// The widths of the frame, caption, edges and scroll bars around the client area.
RECT nonclient_insets(DWORD style, DWORD ex_style);

// The screen rectangle: the display's own, else platform.ini [Display] Width/Height (default
// 1024x768).
RECT screen_rect();
// Where windows are placed and maximized: the screen less what the desktop's panels reserve.
RECT work_area();
// The window rectangle moved (and shrunk where it must be) to lie inside the work area, so
// that its caption can always be reached.
RECT keep_in_work_area(const RECT& window);
// The top-left corner of a new top-level window's default place (CW_USEDEFAULT): the next step
// of the cascade that no window the display shows already holds.
POINT default_top_level_place();
// Maximized top-level windows of the calling thread take a changed work area's size.
void fit_maximized_windows();
HWND desktop_handle();

bool set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);

// Makes a top-level window of the calling thread the active one (null deactivates), with
// WM_NCACTIVATE, WM_ACTIVATE and WM_ACTIVATEAPP in Win32's order.
void activate_window(HWND hwnd, WORD how);
// Moves the focus (null clears it) with WM_KILLFOCUS and WM_SETFOCUS.
HWND set_focus(HWND hwnd);
// The window that becomes active when `going` is hidden or destroyed, as on Win32: its owner
// first, else the topmost shown, enabled top-level window of the thread; null for none.
HWND next_to_activate(HWND going);
// The window is going: the thread's focus, activation and capture leave it.
void forget_window_state(const Window& window);

// What a presenter is told of a top-level window: its class, styles, owner and icon; the
// track sizes too when `with_track_sizes` (asked of the window's procedure with
// WM_GETMINMAXINFO when it runs on the calling thread).
PresentedWindow presented_window(HWND hwnd, bool with_track_sizes);

// The part of the window's client area (with client = true) or whole window that is not
// covered, in its top-level window's coordinates.
kvt::gdi::Region visible_region(const Window& window, bool client);
// Origin of the client area (or window) in its top-level window's coordinates.
POINT origin_in_top_level(const Window& window, bool client);

// Resizes a top-level window's surface to its window rectangle.
void fit_surface(Window& window);

bool is_visible(HWND hwnd);

bool destroy_window(HWND hwnd);

} // namespace kvt::user
