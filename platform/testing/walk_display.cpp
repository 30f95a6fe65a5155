// Bringing up and ending the display of a walk.
#include "testing/walk_display.h"

namespace kvt::testing {

bool WalkDisplay::start(bool with_window_manager, std::string* why) {
    if (!xvfb_.start(why)) return false;
    input_ = std::make_unique<XInput>(xvfb_.display_name());
    if (!input_->connected()) {
        *why = "cannot connect to " + xvfb_.display_name();
        return false;
    }
    if (!input_->has_xtest()) {
        *why = "the server has no XTest extension";
        return false;
    }
    return !with_window_manager || manager_.start(xvfb_.display_name(), why);
}

} // namespace kvt::testing
