// The terminal's keys and the windows around them as a user meets them: the built program from a
// fresh root and desktop against the real telnet server, on a private X server with and without
// a window manager, driven by real X input (XTest). Hold Screen (F1 of the shipped VT maps) keeps
// what the host sends off the screen until it is pressed again, and Enter (F5) tells why the
// telnet connection cannot perform it; Transmit > Interrupt Process reaches the host and leaves
// the screen to what the host sends, and chosen by the menu's keys leaves no Alt held; the keypad
// opened from Setup stays over the terminal that a click raises; a changed keyboard map saved at
// its close goes into the user's directory, not over the shipped one; once a script has ended the
// terminal takes the keys, wherever the pointer is; an EBCDIC host's text and escape sequences
// read right once Setup's Emulation dialog names its remote character set, and Setup's
// Available Transports offers the serial service on a fresh root. Checked from outside:
// what the login received, which windows are up and the pixels on screen.
#include "../../session/tests/telnet_host.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/testing.h"
#include "testing/walk_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

constexpr std::uint32_t window_white = 0xFFFFFF;

// The client area's corner from the window's corner and the cells of a fresh profile's font.
constexpr int client_x = 4, client_y = 42;
constexpr int cell_width = 8, cell_height = 12;

// Where the main window's menu bar shows "Transmit", and its popup the fourth item, "Interrupt
// Process", from the window's corner.
constexpr int transmit_x = 104, menu_bar_y = 30;
constexpr int interrupt_item_y = 108;

// A row of cells of the terminal's screen, on the screen.
ScreenRect screen_row(const ScreenRect& main, int row, int columns = 24) {
    return {main.x + client_x, main.y + client_y + row * cell_height, columns * cell_width,
            cell_height};
}

// The login writes this at the start and again on "again": a line inserted at the top, which
// pushes the lines before it down. At the start the login's "ready" follows it on the top row and
// the second row stays blank until the line comes again.
std::string marker_output(const kvt::testing::FreshDirectory& shown) {
    const std::string path = shown.path() + "/first";
    std::ofstream(path, std::ios::binary) << "\x1b[H\x1b[Lmarker-XYZ-12345";
    return path;
}

// The line's 16 characters all show in the row.
bool marker_shown(kvt::testing::XInput& x, const ScreenRect& row) {
    const auto shot = kvt::testing::capture(x, row);
    for (int c = 0; c < 16; ++c)
        if (kvt::testing::share_of(shot, {c * cell_width, 0, cell_width, cell_height},
                                   window_white) == 1.0)
            return false;
    return true;
}

