// How the operations meet the program shell: the host hooks bound to the shell's program state
// and display operations, and small helpers the shell-facing entries share.
#pragma once

#include "win/types.h"

#include <string>

namespace zlkfmg32 {

// Binds the operations' host to the running program (main window, resources, busy state,
// progress window, display refresh) and takes the copy and delete options the shell read at
// start-up; done once, at the first entry.
void bind_to_shell();

// A moveable copy of a text (nullptr when out of memory).
HGLOBAL moveable_text(const std::string& text);

} // namespace zlkfmg32
