// The lock keys' state as the X server's keyboard indicators show it (Caps Lock, Num Lock,
// Scroll Lock), reported to the window core at the start and at every change.
#pragma once

#include "display/x11/x11_connection.h"

#include <X11/Xlib.h>

namespace kvt::display::x11 {

// Asks the server for indicator changes and reports the state it has now.
void watch_lock_indicators(Connection& connection);
// True when the event was an indicator change (reported to the core); false for any other.
bool handle_lock_indicator_event(Connection& connection, const XEvent& event);

} // namespace kvt::display::x11