class TerminalUserKeys : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(display.start(GetParam(), &why)) << why;
        x = &display.input();
    }
    void TearDown() override { kvt::testing::stop_process(terminal); }

    ::testing::AssertionResult reach_dialog(const std::string& title) {
        const unsigned long dialog = x->wait_for_window(title, 30s, TitleMatch::contains);
        if (!dialog) return ::testing::AssertionFailure() << "no " << title << " dialog";
        const ScreenRect at = x->area(dialog);
        x->move_pointer(at.x + at.width / 2, at.y + at.height / 2);
        if (!x->wait_for_focus(dialog, 10s))
            return ::testing::AssertionFailure()
                   << "the " << title << " dialog never took the keys";
        return ::testing::AssertionSuccess();
    }

    // The session opened from a fresh root through the Open Session dialog, the login's
    // questions answered; then the pointer rests on the terminal, which holds the keys.
    std::optional<ScreenRect> open_session(const trmvue32_test::TelnetHost& host,
                                           const kvt::testing::FreshDirectory& root,
                                           const kvt::testing::FreshDirectory& desktop) {
        const std::vector<std::string> args{"/host", "127.0.0.1", "/port",
                                            std::to_string(host.port())};
        terminal = kvt::testing::start_program(TRMVUE32_PROGRAM, args, display.display_name(),
                                               root.path(), desktop.path());
        EXPECT_GT(terminal, 0);
        if (terminal <= 0) return std::nullopt;
        EXPECT_TRUE(reach_dialog("Open Session"));
        x->key("Return");
        main_window = x->wait_for_window("(01) - 127.0.0.1", 30s, TitleMatch::contains);
        if (!main_window) return std::nullopt;
        EXPECT_TRUE(x->wait_gone("Open Session", 10s)) << "the Open Session dialog stays";
        EXPECT_TRUE(kvt::testing::eventually(
            [&] { return host.recorded().find('R') != std::string::npos; }, 30s))
            << "the terminal never answered the login's questions: " << host.recorded();
        const ScreenRect main = x->area(main_window);
        x->move_pointer(main.x + main.width / 2, main.y + main.height / 2);
        EXPECT_TRUE(x->wait_for_focus(main_window, 10s)) << "the terminal never took the keys";
        return main;
    }

    // The mapper's Config keyboard opens its function list and character set after it, and
    // each takes the keys as it appears; once both are up the keyboard window is given the keys
    // back with a click on its caption, as a user would.
    ::testing::AssertionResult reach_config_keyboard(const std::string& title) {
        std::vector<ScreenRect> companions;
        for (const char* companion : {"Config Function List", "Config Char Set"}) {
            const unsigned long w = x->wait_for_window(companion, 30s, TitleMatch::contains);
            if (!w) return ::testing::AssertionFailure() << "no " << companion << " window";
            companions.push_back(x->area(w));
        }
        const unsigned long keyboard = x->wait_for_window(title, 30s, TitleMatch::contains);
        if (!keyboard) return ::testing::AssertionFailure() << "no " << title << " window";
        // A point of the caption that no companion covers.
        const ScreenRect at = x->area(keyboard);
        const int caption_y = at.y + 12;
        const auto covered = [&](int px) {
            return std::any_of(companions.begin(), companions.end(), [&](const ScreenRect& r) {
                return px >= r.x && px < r.x + r.width && caption_y >= r.y &&
                       caption_y < r.y + r.height;
            });
        };
        int caption_x = at.x + 30;
        while (caption_x < at.x + at.width - 60 && covered(caption_x)) caption_x += 8;
        if (covered(caption_x))
            return ::testing::AssertionFailure() << "the companions cover the keyboard's caption";
        x->click(caption_x, caption_y);
        return reach_dialog(title);
    }

    // Whether `part` of the screen comes to differ from `before` and stays so.
    bool shows_a_settled_change(const ScreenRect& part, const std::vector<std::uint32_t>& before) {
        std::vector<std::uint32_t> last;
        return kvt::testing::eventually(
            [&] {
                std::vector<std::uint32_t> now = kvt::testing::capture(*x, part).pixels;
                const bool settled = now == last && now != before;
                last = std::move(now);
                return settled;
            },
            10s);
    }

    bool row_blank(const ScreenRect& row) {
        return kvt::testing::share_of(kvt::testing::capture(*x, row),
                                      {cell_width, 0, row.width - cell_width, row.height},
                                      window_white) == 1.0;
    }

    // The login's first screen: its line and "ready" on the top row, the second row blank.
    ::testing::AssertionResult first_screen_shown(const ScreenRect& main) {
        if (!kvt::testing::eventually([&] { return marker_shown(*x, screen_row(main, 0, 16)); },
                                      30s))
            return ::testing::AssertionFailure() << "the host's line never showed";
        if (!row_blank(screen_row(main, 1)))
            return ::testing::AssertionFailure() << "the second row is not blank";
        return ::testing::AssertionSuccess();
    }

    kvt::testing::WalkDisplay display;
    kvt::testing::XInput* x = nullptr;
    pid_t terminal = -1;
    unsigned long main_window = 0;
};

