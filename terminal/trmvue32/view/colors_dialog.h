// The Terminal Color Selection dialog (resource COLORS) over the working profile's colours:
// text, background, bold and blink colours by name, the Windows-default and font options, and
// the palette where the emulation offers one. OK writes the eight values back.
#pragma once

#include "session_profile.h"

#include "win/user.h"

#include <string_view>

namespace trmvue32 {

struct ColorsDialogArgs {
    SessionProfile* profile; // the working profile
    bool palette_offered;    // the emulation offers the palette choice
    const char* help_file;   // the terminal's help file, for Help
};

// The colour of a name of the dialog's list, or -1 for an unknown name.
long ColourOfName(std::string_view name);

// Shows the dialog modally; 1 after OK, 0 after Cancel (the profile unchanged).
INT_PTR RunColorsDialog(HINSTANCE instance, HWND owner, const ColorsDialogArgs& args);

extern "C" INT_PTR CALLBACK ColorsDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace trmvue32
