// The finger client as a user meets it: the built program started from a fresh root and desktop
// with the README's command line (`usrinf32 user@host`) on a private X server, with and without
// a window manager, against Debian's finger daemon (run per connection by socat on port 79 in a
// network namespace of the test's own). The answer is read from outside as the user copies it
// (a click in the answer, the whole text selected with the keyboard, Ctrl+Ins) and pasted by
// another X client; a second user is typed into the form; with the daemon gone, Enter asks
// again and the refusal is reported as one. In a narrow window, the answer's wide lines are
// scrolled sideways with the keyboard and the horizontal bar, whose thumb is read from the
// screen.
#include "network_walk.h"
#include "program_runner.h"
#include "walk_support.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::ScreenRect;

class FingerClientUserPath : public netutil_test::NetworkWalk {
  protected:
    FingerClientUserPath() : NetworkWalk("finger_client_user_path") {}
    void SetUp() override {
        for (const char* tool : {"/usr/sbin/in.fingerd", "/usr/bin/socat"})
            ASSERT_EQ(::access(tool, X_OK), 0) << tool << " is missing (scripts/packages.sh)";
        NetworkWalk::SetUp();
    }
    void TearDown() override {
        NetworkWalk::TearDown();
        kvt::testing::stop_process(client);
        stop_daemon();
    }
    // Debian's finger daemon, one per connection, on port 79 of the test's own network.
    void start_daemon() {
        socat = ::fork();
        if (socat == 0) {
            ::execl("/usr/bin/socat", "socat", "TCP-LISTEN:79,bind=127.0.0.1,reuseaddr,fork",
                    "EXEC:/usr/sbin/in.fingerd", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    void stop_daemon() {
        kvt::testing::stop_process(socat);
        socat = -1;
    }
    pid_t client = -1, socat = -1;
};

// Selects the whole answer with the keyboard and copies it; what another program pastes.
std::string copied_answer(kvt::testing::XInput& x, const std::string& display,
                          const ScreenRect& answer, const std::string& awaited) {
    std::string text;
    eventually(
        [&] {
            x.click(answer.x + answer.width / 2, answer.y + answer.height / 2);
            x.key("Home", false, true);
            x.key("End", false, true, true);
            x.key("Insert", false, true);
            text = kvt::testing::clipboard_text(display, 2s);
            return text.find(awaited) != std::string::npos;
        },
        20s);
    return text;
}

TEST_P(FingerClientUserPath, TheAnswerOfDebiansDaemonIsShownAndARefusalReported) {
    kvt::testing::XInput& x = display.input();

    start_daemon();
    ASSERT_TRUE(netutil_test::wait_tcp_listening(79));

    kvt::testing::FreshDirectory root("finger-root"), desktop("finger-desk");
    client = kvt::testing::start_program(netutil_test::binary_directory() + "/usrinf32",
                                         {"root@127.0.0.1"}, display.display_name(), root.path(),
                                         desktop.path());
    ASSERT_GT(client, 0);
    const unsigned long window = x.wait_for_window("Finger", 20s);
    ASSERT_NE(window, 0u) << "the finger client did not open";
    const ScreenRect area = x.area(window);
    // The answer area fills the window below the form (the caption, the menu bar and the two
    // rows of fields take its first hundred pixels).
    const ScreenRect answer{area.x + 20, area.y + 130, area.width - 40, area.height - 170};
    x.move_pointer(answer.x + answer.width / 2, answer.y + answer.height / 2);

    // Debian's daemon answers for root: the client shows it, each line its own.
    const std::string shown = copied_answer(x, display.display_name(), answer, "Login: root");
    EXPECT_NE(shown.find("Login: root"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Directory: /root"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\n\n\n"), std::string::npos) << "every line end arrives once";

    // Ctrl+Home ends the selection, which shows the text inverted.
    x.key("Home", false, true);
    kvt::testing::Screenshot shot;
    eventually([&] {
        shot = kvt::testing::capture(x, area);
        return netutil_test::shows_text(
            shot, {answer.x - area.x, answer.y - area.y, answer.width, answer.height});
    });
    EXPECT_EQ(netutil_test::faults_of_window(shot, {0, 44, area.width, 50}),
              std::vector<std::string>{});
    EXPECT_TRUE(netutil_test::shows_text(
        shot, {answer.x - area.x, answer.y - area.y, answer.width, answer.height}))
        << "the answer is not drawn";

    // Another user typed into the form: Alt+U reaches its field, the old name is selected
    // and typed over, and Enter asks for the new one.
    x.key("u", true);
    x.key("Home");
    x.key("End", false, false, true);
    x.type("nobody", &area);
    x.key("Return");
    const std::string other = copied_answer(x, display.display_name(), answer, "Login: nobody");
    EXPECT_NE(other.find("Login: nobody"), std::string::npos) << other;
    x.key("Home", false, true);

    // The daemon is gone: Finger again (Enter, as the accelerator has it) is refused.
    stop_daemon();
    x.key("Return");
    const std::string refused =
        copied_answer(x, display.display_name(), answer, "Unable to connect to host: 127.0.0.1");
    EXPECT_NE(refused.find("Unable to connect to host: 127.0.0.1"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("unknown host"), std::string::npos) << refused;

    // Its About box names the program.
    EXPECT_EQ(netutil_test::about_box_fault(x, "About Finger", with_window_manager()), "");
}

// A pixel of the scroll bar's track, which the classic scheme draws as a checker of face and
// highlight: the two alternate along the row (an edge of white beside face does not).
bool on_track(const kvt::testing::Screenshot& shot, int x, int y) {
    if (x + 3 >= shot.width) return false;
    const std::uint32_t a = shot.at(x, y), b = shot.at(x + 1, y);
    const bool pair =
        a != b && (a == 0xFFFFFF || b == 0xFFFFFF) && (a == 0xC0C0C0 || b == 0xC0C0C0);
    return pair && shot.at(x + 2, y) == a && shot.at(x + 3, y) == b;
}

// The row of the horizontal bar's track at the window's foot (the one most of whose pixels are
// track), with the first track column and the end of the track's first run, where the thumb
// begins when it is not at the left end; y is -1 when no row has track.
struct TrackRow {
    int y = -1;
    int first_x = -1;
    int first_run_end = -1;
};
TrackRow track_row(const kvt::testing::Screenshot& shot) {
    TrackRow best;
    int most = 0;
    for (int y = std::max(0, shot.height - 40); y < shot.height; ++y) {
        TrackRow row{y, -1, -1};
        int count = 0;
        for (int x = 0; x + 1 < shot.width; ++x) {
            if (!on_track(shot, x, y)) {
                if (row.first_x >= 0 && row.first_run_end < 0) row.first_run_end = x;
                continue;
            }
            ++count;
            if (row.first_x < 0) row.first_x = x;
        }
        if (count > most) {
            most = count;
            best = row;
        }
    }
    return best;
}

// The answer's lines wider than the window (Debian's daemon pads its fields into columns) bring
// the horizontal bar, its thumb at the left end; the caret at the end of one scrolls the view
// and the thumb to the right end, and a click on the bar's left arrow moves them back.
TEST_P(FingerClientUserPath, AWideAnswerLineScrollsSidewaysWithTheBar) {
    kvt::testing::XInput& x = display.input();
    start_daemon();
    ASSERT_TRUE(netutil_test::wait_tcp_listening(79));

    kvt::testing::FreshDirectory root("finger-root"), desktop("finger-desk");
    std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    std::ofstream(root.path() + "/c/WINDOWS/KVTPRO.INI")
        << "[Finger]\nLeft=5\nTop=5\nRight=345\nBottom=305\n";
    client = kvt::testing::start_program(netutil_test::binary_directory() + "/usrinf32",
                                         {"root@127.0.0.1"}, display.display_name(), root.path(),
                                         desktop.path());
    ASSERT_GT(client, 0);
    const unsigned long window = x.wait_for_window("Finger", 20s);
    ASSERT_NE(window, 0u) << "the finger client did not open";
    const ScreenRect area = x.area(window);
    ASSERT_LT(area.width, 400) << "the window is not at its saved size";
    const ScreenRect answer{area.x + 20, area.y + 130, area.width - 40, area.height - 170};
    x.move_pointer(answer.x + answer.width / 2, answer.y + answer.height / 2);

    // The bar is drawn as the wide line arrives, its thumb at the left end.
    const int arrow_zone = 30; // the frame, the pane's border and the left arrow
    TrackRow track;
    const ScreenRect text{answer.x - area.x, answer.y - area.y, answer.width, answer.height};
    eventually([&] {
        const kvt::testing::Screenshot shot = kvt::testing::capture(x, area);
        track = track_row(shot);
        return netutil_test::shows_text(shot, text) && track.y >= 0;
    });
    ASSERT_GE(track.y, 0) << "no horizontal bar is drawn";
    EXPECT_GT(track.first_x, arrow_zone) << "the thumb is not at the left end";

    // The whole answer is in (the caret would follow an answer still arriving).
    copied_answer(x, display.display_name(), answer, "Shell:");

    // The caret to the end of the "Directory: ... Shell: ..." line, the third.
    x.key("Home", false, true);
    x.key("Down");
    x.key("Down");
    x.key("End");
    eventually([&] {
        track = track_row(kvt::testing::capture(x, area));
        return track.y >= 0 && track.first_x < arrow_zone;
    });
    EXPECT_LT(track.first_x, arrow_zone) << "the thumb stays at the left end";

    // The left arrow lies just left of the track; a click moves the thumb, which begins where
    // the track's first run ends, to the left.
    x.click(area.x + track.first_x - 8, area.y + track.y);
    kvt::testing::Screenshot stepped;
    TrackRow after;
    eventually([&] {
        stepped = kvt::testing::capture(x, area);
        after = track_row(stepped);
        return after.y >= 0 && after.first_run_end < track.first_run_end;
    });
    EXPECT_LT(after.first_run_end, track.first_run_end) << "the left arrow did not scroll";
    EXPECT_TRUE(netutil_test::shows_text(stepped, text));
}

INSTANTIATE_TEST_SUITE_P(Desktop, FingerClientUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
