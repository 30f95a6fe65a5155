// A masked field that is empty shows its mask in grey where its text will stand, so the user
// sees the form the field takes before typing (and before a refusal).
#pragma once

#include "win/user.h"

#include <string>

namespace regwiz {

// Subclasses the edit control for as long as it lives; an empty mask shows nothing.
void show_mask_while_empty(HWND edit, std::string mask);

} // namespace regwiz
