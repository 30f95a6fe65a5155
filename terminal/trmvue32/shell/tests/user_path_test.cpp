// The terminal as a user meets it: the built program started from a fresh root and desktop
// with the README's command line (/host and /port), on a private X server with and without a
// window manager, driven by real X input (XTest): Enter in the Open Session dialog, a line
// typed to the host, Utilities > Keyboard by clicks on the menu and its window sized by its corner,
// and the Active keypad staying over the terminal that takes the keys back; File > Run Script by
// its keys, the script named in the Open dialog, its text reaching the host, the script
// processor's frame clear of the terminal's caption and menus and ending by itself once the
// terminal dies; a line of the host's selected by a drag, copied to the X clipboard with Ctrl+Ins
// and pasted back with Shift+Ins; the host's underscores in their cells, and the live rows back
// after scrolling back, maximising and scrolling down by clicks on the scroll bar and the caption;
// File > Print > Terminal Screen as a job of one page, and a continuous capture on a full disk (a
// small tmpfs only the program sees) that says it stopped. Checked from outside: what the real
// telnet server's login received, which windows are up, the X clipboard and the pixels on screen.
#include "../../session/tests/telnet_host.h"
#include "session_profile.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/small_disk.h"
#include "testing/walk_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <thread>

#ifndef TRMVUE32_PROGRAM
#error "TRMVUE32_PROGRAM names the built terminal"
#endif
#ifndef SCRIPTED_LOGIN_PATH
#error "SCRIPTED_LOGIN_PATH names the login program"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;
using kvt::testing::TitleMatch;

// The layer's standard colours, as they reach the screen.
constexpr std::uint32_t menu_grey = 0xC0C0C0;
constexpr std::uint32_t active_caption = 0x000080;
constexpr std::uint32_t inactive_caption = 0x808080;
constexpr std::uint32_t window_white = 0xFFFFFF;

// Where the main window's menu shows its entries, from the window's corner: the menu bar's
// "Utilities" and, in its popup, "Keyboard...". The frame and the fonts are the layer's own,
// so these do not move with a window manager.
struct Offset {
    int x, y;
};
constexpr Offset utilities_menu{160, 30};
constexpr Offset keyboard_item{188, 89};
constexpr Offset keypad_item{188, 108};
// Where the client area begins, below the frame (4), the caption (18) and the menu bar (19).
constexpr int client_top = 41;
// The client area's corner and the cells of a fresh profile's font (8x12).
constexpr Offset client_corner{4, 42};
constexpr int cell_width = 8, cell_height = 12;

Offset centre(const ScreenRect& w) {
    return {w.x + w.width / 2, w.y + w.height / 2};
}

// Frame, caption, menu bar and client area as the layer draws them; nothing left black.
void expect_terminal_drawn(const kvt::testing::Screenshot& shown) {
    ASSERT_GT(shown.width, 200);
    ASSERT_GT(shown.height, 100);
    const std::uint32_t caption = shown.at(shown.width / 2, 10);
    EXPECT_TRUE(caption == active_caption || caption == inactive_caption) << std::hex << caption;
    // The menu bar reaches the right-hand frame, above the scroll bar too.
    EXPECT_EQ(shown.at(shown.width - 8, 30), menu_grey);
    EXPECT_EQ(shown.at(8, 33), menu_grey);
    // The client area is the screen's white background with a little text.
    const ScreenRect client{8, 50, shown.width - 38, shown.height - 60};
    EXPECT_GT(kvt::testing::share_of(shown, client, window_white), 0.8);
    EXPECT_FALSE(kvt::testing::has_black_block(shown, {0, 0, shown.width, shown.height}, 16));
}