// F1 holds the screen: the host's line, sent while the hold is on, is not painted; F1 again
// paints it, whole. F5 (Enter) asks the telnet connection for a command it does not have: a
// box says so.
TEST_P(TerminalUserKeys, HoldScreenKeepsTheHostsDataUntilReleasedAndEnterTellsWhyItCannot) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, marker_output(shown));
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-hold-screen.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    ASSERT_TRUE(first_screen_shown(*main));
    const ScreenRect row = screen_row(*main, 1);

    x->key("F1");
    x->type("again\r");
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return host.recorded().find("again\r") != std::string::npos; }, 30s))
        << host.recorded();
    // The host has sent the line again; held, it stays off the screen. (A slow machine only
    // makes this look shorter.)
    EXPECT_FALSE(kvt::testing::eventually([&] { return !row_blank(row); }, 2s))
        << "the held screen painted the host's line";
    x->key("F1");
    EXPECT_TRUE(kvt::testing::eventually(
        [&] {
            return marker_shown(*x, screen_row(*main, 0, 16)) &&
                   marker_shown(*x, screen_row(*main, 1, 16));
        },
        30s))
        << "the line sent while the screen was held did not show once it was released";

    x->key("F5");
    const unsigned long box = x->wait_for_window("Telnet Termora", 30s, TitleMatch::exact);
    EXPECT_NE(box, 0u) << "Enter did nothing and said nothing";
    if (box != 0 && reach_dialog("Telnet Termora")) x->key("Return");
    EXPECT_TRUE(x->wait_gone("Telnet Termora", 10s, TitleMatch::exact));
}

// Transmit > Interrupt Process: the host gets the interrupt, no box comes up, and what the host
// sends afterwards is what the screen shows.
TEST_P(TerminalUserKeys, InterruptProcessReachesTheHostAndTheScreenShowsOnlyWhatItSent) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, marker_output(shown));
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-interrupt.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    ASSERT_TRUE(first_screen_shown(*main));
    const ScreenRect row = screen_row(*main, 1);

    // By the mouse here; the next test takes the menu's keys.
    x->click(main->x + transmit_x, main->y + menu_bar_y);
    x->click(main->x + transmit_x + 28, main->y + interrupt_item_y);
    // The telnet server hands the interrupt to the login as its interrupt character.
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return host.recorded().find('\x03') != std::string::npos; }, 30s))
        << "the host never got the interrupt: " << host.recorded();
    // Nothing the host sent is painted, and no box says anything. The menu's pixels go first:
    // a loaded machine repaints the rows it covered a moment after the command went out.
    EXPECT_TRUE(kvt::testing::eventually([&] { return row_blank(row); }, 10s))
        << "the row under the menu was never painted blank again";
    EXPECT_FALSE(kvt::testing::eventually(
        [&] { return x->has_window("Telnet Termora", TitleMatch::exact) || !row_blank(row); }, 2s))
        << "a box came up or an earlier line was painted again after the interrupt";
    if (x->has_window("Telnet Termora", TitleMatch::exact) && reach_dialog("Telnet Termora"))
        x->key("Return");

    // The host's next output arrives on the screen.
    ASSERT_TRUE(x->wait_for_focus(main_window, 10s));
    x->type("again\r");
    EXPECT_TRUE(kvt::testing::eventually([&] { return !row_blank(row); }, 30s))
        << "what the host sent after the interrupt never showed";
}

// The same command by the menu's keys, Alt+T and I at once: the Alt released inside the menu is
// not left held for the terminal, so what is typed next reaches the host as typed.
TEST_P(TerminalUserKeys, AMenuCommandByItsKeysLeavesNoAltHeldForTheTypingAfter) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, marker_output(shown));
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-menu-keys.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    ASSERT_TRUE(first_screen_shown(*main));

    x->key("t", true);
    x->key("i");
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return host.recorded().find('\x03') != std::string::npos; }, 30s))
        << "the menu's keys never reached Interrupt Process: " << host.recorded();
    ASSERT_TRUE(x->wait_for_focus(main_window, 10s));
    x->type("again\r");
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return host.recorded().find("again\r") != std::string::npos; }, 30s))
        << "the typing after the menu did not reach the host as typed: " << host.recorded();
}

