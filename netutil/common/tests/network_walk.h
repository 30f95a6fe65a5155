// The frame of a network utility's walk: a network of the test's own (the well-known ports are
// free there and nothing leaves the machine), a display of its own with and without a window
// manager, and the screen kept beside the tests when the walk fails.
#pragma once

#include "testing/desktop_walk.h"
#include "testing/walk_test.h"

#include <memory>
#include <string>

namespace netutil_test {

class NetworkWalk : public kvt::testing::WalkTest {
  protected:
    // The screen of a failed walk goes to `<screen_name>_wm.ppm` or `<screen_name>_bare.ppm`.
    explicit NetworkWalk(std::string screen_name) : screen_name_(std::move(screen_name)) {}

    // Enters the network (skips where that is not allowed) and starts the display.
    void SetUp() override;
    // Keeps the screen of a failed walk; a derived walk calls it before it ends its programs.
    void TearDown() override { keep_.reset(); }

  private:
    std::string screen_name_;
    std::unique_ptr<kvt::testing::ScreenOnFailure> keep_;
};

} // namespace netutil_test
