// The Tabs Setup dialog (resource TABS) over the working profile's tab ruler: a ruler of three
// text lines that scrolls horizontally, a click toggling the stop under the mouse, Set filling
// an interval pattern and Clear emptying it. OK copies the marks into the profile.
#pragma once

#include "tab_ruler.h"

#include "win/user.h"

namespace trmvue32 {

// What the dialog is opened on: passed as DialogBoxParam's lParam.
struct TabsDialogArgs {
    TabRuler* profile_ruler; // the working profile's 132 bytes
    const char* help_file;   // the terminal's help file, for Help
};

// Shows the dialog modally; 1 after OK (the ruler replaced), 0 after Cancel.
INT_PTR ShowTabsDialog(HINSTANCE instance, HWND owner, const TabsDialogArgs& args);

extern "C" {
INT_PTR CALLBACK TabDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK TabSubProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
}

} // namespace trmvue32
