// Test helper: a window's pixels written to a PNG file, under the headless or X11 display.
#pragma once

#include "win/types.h"

#include <string>

namespace kvt::testing {

// Writes what the window shows to a PNG at a Linux path; false (last error set) when the
// window has no surface or the file cannot be written.
bool snapshot(HWND hwnd, const std::string& linux_path);

} // namespace kvt::testing
