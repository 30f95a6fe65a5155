// The script processor's entry: everything its WinMain does, callable by the tests, which run
// the program inside their own process.
#pragma once

#include "win/user.h"

namespace cuevan {

int CuevanMain(HINSTANCE instance, HINSTANCE previous, const char* command_line, int show_command);

} // namespace cuevan
