// The desktop's window registry: every window of every process of the desktop, by handle,
// with its owning process and thread and its class name, so that any handle routes to its
// owner and names its class; top-level windows also carry their title for FindWindow and
// broadcasts. Entries of
// processes that are gone are pruned by whoever reads them next.
#pragma once

#include "win/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kvt {

// Longest class name and title kept; a longer title is kept cut to this length.
constexpr size_t registry_name_limit = 255;

struct RegisteredWindow {
    HWND hwnd = nullptr;
    pid_t pid = 0;
    uint64_t start_time = 0;
    DWORD thread = 0;
    bool top_level = false;
    std::string class_name;
    std::string title; // top-level windows only
};

// Enters or updates a window of this process. False when the desktop cannot be reached or
// the registry is full (the window then works inside its process only).
bool registry_publish_window(HWND hwnd, DWORD thread, bool top_level, std::string_view class_name,
                             std::string_view title);
// Updates the title of a window of this process.
void registry_set_title(HWND hwnd, std::string_view title);
void registry_withdraw_window(HWND hwnd);

// The window behind a handle, if its process is alive.
std::optional<RegisteredWindow> registry_find_window(HWND hwnd);

// Every top-level window of live processes, the most recently created first.
std::vector<RegisteredWindow> registry_top_level_windows();

// The number of the next default place of a main window on the desktop, counted across its
// processes so that programs started one after another open on a cascade rather than on one
// another; none when the desktop cannot be reached.
std::optional<uint32_t> registry_next_cascade_step();

} // namespace kvt
