// The ping program as a user meets it: the built program started from a fresh root and desktop
// with the README's command line (`echopr32 127.0.0.1`) on a private X server, with and
// without a window manager. Its start resolves the host; a click on Ping pings it; the reply
// line is selected by a click and copied with the Copy button, and read back from the X
// clipboard as another program would paste it. The window's pixels are checked too.
#include "testing/desktop_walk.h"
#include "testing/screenshot_checks.h"
#include "testing/program_runs.h"
#include "testing/window_manager.h"
#include "testing/x_input.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#ifndef ECHOPR32_PROGRAM
#error "ECHOPR32_PROGRAM names the built program"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;

// Where the dialog's controls are at its size in the suite's dialog font, from the window's
// top-left corner (its frame included: the layer draws the frame also under a manager).
constexpr int ping_x = 366, ping_y = 57;
constexpr int copy_x = 58, copy_y = 283;
constexpr ScreenRect copy_button{15, 272, 87, 23};
constexpr ScreenRect cancel_button{323, 272, 87, 23};
constexpr ScreenRect replies{26, 125, 470, 128};
constexpr int first_reply_y = 131;

ScreenRect inside(const ScreenRect& window, const ScreenRect& part) {
    return {window.x + part.x, window.y + part.y, part.width, part.height};
}

class PingUserPath : public ::testing::TestWithParam<bool> {};

TEST_P(PingUserPath, APingByClickShowsTheReplyInTheWindow) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start(&why)) << why;
    kvt::testing::WindowManager openbox;
    if (GetParam()) {
        ASSERT_TRUE(openbox.start(xvfb.display_name(), &why)) << why;
    }
    kvt::testing::XInput x(xvfb.display_name());
    ASSERT_TRUE(x.connected());
    kvt::testing::FreshDirectory root("ping-root"), desktop("ping-desk");
    struct EndProgram {
        pid_t pid;
        ~EndProgram() { kvt::testing::stop_process(pid); }
    } ping{kvt::testing::start_program(ECHOPR32_PROGRAM, {"127.0.0.1"}, xvfb.display_name(),
                                       root.path(), desktop.path())};
    ASSERT_GT(ping.pid, 0);

    const unsigned long window = x.wait_for_window("Ping", 20s);
    ASSERT_NE(window, 0u) << "the ping window did not open";
    const ScreenRect area = x.area(window);
    EXPECT_GE(area.x, 0) << "the window starts off the screen";
    EXPECT_GE(area.y, 0) << "the caption starts above the screen";
    ASSERT_EQ(area.width, 523) << "the controls' places below assume the dialog's first size";

    // The resolve of the command line's host fills the first line of the replies.
    const ScreenRect list = inside(area, replies);
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::distinct_colours(kvt::testing::capture(x, list), {0, 0, 300, 20}) > 1;
    })) << "the start did not resolve 127.0.0.1";
    // Cancel is disabled while nothing runs: its look now is the idle look.
    const ScreenRect cancel = inside(area, cancel_button);
    const auto idle_cancel = kvt::testing::capture(x, cancel).pixels;
    const auto resolved = kvt::testing::capture(x, list).pixels;

    x.click(area.x + ping_x, area.y + ping_y);
    ASSERT_TRUE(kvt::testing::eventually(
        [&] {
            return kvt::testing::capture(x, list).pixels != resolved &&
                   kvt::testing::capture(x, cancel).pixels == idle_cancel;
        },
        30s))
        << "the click on Ping ran no ping to its end";

    // The newest reply is on top: selected by a click, copied by the Copy button.
    x.click(area.x + 100, area.y + first_reply_y);
    std::string copied;
    EXPECT_TRUE(kvt::testing::eventually([&] {
        x.click(area.x + copy_x, area.y + copy_y);
        copied = kvt::testing::clipboard_text(xvfb.display_name(), 2s);
        return !copied.empty();
    })) << "Copy put nothing on the clipboard";
    EXPECT_EQ(copied.rfind("127.0.0.1 - ", 0), 0u) << copied;
    EXPECT_NE(copied.find("[Responded"), std::string::npos) << copied;

    const auto shot = kvt::testing::capture(x, area);
    for (const std::string& fault : kvt::testing::faults_of_look(shot, false))
        ADD_FAILURE() << fault;
    EXPECT_TRUE(kvt::testing::shows_raised_edge(shot, copy_button)) << "a flat Copy button";
    EXPECT_GT(kvt::testing::share_of(shot, replies, 0xFFFFFF), 0.5) << "the list is not painted";
    if (HasFailure()) shot.save_ppm(std::string(PING_TEST_OUTPUT_DIR) + "/ping_user_path.ppm");
}

INSTANTIATE_TEST_SUITE_P(Desktop, PingUserPath, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WithWindowManager" : "WithoutWindowManager";
});

} // namespace
