// The menu bar of the finger client's and the finger daemon's windows: loaded and attached when
// the window is made, detached and destroyed when it closes, and its Edit items enabled by the
// state of the window's edit control each time a menu opens.
#pragma once

#include "win/user.h"

#include <initializer_list>

namespace netutil {

// Loads the menu `name` (from the resource module, else the program) and attaches it.
HMENU attach_menu(HWND window, HMODULE resources, HINSTANCE program, const char* name);
// Detaches the window's menu and destroys it; `menu` is null afterwards.
void detach_menu(HWND window, HMENU& menu);

// The commands that act on a selection are enabled only with one in `edit`, and Paste only
// while the clipboard holds text.
void enable_edit_items(HMENU menu, HWND edit, std::initializer_list<UINT> need_selection,
                       UINT paste);

} // namespace netutil