class TerminalUserPath : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(display.start(GetParam(), &why)) << why;
        x = &display.input();
    }
    void TearDown() override {
        kvt::testing::stop_process(terminal);
        kvt::testing::stop_process(other_terminal);
    }

    // The window's place on the screen once one with the title part shows; empty when none
    // did within the bound.
    std::optional<ScreenRect> wait_for(const std::string& title_part,
                                       std::chrono::milliseconds bound) {
        const unsigned long window = x->wait_for_window(title_part, bound, TitleMatch::contains);
        if (!window) return std::nullopt;
        return x->area(window);
    }
    // Waits for a dialog, points at it (without a window manager keys go to the window under
    // the pointer) and waits until it holds the keys.
    ::testing::AssertionResult reach_dialog(const std::string& title) {
        const unsigned long dialog = x->wait_for_window(title, 30s, TitleMatch::contains);
        if (!dialog) return ::testing::AssertionFailure() << "no " << title << " dialog";
        const Offset middle = centre(x->area(dialog));
        x->move_pointer(middle.x, middle.y);
        if (!x->wait_for_focus(dialog, 10s))
            return ::testing::AssertionFailure()
                   << "the " << title << " dialog never took the keys";
        return ::testing::AssertionSuccess();
    }
    // The terminal from a fresh root: it has no default profile, so the Open Session dialog
    // comes first with the host filled in, and Enter opens the session. The walk goes on once
    // the dialog has left the screen, as a user's eyes would.
    // With a small disk, the program sees that directory on a tmpfs of that many bytes.
    std::optional<ScreenRect>
    open_session(const trmvue32_test::TelnetHost& host, const kvt::testing::FreshDirectory& root,
                 const kvt::testing::FreshDirectory& desktop, const std::string& small_disk = "",
                 std::size_t small_disk_bytes = 0, const std::string& host_name = "127.0.0.1") {
        const std::vector<std::string> args{"/host", host_name, "/port",
                                            std::to_string(host.port())};
        std::string why;
        terminal = small_disk.empty()
                       ? kvt::testing::start_program(TRMVUE32_PROGRAM, args, display.display_name(),
                                                     root.path(), desktop.path())
                       : kvt::testing::start_program_on_small_disk(
                             TRMVUE32_PROGRAM, args, display.display_name(), root.path(),
                             desktop.path(), small_disk, small_disk_bytes, &why);
        // Without the right to make a mount namespace there is no small disk: the caller skips.
        small_disk_refused = why.rfind("unshare", 0) == 0;
        if (!small_disk_refused) {
            EXPECT_GT(terminal, 0) << why;
        }
        if (terminal <= 0) return std::nullopt;
        EXPECT_TRUE(reach_dialog("Open Session"));
        x->key("Return");
        auto main = wait_for("(01) - " + host_name, 30s);
        EXPECT_TRUE(x->wait_gone("Open Session", 10s)) << "the Open Session dialog stays";
        // The login asks for the terminal's attributes and cursor position first; on a busy
        // machine it may start after the window shows, and answers sent then would land among
        // the keys a step types. A user types once the host's prompt is there.
        EXPECT_TRUE(!main ||
                    kvt::testing::eventually(
                        [&] { return host.recorded().find('R') != std::string::npos; }, 30s))
            << "the terminal never answered the login's questions: " << host.recorded();
        return main;
    }

    kvt::testing::WalkDisplay display;
    kvt::testing::XInput* x = nullptr;
    pid_t terminal = -1;
    pid_t other_terminal = -1;
    bool small_disk_refused = false;
};

