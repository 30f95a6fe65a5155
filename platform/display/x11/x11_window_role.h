// What a top-level window is to a window manager: an ordinary window, a dialog, or a pop-up
// (menu, combo list, tool tip) that the layer places itself and the manager leaves alone.
#pragma once

#include "win/types.h"

#include <string_view>

namespace kvt::display::x11 {

enum class WindowRole { normal, dialog, popup_menu, combo_list, tool_tip };

// From the window's class name, styles and whether it has an owner.
WindowRole role_of(std::string_view class_name, DWORD style, DWORD ex_style, bool owned);

// Pop-ups are shown with override-redirect: a manager would frame, place and focus them.
inline bool placed_by_layer(WindowRole role) {
    return role == WindowRole::popup_menu || role == WindowRole::combo_list ||
           role == WindowRole::tool_tip;
}

} // namespace kvt::display::x11
