// The question a download asks when a file's first bytes do not tell text from binary.
#pragma once

#include "control/ftp_connection.h"

#include "volsw32.h"

#include <string_view>

namespace ftpdrv {

// Shows "Unable to Determine File Type" for the named file of the volume; the connection's
// guess, same-type flag and end-of-line choice take the answer. 0, or -152 when the user
// cancelled and -153 when the file is to be skipped.
int ask_file_type(FS_RECORD& fs, FtpConnection& connection, std::string_view name);

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FileTypeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