TEST_P(TerminalUserPath, OpensTheSessionTypesToTheHostAndOpensTheKeyboardWindow) {
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    x->move_pointer(centre(*main).x, centre(*main).y);
    x->type("hello-host\r");
    while (host.recorded().find("hello-host\r") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline + 30s)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(host.recorded().find("hello-host\r"), std::string::npos) << host.recorded();
    expect_terminal_drawn(kvt::testing::capture(*x, *main));

    // A click on the entry before the popup is up lands in the client area, harmlessly: then
    // the menu is opened again.
    std::optional<ScreenRect> keyboard;
    for (int attempt = 0; attempt < 5 && !keyboard && !x->has_window("Error!"); ++attempt) {
        x->click(main->x + utilities_menu.x, main->y + utilities_menu.y);
        x->click(main->x + keyboard_item.x, main->y + keyboard_item.y);
        keyboard = wait_for("Active", 2s);
    }
    EXPECT_FALSE(x->has_window("Error!")) << "the mapper's window was not created";
    ASSERT_TRUE(keyboard) << "no keyboard window";
    // Painted soon after it is mapped: polled, bounded.
    const ScreenRect whole{0, 0, keyboard->width, keyboard->height};
    bool black = true;
    const auto painted_deadline = std::chrono::steady_clock::now() + 10s;
    while (
        (black = kvt::testing::has_black_block(kvt::testing::capture(*x, *keyboard), whole, 16)) &&
        std::chrono::steady_clock::now() < painted_deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(black) << "the keyboard window left unpainted";

    // It opened large enough to show every key, so its frame sizes it both ways: a drag of the
    // bottom right-hand corner up and left makes it smaller, a drag back gives the size it opened
    // at again, and no larger.
    const unsigned long mapper = x->wait_for_window("Active", 2s, TitleMatch::contains);
    ASSERT_NE(mapper, 0u);
    const ScreenRect opened = x->area(mapper);
    const int corner_x = opened.x + opened.width - 2, corner_y = opened.y + opened.height - 2;
    x->drag(corner_x, corner_y, corner_x - 120, corner_y - 60);
    // The program follows the drag after the server has taken it: polled, bounded.
    auto settled_at = [&](int width, int height) {
        ScreenRect now = x->area(mapper);
        for (auto until = std::chrono::steady_clock::now() + 10s;
             (now.width != width || now.height != height) &&
             std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(20ms))
            now = x->area(mapper);
        return now;
    };
    ScreenRect sized = settled_at(opened.width - 120, opened.height - 60);
    EXPECT_EQ(sized.width, opened.width - 120);
    EXPECT_EQ(sized.height, opened.height - 60);
    x->drag(sized.x + sized.width - 2, sized.y + sized.height - 2, corner_x + 80, corner_y + 40);
    sized = settled_at(opened.width, opened.height);
    EXPECT_EQ(sized.width, opened.width);
    EXPECT_EQ(sized.height, opened.height);
}

// The Active keypad opened from the menu stays in view while the user goes on typing into the
// terminal below it: the screen still shows its grey cells, not the terminal's white client
// area, when the terminal takes the keyboard back.
TEST_P(TerminalUserPath, TheActiveKeypadStaysOverTheTerminalThatTakesTheKeys) {
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    std::optional<ScreenRect> keypad;
    for (int attempt = 0; attempt < 5 && !keypad && !x->has_window("Error!"); ++attempt) {
        x->click(main->x + utilities_menu.x, main->y + utilities_menu.y);
        x->click(main->x + keypad_item.x, main->y + keypad_item.y);
        keypad = wait_for("Active", 2s);
    }
    ASSERT_TRUE(keypad) << "no keypad window";
    // Its cells, below the caption (which turns inactive when the terminal is active again).
    const ScreenRect cells{keypad->x + 8, keypad->y + 30, keypad->width - 16, keypad->height - 38};
    const ScreenRect whole{0, 0, cells.width, cells.height};
    // Painted soon after it is mapped: grey buttons where the terminal's client area is white.
    // Polled, bounded.
    auto painted = [&](const kvt::testing::Screenshot& s) {
        return !kvt::testing::has_black_block(s, whole, 16) &&
               kvt::testing::share_of(s, whole, window_white) < 0.5;
    };
    kvt::testing::Screenshot shown = kvt::testing::capture(*x, cells);
    for (auto until = std::chrono::steady_clock::now() + 10s;
         !painted(shown) && std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(20ms))
        shown = kvt::testing::capture(*x, cells);
    ASSERT_TRUE(painted(shown)) << "the keypad was not drawn";
    // Back to the terminal, where the keypad overlaps it, and a line typed there.
    x->click(main->x + client_corner.x + 8, main->y + main->height - 30);
    // The keyboard follows once the click is taken (the manager's or the program's focus).
    EXPECT_TRUE(x->wait_for_focus(x->wait_for_window("(01) - 127.0.0.1", 2s), 10s));
    x->type("after-keypad\r");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (host.recorded().find("after-keypad\r") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(host.recorded().find("after-keypad\r"), std::string::npos) << host.recorded();
    const double white_before = kvt::testing::share_of(shown, whole, window_white);
    EXPECT_LT(kvt::testing::share_of(kvt::testing::capture(*x, cells), whole, window_white),
              white_before + 0.05)
        << "the keypad went under the terminal";
}

TEST_P(TerminalUserPath, RunScriptReachesTheHostAndTheScriptEndsWhenTheTerminalDies) {
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    std::filesystem::create_directories(root.path() + "/c");
    std::ofstream(root.path() + "/c/USERPATH.SQV") << "DECLARE #r\n"
                                                      "PUTS SESSION \"from-script\\013\"\n"
                                                      "#r = WAITFOR \"never sent\" 120\n";
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";

    // File > Run Script with the menu's keys, the script's path typed into the Open dialog.
    // The keys once the window holds them, as a user types once it shows active: a click to
    // make sure would be held by a window manager that focuses on a click, and the keys sent
    // after it would reach the window first, the click then closing the menu they opened.
    const unsigned long main_window =
        x->wait_for_window("(01) - 127.0.0.1", 5s, TitleMatch::contains);
    ASSERT_NE(main_window, 0u);
    ASSERT_TRUE(x->wait_for_focus(main_window, 10s)) << "the terminal never took the keys";
    x->key("f", true);
    x->key("r");
    ASSERT_TRUE(wait_for("Run Script", 10s)) << "no Run Script dialog";
    ASSERT_TRUE(reach_dialog("Run Script"));
    x->type("C:\\USERPATH.SQV\r");
    const auto script = wait_for("Script Cuevane", 30s);
    ASSERT_TRUE(script) << "the script processor did not start";
    // Beside the terminal's window or over its client area, not over its caption and menus.
    EXPECT_TRUE(kvt::testing::eventually([&] {
        const ScreenRect now =
            x->area(x->wait_for_window("Script Cuevane", 1s, TitleMatch::contains));
        return now.x >= main->x + main->width || now.y >= main->y + client_top;
    })) << "the script processor's frame covers the terminal's caption or menu bar (at "
        << script->x << "," << script->y << ")";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (host.recorded().find("from-script\r") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(host.recorded().find("from-script\r"), std::string::npos) << host.recorded();

    // The terminal dies under the waiting script: the script processor ends by itself.
    ::kill(terminal, SIGKILL);
    ::waitpid(terminal, nullptr, 0);
    terminal = -1;
    EXPECT_TRUE(x->wait_gone("Script Cuevane", 30s, TitleMatch::contains))
        << "the script processor hangs on";
}

// Two terminals on one desktop serve the same DDE service and topics: a script run from the
// second reaches the second's host only, and its end offers Run Script again.
TEST_P(TerminalUserPath, RunScriptInTheSecondTerminalDrivesOnlyItsOwnSession) {
    trmvue32_test::TelnetHost first_host(SCRIPTED_LOGIN_PATH), second_host(SCRIPTED_LOGIN_PATH);
    kvt::testing::FreshDirectory first_root("term-root1"), second_root("term-root2"),
        desktop("term-desk");
    std::filesystem::create_directories(second_root.path() + "/c");
    std::ofstream(second_root.path() + "/c/SECOND.SQV") << "PUTS SESSION \"second-script\\013\"\n";
    ASSERT_TRUE(open_session(first_host, first_root, desktop)) << "the first session did not open";
    other_terminal = terminal;
    terminal = -1;
    // The second by its other name for the same host, so that the two titles differ.
    const auto second = open_session(second_host, second_root, desktop, "", 0, "localhost");
    ASSERT_TRUE(second) << "the second session did not open";
    const unsigned long second_window =
        x->wait_for_window("(01) - localhost", 5s, TitleMatch::contains);
    ASSERT_NE(second_window, 0u);

    // File > Run Script by its keys in the second terminal, the keys sent once it holds them.
    auto open_run_script = [&]() -> ::testing::AssertionResult {
        const ScreenRect area = x->area(second_window);
        x->click(area.x + area.width / 2, area.y + client_top + 2 * cell_height);
        if (!x->wait_for_focus(second_window, 10s))
            return ::testing::AssertionFailure() << "the second terminal never took the keys";
        x->key("f", true);
        x->key("r");
        if (!wait_for("Run Script", 10s)) return ::testing::AssertionFailure() << "no Run Script";
        return reach_dialog("Run Script");
    };
    ASSERT_TRUE(open_run_script());
    x->type("C:\\SECOND.SQV\r");
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return second_host.recorded().find("second-script\r") != std::string::npos; }, 30s))
        << "the second host never got the script's text: " << second_host.recorded();
    EXPECT_EQ(first_host.recorded().find("second-script"), std::string::npos)
        << "the script typed into the first terminal's session: " << first_host.recorded();
    // The script ends and so does its processor; Run Script is offered again.
    EXPECT_TRUE(x->wait_gone("Script Cuevane", 30s, TitleMatch::contains))
        << "the script processor stays";
    ASSERT_TRUE(open_run_script()) << "Run Script stays greyed after the script's end";
    x->key("Escape");
    EXPECT_TRUE(x->wait_gone("Run Script", 10s));
}

