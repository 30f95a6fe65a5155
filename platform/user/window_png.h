// Writing a window's pixels to a PNG file, for tests and screenshots, under any backend.
#pragma once

#include "win/types.h"

#include <string>

namespace kvt::user {

// Writes what the window shows (a child: its part of its top-level window's surface) to a
// PNG file at a Linux path. False with the last error set when the window has no surface
// (ERROR_INVALID_WINDOW_HANDLE) or the file cannot be written (ERROR_CANNOT_MAKE).
bool write_window_png(HWND hwnd, const std::string& linux_path);

} // namespace kvt::user