// Utilities > Setup, Keymaps > Keypad, then a click on the terminal: the keypad, which Setup
// waits for, stays in view over the terminal the click raises.
TEST_P(TerminalUserKeys, TheKeypadOpenedFromSetupStaysOverTheTerminal) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-setup-keypad.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    x->key("u", true);
    x->key("s");
    const unsigned long setup = x->wait_for_window(") - Setup", 30s, TitleMatch::contains);
    ASSERT_NE(setup, 0u) << "no Setup window";
    ASSERT_TRUE(reach_dialog(") - Setup"));
    x->key("k", true);
    x->key("p");
    const unsigned long keypad = x->wait_for_window("Config", 30s, TitleMatch::contains);
    ASSERT_NE(keypad, 0u) << "no keypad window";
    const ScreenRect pad = x->area(keypad);
    const ScreenRect cells{pad.x + 8, pad.y + 60, pad.width - 16, pad.height - 68};
    const ScreenRect whole{0, 0, cells.width, cells.height};
    auto painted = [&](const kvt::testing::Screenshot& s) {
        return !kvt::testing::has_black_block(s, whole, 16) &&
               kvt::testing::share_of(s, whole, window_white) < 0.5;
    };
    kvt::testing::Screenshot before = kvt::testing::capture(*x, cells);
    EXPECT_TRUE(kvt::testing::eventually([&] {
        before = kvt::testing::capture(*x, cells);
        return painted(before);
    })) << "the keypad was not drawn";

    // A click on the terminal, away from the keypad and from Setup.
    const ScreenRect setup_at = x->area(setup);
    int click_x = main->x + client_x + 8, click_y = main->y + main->height - 30;
    auto inside = [](const ScreenRect& r, int px, int py) {
        return px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
    };
    for (int tries = 0;
         tries < 40 && (inside(pad, click_x, click_y) || inside(setup_at, click_x, click_y));
         ++tries)
        click_x += 16;
    ASSERT_FALSE(inside(pad, click_x, click_y) || inside(setup_at, click_x, click_y))
        << "no part of the terminal is left to click";
    x->click(click_x, click_y);
    // Polled for a while: the keypad must still show its cells, not the terminal's client area.
    EXPECT_FALSE(
        kvt::testing::eventually([&] { return !painted(kvt::testing::capture(*x, cells)); }, 3s))
        << "the keypad went under the terminal";
    EXPECT_TRUE(x->has_window("Config", TitleMatch::contains));
}

// Utilities > Setup, Keymaps > Keyboard: in the mapper's keyboard window Alt and a letter open
// its menu as in every other window (Alt+F, then Escape twice; Alt+F again and Exit closes the
// window), and the Alt still ticks the window's Alt box.
TEST_P(TerminalUserKeys, AltAndALetterOpenTheKeyboardMappersMenus) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-mapper-menus.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    x->key("u", true);
    x->key("s");
    ASSERT_NE(x->wait_for_window(") - Setup", 30s, TitleMatch::contains), 0u) << "no Setup window";
    ASSERT_TRUE(reach_dialog(") - Setup"));
    x->key("k", true);
    x->key("k");
    const std::string title = "Config US101.KQV";
    const unsigned long keyboard = x->wait_for_window(title, 30s, TitleMatch::contains);
    ASSERT_NE(keyboard, 0u) << "no keyboard window";
    ASSERT_TRUE(reach_config_keyboard(title));
    const ScreenRect at = x->area(keyboard);
    // The Alt box of the Shift State group, below the menu bar at the window's left.
    const ScreenRect alt_box{at.x + 20, at.y + 88, 14, 14};
    const kvt::testing::Screenshot unticked = kvt::testing::capture(*x, alt_box);

    x->key("f", true);
    // File's popup is up: Escape folds it to its title, a second leaves the bar.
    x->key("Escape");
    x->key("Escape");
    // Once the menu has gone, the box shows its tick.
    ASSERT_TRUE(x->wait_for_focus(keyboard, 10s));
    EXPECT_TRUE(shows_a_settled_change(alt_box, unticked.pixels))
        << "the Alt did not tick the Alt box";
    x->key("f", true);
    x->key("x");
    EXPECT_TRUE(x->wait_gone(title, 20s, TitleMatch::contains))
        << "Alt+F did not open the keyboard window's File menu (its Exit did not close it)";
}