// Each first start on a fresh root of its own (a few, one after the other) offers the Open
// Session dialog with the command line's host, and its Enter reaches the host: none goes
// straight to connecting, and none fails without trying.
TEST_P(TerminalUserPath, EveryFirstStartOnAFreshRootOffersTheDialogAndConnects) {
    constexpr int first_starts = 3;
    for (int start = 1; start <= first_starts; ++start) {
        SCOPED_TRACE("first start " + std::to_string(start));
        trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
        kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
        EXPECT_TRUE(open_session(host, root, desktop)) << "the session did not open";
        EXPECT_FALSE(x->has_window("Error")) << "a first start reported an error";
        EXPECT_FALSE(host.recorded().empty()) << "the host never heard from the terminal";
        kvt::testing::stop_process(terminal);
        terminal = -1;
        EXPECT_TRUE(x->wait_gone("127.0.0.1", 10s, TitleMatch::contains));
    }
}

// Another client destroys the terminal's windows behind its back, as a window manager that
// crashes or a user's tool can: the main window and then the Close Session box of File > Exit
// come back, and the answer in the box that came back ends the program.
TEST_P(TerminalUserPath, WindowsDestroyedBehindItsBackComeBackAndExitStillEndsTheProgram) {
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    ASSERT_TRUE(open_session(host, root, desktop)) << "the session did not open";
    // A window of the title other than the one destroyed, once it shows.
    auto replacement_of = [&](const std::string& title, unsigned long destroyed) {
        unsigned long found = 0;
        kvt::testing::eventually(
            [&] {
                found = x->wait_for_window(title, 1s, TitleMatch::contains);
                return found != 0 && found != destroyed;
            },
            30s);
        return found == destroyed ? 0 : found;
    };

    const unsigned long first_main =
        x->wait_for_window("(01) - 127.0.0.1", 5s, TitleMatch::contains);
    ASSERT_NE(first_main, 0u);
    x->destroy_window(first_main);
    const unsigned long main_window = replacement_of("(01) - 127.0.0.1", first_main);
    ASSERT_NE(main_window, 0u) << "the main window did not come back";
    const Offset middle = centre(x->area(main_window));
    x->move_pointer(middle.x, middle.y);
    ASSERT_TRUE(x->wait_for_focus(main_window, 10s)) << "the main window never took the keys";

    x->key("f", true);
    x->key("x");
    const unsigned long first_box = x->wait_for_window("Close Session", 10s, TitleMatch::contains);
    ASSERT_NE(first_box, 0u) << "File > Exit asked nothing";
    x->destroy_window(first_box);
    const unsigned long box = replacement_of("Close Session", first_box);
    ASSERT_NE(box, 0u) << "the Close Session box did not come back";
    ASSERT_TRUE(reach_dialog("Close Session"));

    // Its OK ends the program (a key taken before the box is painted is pressed again).
    bool ended = false;
    for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
        if (x->has_window("Close Session", TitleMatch::contains)) x->key("Return");
        ended = kvt::testing::eventually(
            [&] { return ::waitpid(terminal, nullptr, WNOHANG) == terminal; }, 10s);
    }
    EXPECT_TRUE(ended) << "the terminal stays after its answered Exit";
    if (ended) terminal = -1;
}

