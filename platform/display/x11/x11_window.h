// Which X window shows a top-level window, for tests that look at it from another client.
// Kept free of Xlib's headers and their macros.
#pragma once

#include "win/types.h"

namespace kvt::display::x11 {

// The X window id; 0 when the window has none (headless, a child, or no such window).
unsigned long x11_window_of(HWND hwnd);

} // namespace kvt::display::x11
