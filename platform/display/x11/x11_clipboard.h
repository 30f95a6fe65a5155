// The desktop clipboard's CF_TEXT bridged to the X CLIPBOARD selection, both ways.
#pragma once

#include "display/x11/x11_connection.h"

namespace kvt::display::x11 {

// Installs the bridge into the window core's clipboard (once, as the connection opens).
void install_clipboard_bridge(Connection& connection);

// Selection requests, clears and replies that reach the connection's utility window.
void handle_clipboard_event(Connection& connection, const XEvent& event);

} // namespace kvt::display::x11
