// A timed program's root and desktop of its own. The platform fixes both when the process
// starts, so the first run makes a temporary directory, runs the program again inside it and
// removes the directory once that run has ended.
#pragma once

#include <optional>
#include <string>

namespace kvt::testing {

// Inside the private root: its directory (the root is "root" below it, the desktop "desktop").
// Otherwise runs the program of argv again inside a new directory named from name, waits for
// it, removes the directory and gives no directory: main then returns *exit_code.
std::optional<std::string> enter_private_root(const char* name, char** argv, int* exit_code);

} // namespace kvt::testing
