// Test helper: dropping files on a window as a drag from the shell or an X client would.
#pragma once

#include "win/types.h"

#include <string>
#include <vector>

namespace kvt::testing {

// Drops DOS paths at a point of a window's client area: WM_DROPFILES is posted to the window
// there that accepts files (it or an ancestor). Returns that window, null when none takes it.
HWND drop_files(HWND hwnd, POINT client, const std::vector<std::string>& dos_paths);

} // namespace kvt::testing
