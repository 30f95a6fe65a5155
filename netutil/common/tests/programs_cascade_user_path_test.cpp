// Two utilities started one after the other on one desktop from a fresh root, as a user starts
// them, on a private X server with and without a window manager: the remote shell, then the
// finger client. Neither has a saved place, and their windows open apart on the desktop's
// cascade, each wholly on the screen, not both at the same corner.
#include "network_walk.h"
#include "program_runner.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;
using kvt::testing::TitleMatch;

class ProgramsCascade : public netutil_test::NetworkWalk {
  protected:
    ProgramsCascade() : NetworkWalk("programs_cascade") {}
    void TearDown() override {
        NetworkWalk::TearDown();
        kvt::testing::stop_process(client);
        kvt::testing::stop_process(shell);
    }
    pid_t shell = -1, client = -1;
};

TEST_P(ProgramsCascade, TwoProgramsMainWindowsOpenApart) {
    kvt::testing::XInput& x = display.input();
    kvt::testing::FreshDirectory root("cascade-root"), desktop("cascade-desk");
    shell = kvt::testing::start_program(netutil_test::binary_directory() + "/rmtshl32", {},
                                        display.display_name(), root.path(), desktop.path());
    ASSERT_GT(shell, 0);
    const unsigned long first = x.wait_for_window("Remote Shell", 20s);
    ASSERT_NE(first, 0u) << "the remote shell did not open";
    client = kvt::testing::start_program(netutil_test::binary_directory() + "/usrinf32", {},
                                         display.display_name(), root.path(), desktop.path());
    ASSERT_GT(client, 0);
    const unsigned long second = x.wait_for_window("Finger", 20s, TitleMatch::exact);
    ASSERT_NE(second, 0u) << "the finger client did not open";

    // Where each stands once its manager has framed it.
    ScreenRect a{}, b{};
    ASSERT_TRUE(kvt::testing::eventually(
        [&] {
            const ScreenRect a_now = x.area(first), b_now = x.area(second);
            const bool settled = a_now.x == a.x && a_now.y == a.y && b_now.x == b.x &&
                                 b_now.y == b.y && a.width > 0 && b.width > 0;
            a = a_now;
            b = b_now;
            return settled;
        },
        10s));
    EXPECT_GE(std::abs(a.x - b.x) + std::abs(a.y - b.y), 16)
        << "both at " << a.x << "," << a.y << " and " << b.x << "," << b.y;
    for (const ScreenRect& r : {a, b}) {
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.width, 1024);
        EXPECT_LE(r.y + r.height, 768);
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, ProgramsCascade, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