// Utilities > Keyboard...: the Active keyboard window, which has no menu bar, holds the keys
// (under a manager it is the active window); Alt+F opens the File menu of the terminal it types
// into (R there opens Run Script), and the Alt still ticks its Alt box.
TEST_P(TerminalUserKeys, AltAndALetterInTheActiveKeyboardOpenTheTerminalsMenu) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-active-keyboard.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    x->key("u", true);
    x->key("k");
    const std::string title = "Active US101.KQV";
    const unsigned long keyboard = x->wait_for_window(title, 30s, TitleMatch::contains);
    ASSERT_NE(keyboard, 0u) << "no keyboard window";
    ASSERT_TRUE(reach_dialog(title));
    const ScreenRect at = x->area(keyboard);
    // The Alt box of the Shift State group, at the window's top left.
    const ScreenRect alt_box{at.x + 20, at.y + 68, 14, 14};
    const kvt::testing::Screenshot unticked = kvt::testing::capture(*x, alt_box);

    x->key("f", true);
    x->key("r");
    EXPECT_TRUE(reach_dialog("Run Script"))
        << "Alt+F in the keyboard window did not open the terminal's File menu";
    if (x->has_window("Run Script", TitleMatch::contains)) x->key("Escape");
    EXPECT_TRUE(x->wait_gone("Run Script", 10s, TitleMatch::contains));
    EXPECT_TRUE(shows_a_settled_change(alt_box, unticked.pixels))
        << "the Alt did not tick the Alt box";
}

