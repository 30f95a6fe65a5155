// The X screen as the layer's screen: the root window's size (followed through RandR changes,
// which the root reports as a new geometry) and the work area a manager publishes in
// _NET_WORKAREA, both kept from the root's events so that reading them costs no round trip.
#pragma once

#include "display/x11/x11_connection.h"
#include "win/types.h"

#include <X11/Xlib.h>

namespace kvt::display::x11 {

// Reads both once and asks the server for the root's changes from now on.
void watch_screen(Connection& connection);
// A ConfigureNotify or PropertyNotify of the root window. True when the screen or the work
// area changed.
bool handle_root_event(Connection& connection, const XEvent& event);
// False until watch_screen has run.
bool current_screen(RECT* screen, RECT* work_area);

} // namespace kvt::display::x11
