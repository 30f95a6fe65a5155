// The finger daemon as a user meets it: the built program started from a fresh, empty root and
// desktop as the README says (`usrind32`, port 79 in a network namespace of the test's own), on a
// private X server with and without a window manager, driven by real X input. It serves its
// default plan at once and starts minimised: under a manager it is restored as a task list
// restores it, without one by a double click on its small caption at the bottom of the screen;
// its window says which plan it serves. The user adds a line to the plan in its window and saves
// it (Ctrl+S) under the root; Debian's finger client then reads the whole plan, the file holds
// it, and File > Exit ends the program.
#include "network_walk.h"
#include "program_runner.h"
#include "walk_support.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::file_text;
using kvt::testing::ScreenRect;

class FingerDaemonUserPath : public netutil_test::NetworkWalk {
  protected:
    FingerDaemonUserPath() : NetworkWalk("finger_daemon_user_path") {}
    void SetUp() override {
        ASSERT_EQ(::access("/usr/bin/finger", X_OK), 0)
            << "finger is missing (scripts/packages.sh)";
        NetworkWalk::SetUp();
    }
    void TearDown() override {
        NetworkWalk::TearDown();
        kvt::testing::stop_process(daemon);
    }
    pid_t daemon = -1;
};

TEST_P(FingerDaemonUserPath, ThePlanTypedInItsWindowIsWhatFingerReads) {
    kvt::testing::XInput& x = display.input();

    // A fresh root with nothing in it: no settings and no plan yet. The daemon serves its default
    // plan at once, with no box to answer first.
    kvt::testing::FreshDirectory root("fingerd-root"), desktop("fingerd-desk");
    const std::string plan_file = root.path() + "/c/KVT/CONFIG/PLAN.TXT";

    daemon = kvt::testing::start_program(netutil_test::binary_directory() + "/usrind32", {},
                                         display.display_name(), root.path(), desktop.path());
    ASSERT_GT(daemon, 0);
    ASSERT_TRUE(netutil_test::wait_tcp_listening(79, 20s)) << "the daemon does not listen";
    // The default plan (the daemon's own text), its words apart.
    const std::string first_answer =
        netutil_test::command_output("/usr/bin/finger alice@127.0.0.1 2>&1", 20);
    EXPECT_NE(first_answer.find("Please type in your <name>, <Company information>"),
              std::string::npos)
        << first_answer;
    EXPECT_NE(first_answer.find("the menu option <File> <Save Plan>."), std::string::npos)
        << first_answer;
    // The suite's own finger client shows that plan from the start of its lines: its last line
    // is wider than the client's window, and must not leave the view scrolled sideways. Each of
    // the plan's three paragraphs is then a band of text in the answer area.
    {
        const pid_t finger_client = kvt::testing::start_program(
            netutil_test::binary_directory() + "/usrinf32", {"alice@127.0.0.1"},
            display.display_name(), root.path(), desktop.path());
        ASSERT_GT(finger_client, 0);
        // Its title, exactly: the daemon's minimised caption begins with it too.
        unsigned long client_window = 0;
        ASSERT_TRUE(eventually([&] {
            const auto shown = netutil_test::shown_windows(x, "Finger");
            client_window = shown.empty() ? 0 : shown.front();
            return client_window != 0;
        })) << "the finger client did not open";
        const ScreenRect client_area = x.area(client_window);
        // Below the form: the answer area, whose first line stays empty (the client starts an
        // answer with a line end) and whose second holds the plan's first paragraph.
        const ScreenRect answer{20, 110, client_area.width - 40, client_area.height - 150};
        int first_text_row = -1;
        EXPECT_TRUE(eventually([&] {
            const kvt::testing::Screenshot shot = kvt::testing::capture(x, client_area);
            first_text_row = -1;
            for (int y = answer.y; y < answer.y + answer.height && first_text_row < 0; ++y)
                for (int px = answer.x; px < answer.x + answer.width; ++px)
                    if ((shot.at(px, y) & 0xFF) < 0x40) {
                        first_text_row = y - answer.y;
                        break;
                    }
            // Scrolled sideways, the first paragraph (shorter than the window is wide) is out
            // of view and the text begins two lines lower.
            return first_text_row >= 0 && first_text_row < 36;
        })) << "the answer's text begins "
            << first_text_row << " pixels down: it is scrolled sideways";
        kvt::testing::stop_process(finger_client);
    }

    unsigned long window = 0;
    if (with_window_manager()) {
        // Minimised: made, but not shown until the user restores it.
        ASSERT_TRUE(eventually(
            [&] { return (window = netutil_test::find_any_window(x, "Finger Daemon")) != 0; }));
        EXPECT_FALSE(x.has_window("Finger Daemon")) << "the daemon did not start minimised";
        netutil_test::ask_manager_to_activate(x, window);
    } else {
        // Minimised without a manager: a small caption at the bottom of the screen, which the
        // user's double click restores.
        ASSERT_TRUE(eventually([&] {
            window = x.wait_for_window("Finger Daemon", 1s);
            return window && x.area(window).height < 40;
        })) << "the daemon did not start minimised";
        const ScreenRect caption = x.area(window);
        x.double_click(caption.x + caption.width / 3, caption.y + caption.height / 2);
        EXPECT_TRUE(eventually([&] { return x.area(window).height > 100; }))
            << "a double click did not restore the daemon's window";
    }
    window = x.wait_for_window("Finger Daemon", 20s);
    ASSERT_NE(window, 0u) << "the daemon's window is not shown";
    const ScreenRect area = x.area(window);
    // The editor fills the client area below the caption and the menu bar.
    const ScreenRect editor{area.x + 10, area.y + 50, area.width - 40, area.height - 80};
    x.click(editor.x + editor.width / 2, editor.y + editor.height / 2);
    if (with_window_manager()) {
        ASSERT_TRUE(x.wait_for_focus(window, 10s)) << "no keyboard focus";
    }

    // The line under the editor says the default plan is served and where Save Plan keeps it.
    const ScreenRect status_line{8, area.height - 24, area.width / 2, 16};
    auto status_drawn = [&] {
        const kvt::testing::Screenshot shot = kvt::testing::capture(x, area);
        int dark = 0;
        for (int y = status_line.y; y < status_line.y + status_line.height; ++y)
            for (int px = status_line.x; px < status_line.x + status_line.width; ++px)
                dark += (shot.at(px, y) & 0xFFFFFF) < 0x404040;
        return dark > 40;
    };
    EXPECT_TRUE(eventually(status_drawn)) << "the window does not say which plan it serves";

    // The user adds a line after the default plan and saves: the plan goes under the root.
    x.key("End", false, true);
    x.key("Return");
    x.type("Back on Monday.", &area);
    x.key("s", false, true);
    EXPECT_TRUE(eventually([&] {
        const std::string saved = file_text(plan_file);
        return saved.size() > 20 && saved.substr(saved.size() - 17) == "\r\nBack on Monday.";
    })) << "saved: "
        << file_text(plan_file);
    EXPECT_EQ(file_text(plan_file).rfind("No plan information available.\r\n", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(netutil_test::binary_directory() + "/config/PLAN.TXT"))
        << "saved beside the programs";

    // Debian's client reads the plan as the window holds it.
    std::string answer;
    EXPECT_TRUE(eventually(
        [&] {
            if (!netutil_test::wait_tcp_listening(79, 5s)) return false;
            answer = netutil_test::command_output("/usr/bin/finger alice@127.0.0.1 2>&1", 20);
            return answer.find("Back on Monday.") != std::string::npos;
        },
        30s))
        << answer;
    EXPECT_NE(answer.find("No plan information available."), std::string::npos) << answer;

    kvt::testing::Screenshot shot;
    eventually([&] {
        shot = kvt::testing::capture(x, area);
        return netutil_test::shows_text(
            shot, {editor.x - area.x, editor.y - area.y, editor.width, editor.height});
    });
    EXPECT_EQ(netutil_test::faults_of_window(shot, {}), std::vector<std::string>{});
    EXPECT_TRUE(netutil_test::shows_text(
        shot, {editor.x - area.x, editor.y - area.y, editor.width, editor.height}))
        << "the plan is not drawn";

    // Its About box names the program.
    EXPECT_EQ(netutil_test::about_box_fault(x, "About Finger Daemon", with_window_manager()), "");
    x.move_pointer(editor.x + editor.width / 2, editor.y + editor.height / 2);
    // Under a manager the focus comes back to the window once the box has gone; keys typed
    // before that go to no window of the program's.
    if (with_window_manager()) {
        ASSERT_TRUE(x.wait_for_focus(window, 10s)) << "the focus did not come back";
    }

    // File > Exit: nothing unsaved, so no question; the program ends by itself.
    x.key("f", true);
    x.key("x");
    int status = -1;
    EXPECT_TRUE(eventually([&] { return ::waitpid(daemon, &status, WNOHANG) == daemon; }))
        << "File > Exit did not end the daemon";
    if (WIFEXITED(status)) daemon = -1;
    EXPECT_NE(file_text(root.path() + "/c/WINDOWS/KVTPRO.INI").find("Iconized=0"),
              std::string::npos)
        << "a shown window is remembered as shown";
}

INSTANTIATE_TEST_SUITE_P(Desktop, FingerDaemonUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
