// The question an open asks when neither the settings, SYST nor the greeting name the server's
// system: "File System Auto Detect".
#pragma once

#include "win/user.h"

namespace ftpdrv {

// The system type the user chose (FSOS_DOS to FSOS_OTHER), or -1 when the dialog was
// cancelled or could not be shown.
int ask_system_type(HWND owner);

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FTPAutoDetect(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
