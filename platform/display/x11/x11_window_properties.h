// The properties by which a window manager knows a window: no decoration of its own (the
// window draws its frame), the program and suite it belongs to, its process and host, the
// protocols it speaks, what kind of window it is and which window it stays with.
#pragma once

#include "display/x11/x11_connection.h"
#include "display/x11/x11_window_role.h"

#include <X11/Xlib.h>

namespace kvt::display::x11 {

// The class every window of the suite carries in WM_CLASS beside the program's name.
inline constexpr char suite_class[] = "Kvt";

// Set once, before the window is first mapped.
void describe_window(Connection& connection, ::Window xid, WindowRole role);
// WM_TRANSIENT_FOR: the owner's X window, or none.
void set_transient_for(Connection& connection, ::Window xid, ::Window owner);

} // namespace kvt::display::x11
