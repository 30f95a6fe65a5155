// Entering a walk's own network and display.
#include "network_walk.h"

#include "net_namespace.h"
#include "program_runner.h"

namespace netutil_test {

// The network is entered before the display starts, because a process inherits the namespace its
// parent has at the fork. After a skip keep_ is still empty, and TearDown's reset does nothing.
void NetworkWalk::SetUp() {
    ASSERT_FALSE(kvt::testing::Xvfb::program().empty()) << "Xvfb is missing";
    const std::string why_not = enter_private_network();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    ASSERT_NO_FATAL_FAILURE(start_display());
    keep_ = std::make_unique<kvt::testing::ScreenOnFailure>(
        display.input(), binary_directory() + "/" + screen_name_ +
                             (with_window_manager() ? "_wm" : "_bare") + ".ppm");
}

} // namespace netutil_test
