// The launcher's run: one launcher at a time, the dialog, and the chosen language's
// installation engine started from its folder on the medium.
#pragma once

#include "afx/app.h"

#include <string>

namespace gosetup {

// The directory of a program path: the text before its last backslash.
std::string directory_of(const std::string& program_path);

// Runs the launcher from `directory` (the medium's top, without a trailing backslash); the
// dialog's result, or 0 when another launcher runs.
int run_launcher(afx::App& app, const std::string& directory);

} // namespace gosetup
