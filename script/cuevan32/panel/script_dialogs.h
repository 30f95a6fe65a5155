// The script's conversation with the user: MESSAGE's message box and INPUT's dialog.
#pragma once

#include "script_host.h"

#include "win/user.h"

#include <string_view>

namespace cuevan {

// The button code pressed (1 OK ... 7 No) of a box owned by the frame.
int ShowMessage(std::string_view caption, std::string_view text, int style);
// The INPUT dialog: 1 Yes, 2 No, 3 OK, 4 Cancel, with the edit's text for OK_CANCEL.
InputAnswer AskInput(const InputRequest& request);

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace cuevan
