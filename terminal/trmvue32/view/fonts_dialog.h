// The Fonts dialog (resource FONTS, owned by the Setup window): a face and a cell size for the
// working profile from the face list and the sizes of the chosen face. OK checks the face's
// item of the Fonts popup; Cancel restores the applied face and the size the dialog began with.
#pragma once

#include "font_setup.h"

#include "win/user.h"

namespace trmvue32 {

struct FontsDialogArgs {
    FontSetup* setup;
    HMENU fonts_menu;      // the Setup window's Fonts popup, or null
    const char* help_file; // the terminal's help file, for Help
};

// Shows the dialog modally; 1 after OK, 0 after Cancel.
INT_PTR RunFontsDialog(HINSTANCE instance, HWND owner, const FontsDialogArgs& args);

extern "C" INT_PTR CALLBACK FontsDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace trmvue32
