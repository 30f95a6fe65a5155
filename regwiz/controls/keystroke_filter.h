// The keystroke filter of a wizard field: a character its type's rule refuses is dropped with
// a beep as it is typed, so the user learns at the key, not only when leaving the screen.
#pragma once

#include "win/user.h"

#include <string>

namespace regwiz {

// Subclasses the edit control for as long as it lives; typed characters then pass the rule of
// `type` (upper-cased where the rule says so).
void filter_keystrokes(HWND edit, std::string type);

} // namespace regwiz
