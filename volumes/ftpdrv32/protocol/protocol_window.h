// The protocol window of an FTP connection: the commands sent and the replies received, with
// a command line of the user's own and copying of log lines to the clipboard.
#pragma once

#include "control/ftp_connection.h"

#include "win/user.h"

namespace ftpdrv {

// Creates and shows the window (0), or posts it a close request (show 0: 1); 0 when it
// already exists, -73 when it cannot be made.
int show_protocol_window(FtpConnection& connection, bool show, std::string_view host);

// Adds a logged line (direction mark and text) to the window when its box for that direction
// is checked.
void add_protocol_line(FtpConnection& connection, Direction direction, std::string_view line);

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FTP_ProtocolWP(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