TEST_P(TerminalUserPath, ADraggedSelectionGoesThroughTheXClipboardAndShiftInsPastesIt) {
    // The host shows a line of its own on row 10.
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    const std::string first_output = shown.path() + "/first";
    std::ofstream(first_output, std::ios::binary) << "\x1b[H\x1b[2J\x1b[10;1Hpick-this-text\r\n";
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, first_output);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-selection.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    const int row_top = client_corner.y + 9 * cell_height;
    const ScreenRect row{client_corner.x, row_top, 14 * cell_width, cell_height};
    ASSERT_TRUE(kvt::testing::eventually(
        [&] {
            return kvt::testing::share_of(kvt::testing::capture(*x, *main), row, window_white) <
                   0.95;
        },
        30s))
        << "the host's line never showed";

    // From the middle of the first character to the middle of the one after the last; with a
    // window manager the press also gives the window the focus.
    const int y = main->y + row_top + cell_height / 2;
    const ScreenRect on_screen{main->x + row.x, main->y + row.y, row.width, row.height};
    x->drag(main->x + client_corner.x + cell_width / 2, y,
            main->x + client_corner.x + 14 * cell_width + cell_width / 2, y, &on_screen);
    x->key("Insert", false, true);
    std::string copied;
    EXPECT_TRUE(kvt::testing::eventually([&] {
        copied = kvt::testing::clipboard_text(display.display_name(), 2s);
        return copied.rfind("pick-this-text", 0) == 0;
    })) << "the X clipboard holds \""
        << copied << "\"";

    // Typing ends the selection; the paste follows what was typed.
    x->type("echo ");
    x->key("Insert", false, false, true);
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return host.recorded().find("echo pick-this-text") != std::string::npos; }, 30s))
        << host.recorded();
}

// Where the layer's frame puts a window's parts, from its corner: the caption's middle, and the
// vertical scroll bar's arrows (16 pixels square, inside the 4-pixel frame, right of the cells).
constexpr int caption_y = 13;
constexpr int frame_edge = 4, arrow_side = 16;

