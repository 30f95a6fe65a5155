// The ping program as a user meets it: the built program started from a fresh root and desktop
// with the README's command line (`echopr32 127.0.0.1`) on a private X server, with and
// without a window manager. Its start resolves the host; a click on Ping pings it; the reply
// line is selected by a click and copied with the Copy button, and read back from the X
// clipboard as another program would paste it. The window's pixels are checked too. An
// ordinary user (nobody, in a network of the test's own whose ping group range the test sets)
// pings where the range lets nobody's group ping, and is told what is missing where not.
#include "testing/desktop_walk.h"
#include "testing/drawn_words.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_test.h"

#include "net_namespace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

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
constexpr int cancel_x = ping_x;
constexpr ScreenRect copy_button{15, 272, 87, 23};
constexpr ScreenRect replies{26, 125, 470, 128};
constexpr ScreenRect status_line{14, 304, 490, 16};
constexpr int first_reply_y = 131;

ScreenRect inside(const ScreenRect& window, const ScreenRect& part) {
    return {window.x + part.x, window.y + part.y, part.width, part.height};
}

constexpr uid_t nobody = 65534;

class PingUserPath : public kvt::testing::WalkTest {
  protected:
    // Starts the program with its command line as root, or as nobody in a network of the
    // test's own whose ping group range is `ping_groups`; the window is found and kept on
    // failure.
    void start_ping(const char* ping_groups = nullptr) {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::vector<std::string> command = {"127.0.0.1"};
        std::string program = ECHOPR32_PROGRAM;
        if (ping_groups) {
            const std::string why = netutil_test::enter_private_network();
            if (!why.empty()) GTEST_SKIP() << why;
            std::ofstream("/proc/sys/net/ipv4/ping_group_range") << ping_groups << "\n";
            program = kvt::testing::program_on_path("setpriv");
            if (program.empty()) GTEST_SKIP() << "setpriv is not installed";
            command.insert(command.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups",
                                             "--", ECHOPR32_PROGRAM});
            for (const auto* directory : {&root, &desktop})
                ASSERT_EQ(::chown(directory->path().c_str(), nobody, nobody), 0);
        }
        ASSERT_NO_FATAL_FAILURE(start_display());
        x = &display.input();
        ping.pid = kvt::testing::start_program(program, command, display.display_name(),
                                               root.path(), desktop.path());
        ASSERT_GT(ping.pid, 0);
        keep = std::make_unique<kvt::testing::ScreenOnFailure>(
            *x, std::string(PING_TEST_OUTPUT_DIR) + "/ping_user_path_" +
                    (ping_groups ? "nobody_" : "") + (with_window_manager() ? "wm" : "bare") +
                    ".ppm");
        window = x->wait_for_window("Ping", 20s);
        ASSERT_NE(window, 0u) << "the ping window did not open";
        area = x->area(window);
        if (ping_groups) {
            EXPECT_EQ(real_user(ping.pid), nobody) << "the program does not run as nobody";
        }
    }
    static uid_t real_user(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Uid:", 0) == 0) return uid_t(std::stoul(line.substr(4)));
        return uid_t(-1);
    }
    // Whether the label of the button centred at (cx, cy) in the window is drawn black
    // (enabled) rather than grey.
    bool label_black(int cx, int cy) {
        const ScreenRect label{area.x + cx - 14, area.y + cy - 5, 28, 10};
        for (std::uint32_t pixel : kvt::testing::capture(*x, label).pixels)
            if ((pixel >> 16 & 0xFF) < 0x40 && (pixel >> 8 & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40)
                return true;
        return false;
    }
    bool ping_enabled() { return label_black(ping_x, ping_y); }
    // The start's resolve is over once its line is in and Cancel is grey again.
    bool start_resolved() {
        const ScreenRect list = inside(area, replies);
        return kvt::testing::eventually([&] {
            return kvt::testing::distinct_colours(kvt::testing::capture(*x, list),
                                                  {0, 0, 300, 20}) > 1 &&
                   !label_black(cancel_x, copy_y);
        });
    }
    void walk_a_ping();

    kvt::testing::FreshDirectory root{"ping-root"}, desktop{"ping-desk"};
    kvt::testing::StartedProgram ping;
    kvt::testing::XInput* x = nullptr;
    std::unique_ptr<kvt::testing::ScreenOnFailure> keep;
    ScreenRect area;
    unsigned long window = 0;
};

TEST_P(PingUserPath, APingByClickShowsTheReplyInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(start_ping());
    walk_a_ping();
}

