// The utilities' main windows are alike in their class (arrow cursor, window-coloured background,
// the program's icon) and in being overlapped windows at a place the settings remember.
#pragma once

#include "win/user.h"

namespace netutil {

struct MainWindowClass {
    const char* name;
    WNDPROC procedure;
    HICON icon;
    int extra_bytes = 0;
};

// Registers the class and makes the window with `caption` at `rect` (screen coordinates, right
// and bottom exclusive); null when it cannot be made.
HWND create_overlapped_main_window(HINSTANCE instance, const MainWindowClass& window_class,
                                   const char* caption, const RECT& rect);

} // namespace netutil
