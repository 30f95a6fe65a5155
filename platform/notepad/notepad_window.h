// The viewer's one window: a read-only multi-line edit control filling the client area, with
// File > Exit and Edit > Copy and Select All.
#pragma once

#include "win/user.h"

#include <string>

namespace notepad {

// The main window titled for the file ("NAME - Notepad"), showing `text`; nullptr when it could
// not be made.
HWND create_viewer_window(HINSTANCE instance, const std::string& title_name,
                          const std::string& text, int show);

} // namespace notepad
