// The screen a walk runs on: a private Xvfb server, the test's real-input connection to it
// and, when the walk asks for one, a window manager (openbox) on it. All of it ends with the
// object, the manager before the server.
#pragma once

#include "testing/window_manager.h"
#include "testing/x_input.h"
#include "testing/xvfb.h"

#include <memory>
#include <string>

namespace kvt::testing {

class WalkDisplay {
  public:
    WalkDisplay() = default;
    WalkDisplay(const WalkDisplay&) = delete;
    WalkDisplay& operator=(const WalkDisplay&) = delete;

    // Starts the server, connects to it (XTest needed) and starts the manager if asked; false
    // with the reason in *why when a part did not come up.
    bool start(bool with_window_manager, std::string* why);

    const std::string& display_name() const { return xvfb_.display_name(); }
    XInput& input() { return *input_; }

  private:
    // Ended in the reverse order: the connection, the manager, the server.
    Xvfb xvfb_;
    WindowManager manager_;
    std::unique_ptr<XInput> input_;
};

} // namespace kvt::testing