// The host's prompt line holds underscores; sixty numbered lines above it fill the
// scroll-back, and the login's "ready" follows it, leaving the cursor on the blank bottom row.
// The underscores show in their cells; five clicks on the scroll bar's up arrow, a double click
// on the caption that maximises the window and five clicks on the down arrow bring the live
// screen back whole: the prompt's row painted again as before, the bottom row blank.
TEST_P(TerminalUserPath, UnderscoresShowAndTheLiveRowsComeBackAfterAMaximiseWhileScrolledBack) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    const std::string first_output = shown.path() + "/first";
    std::string lines = "\x1b[H\x1b[2J";
    for (int i = 1; i <= 60; ++i) lines += std::to_string(i) + "\r\n";
    std::ofstream(first_output, std::ios::binary) << lines << "a_b__c x86_64 $ ";
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, first_output);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-scrolled-back.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    const unsigned long main_window =
        x->wait_for_window("(01) - 127.0.0.1", 5s, TitleMatch::contains);
    ASSERT_NE(main_window, 0u);

    // The prompt's row, the last but one of the 24, and in it the underscore cells: columns 1,
    // 3, 4 and 10; the bottom row below it.
    auto screen_row = [&](const ScreenRect& w, int row) {
        return ScreenRect{w.x + client_corner.x, w.y + client_corner.y + row * cell_height,
                          24 * cell_width, cell_height};
    };
    auto prompt_row = [&](const ScreenRect& w) { return screen_row(w, 22); };
    auto inked_cells = [&](const ScreenRect& w) {
        const auto row = kvt::testing::capture(*x, prompt_row(w));
        std::string inked;
        for (int column : {1, 3, 4, 10}) {
            const ScreenRect cell{column * cell_width, 0, cell_width, cell_height};
            inked += kvt::testing::share_of(row, cell, window_white) < 1.0 ? '_' : ' ';
        }
        return inked;
    };
    EXPECT_TRUE(kvt::testing::eventually([&] { return inked_cells(*main) == "____"; }, 30s))
        << "the underscores of \"a_b__c x86_64\" show as \"" << inked_cells(*main) << "\"";

    const auto live = kvt::testing::capture(*x, prompt_row(*main)).pixels;
    const int bar_x = main->width - frame_edge - arrow_side / 2;
    for (int i = 0; i < 5; ++i)
        x->click(main->x + bar_x, main->y + client_corner.y + arrow_side / 2);
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::capture(*x, prompt_row(*main)).pixels != live;
    })) << "the clicks on the up arrow did not scroll back";

    x->double_click(main->x + main->width / 2, main->y + caption_y);
    ScreenRect maximised = *main;
    ASSERT_TRUE(kvt::testing::eventually([&] {
        maximised = x->area(main_window);
        return maximised.height > main->height + 2 * cell_height;
    })) << "the double click on the caption did not maximise the window";
    const int down_y = maximised.height - frame_edge - arrow_side / 2;
    for (int i = 0; i < 5; ++i) {
        x->click(maximised.x + maximised.width - frame_edge - arrow_side / 2, maximised.y + down_y);
    }
    // The clicks and the repaints they cause come after the server has taken them: the three
    // rows are polled together, bounded, until they show the live screen again.
    auto cursor_row_blank = [&] {
        // Right of the cursor's cell.
        return kvt::testing::share_of(kvt::testing::capture(*x, screen_row(maximised, 23)),
                                      {cell_width, 0, 23 * cell_width, cell_height},
                                      window_white) == 1.0;
    };
    kvt::testing::eventually([&] {
        return inked_cells(maximised) == "____" &&
               kvt::testing::capture(*x, prompt_row(maximised)).pixels == live &&
               cursor_row_blank();
    });
    EXPECT_EQ(inked_cells(maximised), "____") << "the live screen's bottom row";
    EXPECT_TRUE(kvt::testing::capture(*x, prompt_row(maximised)).pixels == live)
        << "the prompt's row differs from what it showed before";
    EXPECT_TRUE(cursor_row_blank()) << "the bottom row, where the cursor waits, is not blank";
}

