// The keyboard focus's site on a real X connection: the server asked through Xlib, the
// window core through the windows the presenters show.
#pragma once

#include "display/x11/keyboard_focus.h"

#include <memory>

namespace kvt::display::x11 {

class Connection;

std::unique_ptr<KeyboardFocus::Site> make_focus_site(Connection& connection);

} // namespace kvt::display::x11
