// The program's own talk daemon: a hidden window that owns the UDP socket on the daemon port
// and, once a second, answers every control message waiting there.
#pragma once

#include "win/user.h"

namespace talk {

// Class TK_DAEMON, child 4 of the main window; null when its socket or timer cannot be had.
HWND create_daemon_window(HWND main_window, HINSTANCE instance);
// The session is ending: the port is given up at once; the window stays until it goes.
void close_daemon_socket();

} // namespace talk