// Utilities > Setup, Keymaps > Keyboard with the shipped maps copied into a directory listed
// after the user's own in KVT_CFG: a macro attached, File > Exit and Yes to the question. The
// changed map goes into the user's directory, C:\KVT\CONFIG, and the shipped copy stays as it
// was.
TEST_P(TerminalUserKeys, YesAtTheKeyboardMapsCloseSavesIntoTheUsersDirectory) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shipped("term-maps");
    const std::filesystem::path config =
        std::filesystem::path(TRMVUE32_PROGRAM).parent_path() / "config";
    std::filesystem::copy(config, shipped.path(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    std::string shipped_dos = "Z:" + shipped.path();
    for (char& c : shipped_dos)
        if (c == '/') c = '\\';
    std::ofstream(root.path() + "/c/WINDOWS/KVTPRO.INI")
        << "[Paths]\nKVT_CFG=C:\\KVT\\CONFIG;" << shipped_dos << "\n";
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-keymap-close.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    x->key("u", true);
    x->key("s");
    ASSERT_TRUE(reach_dialog(") - Setup"));
    x->key("k", true);
    x->key("k");
    const unsigned long keyboard =
        x->wait_for_window("Config US101.KQV", 30s, TitleMatch::contains);
    ASSERT_NE(keyboard, 0u) << "no keyboard window";
    const ScreenRect at = x->area(keyboard);
    // The Attach Macro... button, 150 x 29 at 444, 39 of the client area.
    x->click(at.x + client_x + 444 + 75, at.y + client_y + 39 + 14);
    ASSERT_TRUE(reach_dialog("Attach Macro"));
    x->type("xyz\r");
    ASSERT_TRUE(x->wait_gone("Attach Macro", 10s, TitleMatch::exact));
    // File > Exit.
    x->click(at.x + client_x + 14, at.y + menu_bar_y);
    x->key("x");
    ASSERT_TRUE(reach_dialog("Keyboard File"));
    x->key("Return");
    ASSERT_TRUE(x->wait_gone("Config US101.KQV", 30s, TitleMatch::contains))
        << "the keyboard window stays";

    const std::string saved = root.path() + "/c/KVT/CONFIG/US101.KQV";
    EXPECT_TRUE(kvt::testing::eventually([&] { return std::filesystem::exists(saved); }, 10s))
        << "the map was not saved into the user's directory";
    EXPECT_TRUE(kvt::testing::read_file(saved) !=
                kvt::testing::read_file((config / "US101.KQV").string()))
        << "the saved map does not hold the macro";
    for (const auto& file : std::filesystem::directory_iterator(config)) {
        if (!file.is_regular_file()) continue;
        const auto copy = std::filesystem::path(shipped.path()) / file.path().filename();
        EXPECT_TRUE(kvt::testing::read_file(copy.string()) ==
                    kvt::testing::read_file(file.path().string()))
            << "the shipped " << file.path().filename() << " was rewritten";
    }
}

// A script that traces and pauses ends by itself, and one that waits longer is cancelled by
// Esc; each time the terminal then takes the keys wherever the pointer is: a line typed with the
// pointer outside every window reaches the host.
TEST_P(TerminalUserKeys, AfterAScriptEndsTheTerminalHasTheKeysWhereverThePointerIs) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    std::filesystem::create_directories(root.path() + "/c");
    std::ofstream(root.path() + "/c/TRACED.SQV") << "TRACE ON\nPAUSE 1\n";
    std::ofstream(root.path() + "/c/WAITING.SQV") << "TRACE ON\nPAUSE 120\n";
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-after-script.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    struct Run {
        const char* script;
        bool cancelled;
    };
    for (const Run& run : {Run{"TRACED", false}, Run{"WAITING", true}, Run{"TRACED", false}}) {
        SCOPED_TRACE(run.script);
        ASSERT_TRUE(x->wait_for_focus(main_window, 10s)) << "the terminal never took the keys";
        x->key("f", true);
        x->key("r");
        ASSERT_TRUE(reach_dialog("Run Script"));
        x->type(std::string("C:\\") + run.script + ".SQV\r");
        const unsigned long script =
            x->wait_for_window("Script Cuevane", 30s, TitleMatch::contains);
        ASSERT_NE(script, 0u) << "the script processor did not start";
        if (run.cancelled) {
            ASSERT_TRUE(reach_dialog("Script Cuevane"));
            x->key("Escape");
        }
        ASSERT_TRUE(x->wait_gone("Script Cuevane", 30s, TitleMatch::contains))
            << "the script did not end";
        // Away from every window: the bottom right-hand corner of the screen.
        x->move_pointer(1020, 764);
        EXPECT_TRUE(x->wait_for_focus(main_window, 10s))
            << "the terminal did not get the keys back after the script";
        const std::string line = std::string("after-") + run.script + "\r";
        const std::size_t seen = host.recorded().size();
        x->type(line);
        EXPECT_TRUE(kvt::testing::eventually(
            [&] { return host.recorded().find(line, seen) != std::string::npos; }, 30s))
            << host.recorded();
    }
}

