// Window handle values, unique across the desktop: every process of the desktop draws them
// from one counter in a small shared file, so a handle names the same window everywhere.
#pragma once

#include <cstdint>

namespace kvt::user {

// The next handle value: even, above 0x10000 (the desktop window's) and below 2^31.
uint32_t allocate_window_handle();

} // namespace kvt::user