// The ICMP library's unprivileged sockets, which the range lets nobody's group open.
TEST_P(PingUserPath, AnOrdinaryUserPingsWhereThePingGroupsAllow) {
    ASSERT_NO_FATAL_FAILURE(start_ping("65534 65534"));
    walk_a_ping();
}

// Nothing lets nobody ping: Ping stays grey and the status line says what is missing.
TEST_P(PingUserPath, AnOrdinaryUserIsToldWhatPingNeeds) {
    ASSERT_NO_FATAL_FAILURE(start_ping("1 0"));
    // The start's resolve is over once its line is in and Cancel is grey again (the status
    // line says "Resolving..." while it runs).
    const ScreenRect list = inside(area, replies);
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::distinct_colours(kvt::testing::capture(*x, list), {0, 0, 300, 20}) >
                   1 &&
               !label_black(cancel_x, copy_y);
    })) << "the start did not resolve 127.0.0.1";
    const ScreenRect status = inside(area, status_line);
    EXPECT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::distinct_colours(kvt::testing::capture(*x, status),
                                              {0, 0, status.width, status.height}) > 1;
    })) << "the status line says nothing";
    EXPECT_FALSE(ping_enabled()) << "Ping is enabled without a way to ping";
}

// Widened by its right edge with the mouse, the window keeps Exit, Cancel and Help at their
// distance from the right edge (the row of them shows again, moved by the widening), the
// replies list widens into the new width, and the height stays.
TEST_P(PingUserPath, WidenedTheButtonsFollowTheRightEdgeAndTheListWidens) {
    ASSERT_NO_FATAL_FAILURE(start_ping());
    ASSERT_EQ(area.width, 523) << "the controls' places below assume the dialog's first size";
    ASSERT_TRUE(start_resolved()) << "the start did not resolve 127.0.0.1";
    constexpr ScreenRect right_buttons{226, 272, 276, 23}; // Exit, Cancel, Help
    // The buttons as they stand once the dialog is active and drawn (a manager may activate it
    // late on a loaded machine, and the default button's frame changes with it).
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(window, 10s));
    }
    auto before = kvt::testing::capture(*x, inside(area, right_buttons)).pixels;
    ASSERT_TRUE(kvt::testing::eventually([&] {
        auto now = kvt::testing::capture(*x, inside(area, right_buttons)).pixels;
        const bool settled = now == before;
        before = std::move(now);
        return settled;
    }));
    constexpr int widening = 200;
    const int edge_x = area.x + area.width - 2, edge_y = area.y + area.height / 2;
    x->drag(edge_x, edge_y, edge_x + widening, edge_y);
    ScreenRect widened;
    ASSERT_TRUE(kvt::testing::eventually([&] {
        widened = x->area(window);
        return widened.width == area.width + widening;
    })) << "the drag left the window " << widened.width << " wide";
    EXPECT_EQ(widened.height, area.height) << "the height changed";
    ScreenRect moved = inside(widened, right_buttons);
    moved.x += widening;
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, moved).pixels == before; }))
        << "Exit, Cancel and Help did not move with the right edge";
    // Where the window's frame stood, the list's white now is.
    const ScreenRect list_end{widened.x + replies.x + replies.width + widening - 40,
                              widened.y + replies.y + 30, 20, 60};
    EXPECT_GT(kvt::testing::share_of(kvt::testing::capture(*x, list_end),
                                     {0, 0, list_end.width, list_end.height}, 0xFFFFFF),
              0.9)
        << "the list did not widen";
}

// F1 held in the system menu opened by a click on its box asks for the program's help topic instead of the
// menu's command: the help window says which topic it was asked for.
TEST_P(PingUserPath, F1HeldInTheOpenSystemMenuShowsTheHelpTopic) {
    std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    std::ofstream(root.path() + "/c/WINDOWS/echopr32.hlp") << "";
    ASSERT_NO_FATAL_FAILURE(start_ping());
    ASSERT_TRUE(start_resolved()) << "the start did not resolve 127.0.0.1";
    x->move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(window, 10s));
    }
    const ScreenRect under_caption{area.x, area.y + 20, 220, 160};
    const auto closed = kvt::testing::capture(*x, under_caption).pixels;
    // The box at the caption's left (Alt+Space is a window manager's own).
    x->click(area.x + 12, area.y + 12);
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, under_caption).pixels != closed; }, 10s))
        << "the click did not open the system menu";
    const std::string xdotool = kvt::testing::program_on_path("xdotool");
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed";
    const std::string on_display = "DISPLAY=" + display.display_name() + " " + xdotool;
    ASSERT_EQ(std::system((on_display + " keydown F1").c_str()), 0);
    const unsigned long help = x->wait_for_window("echopr32.hlp - Help Contents", 10s);
    ASSERT_EQ(std::system((on_display + " keyup F1").c_str()), 0);
    ASSERT_NE(help, 0u) << "F1 in the open system menu showed no help";
    EXPECT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::shows_words(kvt::testing::capture(*x, x->area(help)),
                                         "Asked for: context 51201.", RGB(192, 192, 192),
                                         DEFAULT_GUI_FONT);
    })) << "the help was asked for another topic";
    if (HasFailure())
        kvt::testing::capture(*x, {0, 0, 1024, 768})
            .save_ppm(std::string(PING_TEST_OUTPUT_DIR) + "/ping_system_menu_help.ppm");
    EXPECT_FALSE(x->has_window("About Ping")) << "the menu's command ran";
}

