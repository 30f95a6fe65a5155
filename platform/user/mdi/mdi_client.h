// The MDI client's per-window state and the operations the client procedure, the frame's and
// the children's default procedures share.
#pragma once

#include "win/user.h"

#include <algorithm>
#include <optional>
#include <string>
#include <span>
#include <vector>

namespace kvt::user::mdi {

inline bool contains(std::span<const HWND> windows, HWND hwnd) {
    return std::ranges::find(windows, hwnd) != windows.end();
}

// A copy of what the client knows, taken under its lock.
struct ClientView {
    HMENU window_menu = nullptr;
    UINT first_child_id = 0;
    HWND active = nullptr;
    std::vector<HWND> children; // in creation order, which gives their menu numbers and ids
};

// True for a window made by the "MDIClient" class.
bool is_client(HWND hwnd);
// Brings the client's child list in step with its windows and returns it.
ClientView sync_children(HWND client);
HWND active_child(HWND client);
void activate_child(HWND client, HWND child);
// Called when a child goes away by any road: picks the next active child and renumbers.
void child_gone(HWND client, HWND child);

// The window menu's list of children; rebuilt after every change.
void refresh_window_menu(HWND client);
// The client is going: its entries are dropped without touching a menu that may be gone.
void forget_window_menu(HWND client);
void set_window_menu(HWND client, HMENU menu);
// WM_MDISETMENU: returns the frame's previous menu.
HMENU set_frame_menu(HWND client, HMENU frame_menu, HMENU window_menu);
HMENU frame_menu(HWND client);

// Arrangement within the client area; each returns how many windows it placed.
UINT cascade_children(HWND client, UINT how);
UINT tile_children(HWND client, UINT how);
UINT arrange_icons(HWND client);

// The frame's caption names a maximized child; the program's own WM_SETTEXT on the frame
// gets the child's name added while one is maximized.
void update_frame_title(HWND client);
std::optional<std::string> decorated_frame_title(HWND client, LPCSTR text);
void forget_frame_title(HWND client);
// A maximized child's system menu and buttons on the frame's menu bar, kept in step.
void update_frame_buttons(HWND client);
void forget_frame_buttons(HWND client);

// The client's scroll bars show only while a child reaches past its area: the bars it was
// made with are the ones it may show.
void allow_scroll_bars(HWND client, DWORD bars);
void forget_scroll_bars(HWND client);
void update_scroll_bars(HWND client);
void scroll_children(HWND client, int bar, WORD code);

// The "Select Window" dialog of "More Windows...".
void choose_from_all_children(HWND client);

// The "More Windows..." entry sits after the ninth child.
inline constexpr UINT listed_children = 9;

} // namespace kvt::user::mdi
