// X events turned into what the window core does with its own input and geometry: repaints
// from the surface, moves and sizes, close requests, activation, keys and the mouse.
#pragma once

#include "display/x11/x11_connection.h"

#include <X11/Xlib.h>

namespace kvt::display::x11 {

// Handles one event of a batch read from the connection.
void handle_event(Connection& connection, XEvent& event);
// Called after each batch: a focus that left and did not come back to one of our windows
// deactivates the application.
void end_of_batch(Connection& connection);

// File drops from other X clients.
void handle_dnd_message(Connection& connection, const XClientMessageEvent& message);
void handle_dnd_selection(Connection& connection, const XSelectionEvent& selection);

} // namespace kvt::display::x11