void PingUserPath::walk_a_ping() {
    EXPECT_GE(area.x, 0) << "the window starts off the screen";
    EXPECT_GE(area.y, 0) << "the caption starts above the screen";
    ASSERT_EQ(area.width, 523) << "the controls' places below assume the dialog's first size";
    kvt::testing::XInput& x = *this->x;

    // The resolve of the command line's host fills the first line of the replies.
    const ScreenRect list = inside(area, replies);
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::distinct_colours(kvt::testing::capture(x, list), {0, 0, 300, 20}) > 1;
    })) << "the start did not resolve 127.0.0.1";
    // Ping is disabled while a run goes on (its label grey); the run of the start is over
    // once its label is black again.
    ASSERT_TRUE(kvt::testing::eventually([&] { return ping_enabled(); })) << "Ping stays disabled";
    // The run puts its lines above the resolve's: the click took effect once a second line
    // shows. Not any change of the list: a manager that holds the press (focus on a click)
    // may let the release through only after the pointer has moved on to the next click,
    // and a release away from Ping is no click.
    const ScreenRect second_line{list.x + 2, area.y + first_reply_y + 10, 300, 10};
    x.click(area.x + ping_x, area.y + ping_y);
    ASSERT_TRUE(kvt::testing::eventually(
        [&] {
            return kvt::testing::distinct_colours(kvt::testing::capture(x, second_line),
                                                  {0, 0, second_line.width, second_line.height}) >
                   1;
        },
        30s))
        << "the click on Ping added nothing to the replies";

    // The newest reply is on top: selected by a click (it shows highlighted) and copied by the
    // Copy button. A click that came while the run still had the list disabled, or while the
    // list held the mouse from its own click, is made again, and so is a copy of the
    // progress line shown while the ping runs.
    const ScreenRect first_reply{list.x + 2, area.y + first_reply_y - 5, 300, 10};
    auto reply_selected = [&] {
        return kvt::testing::share_of(kvt::testing::capture(x, first_reply),
                                      {0, 0, first_reply.width, first_reply.height},
                                      0x000080) > 0.3;
    };
    std::string copied;
    EXPECT_TRUE(kvt::testing::eventually(
        [&] {
            x.click(area.x + 100, area.y + first_reply_y);
            if (!kvt::testing::eventually(reply_selected, 1s)) return false;
            x.click(area.x + copy_x, area.y + copy_y);
            copied = kvt::testing::clipboard_text(display.display_name(), 2s);
            return copied.find("[Responded") != std::string::npos;
        },
        30s))
        << "no reply copied; the clipboard held: " << copied;
    EXPECT_EQ(copied.rfind("127.0.0.1 - ", 0), 0u) << copied;

    // The look is read once the last click's repaint has settled, or at the bound.
    kvt::testing::Screenshot shot;
    kvt::testing::eventually([&] {
        shot = kvt::testing::capture(x, area);
        return kvt::testing::faults_of_look(shot, false).empty() &&
               kvt::testing::shows_raised_edge(shot, copy_button);
    });
    for (const std::string& fault : kvt::testing::faults_of_look(shot, false))
        ADD_FAILURE() << fault;
    EXPECT_TRUE(kvt::testing::shows_raised_edge(shot, copy_button)) << "a flat Copy button";
    EXPECT_GT(kvt::testing::share_of(shot, replies, 0xFFFFFF), 0.5) << "the list is not painted";
    if (HasFailure()) shot.save_ppm(std::string(PING_TEST_OUTPUT_DIR) + "/ping_user_path.ppm");
}

INSTANTIATE_TEST_SUITE_P(Desktop, PingUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