// The pitch of the cells as the screen shows them: the host put an "X" in the top-left cell
// and one in row 21, column 80; the same glyph starts at the same place in each cell, so the
// distance between their first inked pixels is 79 cells across and 20 cells down. Empty when
// either is not on the screen: the top-left quarter of the client area holds the first, the
// bottom-right quarter the second (the login's "ready" and the caret wait in the top-right
// quarter).
struct CellPitch {
    double width = 0, height = 0;
};
std::optional<CellPitch> cell_pitch(kvt::testing::XInput& x, const ScreenRect& w) {
    const ScreenRect client{w.x + client_corner.x, w.y + client_corner.y,
                            w.width - 2 * frame_edge - arrow_side,
                            w.height - client_corner.y - frame_edge - arrow_side};
    const auto shown = kvt::testing::capture(x, client);
    if (shown.empty()) return std::nullopt;
    auto first_ink = [&](int left, int top, int right, int bottom) -> std::optional<Offset> {
        int ink_x = right, ink_y = bottom;
        for (int py = top; py < bottom; ++py)
            for (int px = left; px < right; ++px) {
                const std::uint32_t c = shown.at(px, py);
                if (((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80) {
                    ink_x = std::min(ink_x, px);
                    ink_y = std::min(ink_y, py);
                }
            }
        if (ink_x == right) return std::nullopt;
        return Offset{ink_x, ink_y};
    };
    const int half_x = shown.width / 2, half_y = shown.height / 2;
    const auto top_left = first_ink(0, 0, half_x, half_y);
    const auto bottom_right = first_ink(half_x, half_y, shown.width, shown.height);
    if (!top_left || !bottom_right) return std::nullopt;
    return CellPitch{(bottom_right->x - top_left->x) / 79.0,
                     (bottom_right->y - top_left->y) / 20.0};
}

// With Adjust to Fit on in the session's profile, a maximise by a double click on the caption
// picks the largest font whose 80 x 24 cells fit the maximised window: the cells grow, and the
// marks the host put in the first and the last column stay in their cells (the old font left
// them in the top-left corner of a window of blank margins).
TEST_P(TerminalUserPath, AMaximiseWithAdjustToFitTakesTheLargestFontThatFits) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    std::filesystem::create_directories(root.path() + "/c/PROFILES");
    std::ofstream(root.path() + "/c/WINDOWS/KVTPRO.INI") << "[Paths]\nPROFILE=C:\\PROFILES\n";
    trmvue32::SessionProfile profile{};
    trmvue32::ProfileSetDefaults(profile);
    trmvue32::set_field_text(profile.host_name, "127.0.0.1");
    trmvue32::set_field_text(profile.transport_name, "tnprot");
    profile.fit_font_to_window = 1;
    const auto image = trmvue32::profile_file_image(profile);
    std::ofstream(root.path() + "/c/PROFILES/fit.pqv", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    const std::string first_output = shown.path() + "/first";
    std::ofstream(first_output, std::ios::binary) << "\x1b[H\x1b[2JX\x1b[21;80HX\x1b[3;60H";
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, first_output);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-adjust-to-fit.png");

    terminal = kvt::testing::start_program(
        TRMVUE32_PROGRAM, {"C:\\PROFILES\\fit.pqv", "/port", std::to_string(host.port())},
        display.display_name(), root.path(), desktop.path());
    ASSERT_GT(terminal, 0);
    const unsigned long main_window =
        x->wait_for_window("(01) - 127.0.0.1", 30s, TitleMatch::contains);
    ASSERT_NE(main_window, 0u) << "the profile's session did not open";
    // The screen is read until two looks in a row show the same whole-pixel pitch: while the
    // window is being resized and repainted a look may catch the marks in different fonts.
    ScreenRect area{};
    std::optional<CellPitch> last;
    auto settled = [&](auto&& window_ready) {
        area = x->area(main_window);
        if (!window_ready(area)) return false;
        const auto now = cell_pitch(*x, area);
        const bool same = now && last && now->width == last->width && now->height == last->height &&
                          now->width == std::floor(now->width) &&
                          now->height == std::floor(now->height);
        last = now;
        return same;
    };
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return settled([](const ScreenRect&) { return true; }); }, 30s))
        << "the host's marks never showed in whole cells";
    const ScreenRect before = area;
    const CellPitch pitch_before = *last;

    x->double_click(before.x + before.width / 2, before.y + caption_y);
    last.reset();
    const bool grown = kvt::testing::eventually(
        [&] {
            return settled([&](const ScreenRect& w) {
                       return w.height > before.height + 2 * cell_height;
                   }) &&
                   last->height > pitch_before.height;
        },
        30s);
    const ScreenRect maximised = area;
    const std::optional<CellPitch> pitch_after = last;
    EXPECT_TRUE(grown) << "the window " << maximised.width << "x" << maximised.height
                       << " shows the marks at a pitch of "
                       << (pitch_after ? pitch_after->width : 0) << "x"
                       << (pitch_after ? pitch_after->height : 0)
                       << " (before: " << pitch_before.width << "x" << pitch_before.height << " in "
                       << before.width << "x" << before.height << ")";
    ASSERT_TRUE(pitch_after);
    EXPECT_GT(pitch_after->width, pitch_before.width);
    // The 80 x 24 cells inside the client area.
    EXPECT_LE(80 * pitch_after->width, maximised.width - 2 * frame_edge - arrow_side);
    EXPECT_LE(24 * pitch_after->height, maximised.height - client_corner.y - frame_edge);
}