// An EBCDIC host (code set 037): its cursor placing, "Hello é" and its question for the cursor's
// position. Until the remote character set is chosen its bytes are mere characters; chosen in
// Setup > Emulation > Emulation... by its keys, the next sending places the text on row 5 and
// the terminal answers from after its seven characters, one cell for the é.
TEST_P(TerminalUserKeys, AnEbcdicHostReadsRightOnceItsCharacterSetIsChosenInSetup) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk"), shown("term-shown");
    const std::string first_output = shown.path() + "/first";
    std::ofstream(first_output, std::ios::binary) << "\x27\xBA\xF5\x5E\xF1\xC8"     // ESC [ 5 ; 1 H
                                                  << "\xC8\x85\x93\x93\x96\x40\x51" // Hello é
                                                  << "\x27\xBA\xF6\x95";            // ESC [ 6 n
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH, first_output);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-ebcdic-host.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    EXPECT_EQ(host.recorded().find("\x1b[5;8R"), std::string::npos)
        << "the EBCDIC bytes were read before a character set was chosen";

    x->key("u", true);
    x->key("s");
    ASSERT_TRUE(reach_dialog(") - Setup"));
    x->key("e", true);
    x->key("e");
    ASSERT_TRUE(reach_dialog("Emulation Setup"));
    // The remote character set's list by its label's key; from "No conversion" six down is
    // "EBCDIC 037 (US/Canada)".
    x->key("r", true);
    for (int i = 0; i < 6; ++i) x->key("Down");
    x->key("Return");
    ASSERT_TRUE(x->wait_gone("Emulation Setup", 10s)) << "the Emulation dialog stays";
    ASSERT_TRUE(reach_dialog(") - Setup"));
    x->key("Return");
    ASSERT_TRUE(x->wait_gone(") - Setup", 10s, TitleMatch::contains)) << "Setup stays";

    x->move_pointer(main->x + main->width / 2, main->y + main->height / 2);
    ASSERT_TRUE(x->wait_for_focus(main_window, 10s)) << "the terminal never took the keys back";
    const std::size_t seen = host.recorded().size();
    x->type("again\r");
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return host.recorded().find("\x1b[5;8R", seen) != std::string::npos; }, 30s))
        << "the host's question in EBCDIC was not answered from row 5, column 8: "
        << host.recorded().substr(seen);

    // Row 5 shows "Hello é": five letters, a blank, and an é unlike the e before it.
    const auto row = kvt::testing::capture(*x, screen_row(*main, 4, 8));
    auto cell = [&](int column) {
        return ScreenRect{column * cell_width, 0, cell_width, cell_height};
    };
    for (int column : {0, 1, 2, 3, 4, 6})
        EXPECT_LT(kvt::testing::share_of(row, cell(column), window_white), 1.0) << column;
    EXPECT_EQ(kvt::testing::share_of(row, cell(5), window_white), 1.0);
    auto pixels_of = [&](int column) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < cell_height; ++y)
            for (int x0 = 0; x0 < cell_width; ++x0)
                pixels.push_back(row.at(column * cell_width + x0, y));
        return pixels;
    };
    EXPECT_NE(pixels_of(6), pixels_of(1)) << "the é is drawn as a plain e";
}

// A fresh root names the serial and modem service beside telnet: Setup > Transports > Available
// Transports lists a second service, which Down selects (with telnet alone the list stays as
// it is).
TEST_P(TerminalUserKeys, AFreshRootOffersTheSerialServiceInSetupsTransports) {
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::ScreenOnFailure keep(*x, ::testing::TempDir() + "/term-transports.png");
    auto main = open_session(host, root, desktop);
    ASSERT_TRUE(main) << "the session did not open";
    x->key("u", true);
    x->key("s");
    ASSERT_TRUE(reach_dialog(") - Setup"));
    x->key("t", true);
    x->key("a");
    ASSERT_TRUE(reach_dialog("Select Service"));
    const unsigned long dialog = x->wait_for_window("Select Service", 5s, TitleMatch::contains);
    const ScreenRect list = x->area(dialog);
    const auto before = kvt::testing::capture(*x, list).pixels;
    x->key("Down");
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, list).pixels != before; }, 5s))
        << "Available Transports lists one service only";
    x->key("Escape");
    EXPECT_TRUE(x->wait_gone("Select Service", 10s, TitleMatch::contains));
    EXPECT_NE(kvt::testing::file_text(root.path() + "/c/WINDOWS/KVTPRO.INI")
                  .find("Service2=comprt Serial and modem"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TerminalUserKeys, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

} // namespace
