// File drops inside the layer: the HDROP record that WM_DROPFILES carries, and delivering a
// drop to the window under a point that accepts files, from the display or from tests.
#pragma once

#include "win/shellapi.h"
#include "win/user.h"

#include <span>
#include <string>

namespace kvt::user {

// A new HDROP holding the DOS paths and the point (client coordinates, or screen coordinates
// with nonclient). Null when the memory cannot be had.
HDROP make_drop_handle(POINT pt, bool nonclient, std::span<const std::string> dos_paths);

// The window that would take a drop at a screen point: the window under it or the nearest
// ancestor that accepts files, when enabled. Null when there is none.
HWND drop_target_at(POINT screen);

// Posts WM_DROPFILES with the paths to the drop target at the screen point. Returns the
// target, or null (nothing posted) when there is none or the list is empty.
HWND drop_files_at(POINT screen, std::span<const std::string> dos_paths);

} // namespace kvt::user