// File > Print > Terminal Screen makes a job of one page, and a continuous capture into a
// file on a disk of 64 KiB, while the host sends it twice that, stops with the message box and
// keeps the 65,536 bytes that fitted. Both through the menus and dialogs by their keys.
TEST_P(TerminalUserPath, APrintedScreenIsOnePageAndACaptureOnAFullDiskSaysItStopped) {
    if (kvt::testing::program_on_path("pdftotext").empty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    // The login sends this at the start and again on "again": 131,072 bytes of lines, then a
    // cleared screen with a prompt on row 10 (its top row blank once all of it has arrived).
    const std::string first_output = shown.path() + "/first";
    {
        std::ofstream out(first_output, std::ios::binary);
        for (int line = 0; line < 2048; ++line)
            out << "line " << std::string(57 - std::to_string(line).size(), '.') << line << "\r\n";
        out << "\x1b[H\x1b[2J\x1b[10;1Hprinted-screen $ ";
    }
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, first_output);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-print-capture.png");
    const std::string full = root.path() + "/c/FULL";
    constexpr std::size_t disk = 65536;
    auto main = open_session(host, root, desktop, full, disk);
    if (small_disk_refused) GTEST_SKIP() << "no mount namespace for the full disk";
    ASSERT_TRUE(main) << "the session did not open";
    const unsigned long main_window =
        x->wait_for_window("(01) - 127.0.0.1", 5s, TitleMatch::contains);
    ASSERT_TRUE(x->wait_for_focus(main_window, 10s)) << "the terminal never took the keys";
    const ScreenRect rows{main->x + client_corner.x, main->y + client_corner.y, 16 * cell_width,
                          10 * cell_height};
    const ScreenRect top_row{0, 0, 16 * cell_width, cell_height};
    const ScreenRect prompt_row{0, 9 * cell_height, 16 * cell_width, cell_height};
    ASSERT_TRUE(kvt::testing::eventually(
        [&] {
            const auto shot = kvt::testing::capture(*x, rows);
            return kvt::testing::share_of(shot, top_row, window_white) == 1.0 &&
                   kvt::testing::share_of(shot, prompt_row, window_white) < 0.95;
        },
        30s))
        << "the host's text never showed";

    x->key("f", true);
    x->key("p");
    ASSERT_TRUE(reach_dialog("Print"));
    x->key("s", true);
    x->key("Return");
    std::string pdf;
    ASSERT_TRUE(kvt::testing::eventually(
        [&] {
            std::error_code ignored;
            for (const auto& entry :
                 std::filesystem::directory_iterator(root.path() + "/printed", ignored))
                if (entry.path().extension() == ".pdf") pdf = entry.path().string();
            return !pdf.empty();
        },
        30s))
        << "no print job arrived";
    std::string text;
    if (FILE* pipe = ::popen(("pdftotext '" + pdf + "' - 2>&1").c_str(), "r")) {
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
        ::pclose(pipe);
    }
    EXPECT_NE(text.find("printed-screen"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << "pages of the printed screen";

    ASSERT_TRUE(x->wait_for_focus(main_window, 10s)) << "the terminal did not take the keys back";
    x->key("f", true);
    x->key("c");
    ASSERT_TRUE(reach_dialog("Capture"));
    x->key("c", true);
    x->key("n", true);
    x->key("Home");
    x->key("End", false, false, true);
    x->type("C:\\FULL\\CAP.TXT\r");
    ASSERT_TRUE(x->wait_gone("Capture", 10s, TitleMatch::exact)) << "the Capture dialog stays";
    ASSERT_TRUE(x->wait_for_focus(main_window, 10s));
    x->type("again\r");
    EXPECT_TRUE(x->wait_for_window("Telnet Termora", 30s, TitleMatch::exact))
        << "no message says the capture stopped";
    struct stat file {};
    EXPECT_EQ(::stat(kvt::testing::seen_by(terminal, full + "/CAP.TXT").c_str(), &file), 0);
    EXPECT_EQ(std::size_t(file.st_size), disk) << "what fitted on the disk stays in the file";
    if (reach_dialog("Telnet Termora")) x->key("Return");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TerminalUserPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

} // namespace
