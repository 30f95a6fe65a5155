// The terminal as a user meets it: the built program started from a fresh root and desktop
// with the README's command line (/host and /port), on a private X server with and without a
// window manager, driven by real X input (XTest): Enter in the Open Session dialog, a line
// typed to the host, Utilities > Keyboard by clicks on the menu; File > Run Script by its keys,
// the script named in the Open dialog, its text reaching the host, and the script processor
// ending by itself once the terminal dies. Checked from outside: what the real telnet
// server's login received, which windows are up, and the pixels on screen.
#include "../../session/tests/telnet_host.h"

#include "testing/terminal_user_path.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/wait.h>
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
using kvt::testing::XWindowFound;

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

Offset centre(const XWindowFound& w) {
    return {w.x + w.width / 2, w.y + w.height / 2};
}

// Frame, caption, menu bar and client area as the layer draws them; nothing left black.
void expect_terminal_drawn(const kvt::testing::ScreenPixels& shown) {
    ASSERT_GT(shown.width, 200);
    ASSERT_GT(shown.height, 100);
    const std::uint32_t caption = shown.at(shown.width / 2, 10);
    EXPECT_TRUE(caption == active_caption || caption == inactive_caption) << std::hex << caption;
    // The menu bar reaches the right-hand frame, above the scroll bar too.
    EXPECT_EQ(shown.at(shown.width - 8, 30), menu_grey);
    EXPECT_EQ(shown.at(8, 33), menu_grey);
    // The client area is the screen's white background with a little text.
    EXPECT_GT(shown.share_of(window_white, 8, 50, shown.width - 30, shown.height - 10), 0.8);
    EXPECT_EQ(shown.black_blocks(16), 0);
}

class TerminalUserPath : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        ASSERT_TRUE(xvfb.start(&why)) << why;
        user = std::make_unique<kvt::testing::XUser>(xvfb.display_name());
        ASSERT_TRUE(user->connected());
        ASSERT_TRUE(user->has_xtest());
        if (GetParam()) {
            window_manager = kvt::testing::start_window_manager(xvfb.display_name());
            ASSERT_GT(window_manager, 0) << "openbox did not start";
        }
    }
    void TearDown() override {
        kvt::testing::stop_process(terminal);
        kvt::testing::stop_process(window_manager);
        user.reset();
        xvfb.stop();
    }

    kvt::testing::Xvfb xvfb;
    std::unique_ptr<kvt::testing::XUser> user;
    pid_t window_manager = -1;
    pid_t terminal = -1;
};

TEST_P(TerminalUserPath, OpensTheSessionTypesToTheHostAndOpensTheKeyboardWindow) {
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    terminal = kvt::testing::start_program(
        TRMVUE32_PROGRAM, {"/host", "127.0.0.1", "/port", std::to_string(host.port())},
        xvfb.display_name(), root.path(), desktop.path());
    ASSERT_GT(terminal, 0);

    // A fresh root has no default profile: the Open Session dialog comes first, the host
    // filled in, and Enter opens the session. Without a window manager keys go to the window
    // under the pointer, so the pointer goes there first.
    auto dialog = user->wait_for("Open Session", 30s);
    ASSERT_TRUE(dialog) << "no Open Session dialog";
    user->move_to(centre(*dialog).x, centre(*dialog).y);
    ASSERT_TRUE(user->wait_for_focus(*dialog, 10s))
        << "the Open Session dialog never took the keys";
    user->key("Return");
    auto main = user->wait_for("(01) - 127.0.0.1", 30s);
    ASSERT_TRUE(main) << "the session did not open";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (host.recorded().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms); // the login answers its first questions

    user->move_to(centre(*main).x, centre(*main).y);
    user->type("hello-host\r");
    while (host.recorded().find("hello-host\r") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline + 30s)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(host.recorded().find("hello-host\r"), std::string::npos) << host.recorded();
    expect_terminal_drawn(user->pixels(*main));

    // A click on the entry before the popup is up lands in the client area, harmlessly: then
    // the menu is opened again.
    std::optional<XWindowFound> keyboard;
    for (int attempt = 0; attempt < 5 && !keyboard && !user->find("Error!"); ++attempt) {
        user->click_at(main->x + utilities_menu.x, main->y + utilities_menu.y);
        user->click_at(main->x + keyboard_item.x, main->y + keyboard_item.y);
        keyboard = user->wait_for("Active", 2s);
    }
    EXPECT_FALSE(user->find("Error!")) << "the mapper's window was not created";
    ASSERT_TRUE(keyboard) << "no keyboard window";
    // Painted soon after it is mapped: polled, bounded.
    int black = -1;
    const auto painted_deadline = std::chrono::steady_clock::now() + 10s;
    while ((black = user->pixels(*keyboard).black_blocks(16)) != 0 &&
           std::chrono::steady_clock::now() < painted_deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(black, 0) << "the keyboard window left unpainted";
}

TEST_P(TerminalUserPath, RunScriptReachesTheHostAndTheScriptEndsWhenTheTerminalDies) {
    trmvue32_test::TelnetHost host(SCRIPTED_LOGIN_PATH);
    kvt::testing::FreshDirectory root("term-root"), desktop("term-desk");
    std::filesystem::create_directories(root.path() + "/c");
    std::ofstream(root.path() + "/c/USERPATH.SQV") << "DECLARE #r\n"
                                                      "PUTS SESSION \"from-script\\013\"\n"
                                                      "#r = WAITFOR \"never sent\" 120\n";
    terminal = kvt::testing::start_program(
        TRMVUE32_PROGRAM, {"/host", "127.0.0.1", "/port", std::to_string(host.port())},
        xvfb.display_name(), root.path(), desktop.path());
    ASSERT_GT(terminal, 0);
    auto dialog = user->wait_for("Open Session", 30s);
    ASSERT_TRUE(dialog) << "no Open Session dialog";
    user->move_to(centre(*dialog).x, centre(*dialog).y);
    ASSERT_TRUE(user->wait_for_focus(*dialog, 10s))
        << "the Open Session dialog never took the keys";
    user->key("Return");
    auto main = user->wait_for("(01) - 127.0.0.1", 30s);
    ASSERT_TRUE(main) << "the session did not open";

    // File > Run Script with the menu's keys, the script's path typed into the Open dialog.
    // A click in the client area first: with a window manager it gives the window the focus.
    // Keys sent while the focus was still moving are tried again, a stray menu closed first.
    std::optional<XWindowFound> open;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        user->click_at(centre(*main).x, centre(*main).y);
        user->key("Escape");
        user->chord("Alt_L", "f");
        user->key("r");
        open = user->wait_for("Run Script", 5s);
    }
    ASSERT_TRUE(open) << "no Run Script dialog";
    user->move_to(centre(*open).x, centre(*open).y);
    ASSERT_TRUE(user->wait_for_focus(*open, 10s)) << "the Run Script dialog never took the keys";
    user->type("C:\\USERPATH.SQV\r");
    ASSERT_TRUE(user->wait_for("Script Cuevane", 30s)) << "the script processor did not start";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (host.recorded().find("from-script\r") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(host.recorded().find("from-script\r"), std::string::npos) << host.recorded();

    // The terminal dies under the waiting script: the script processor ends by itself.
    ::kill(terminal, SIGKILL);
    ::waitpid(terminal, nullptr, 0);
    terminal = -1;
    EXPECT_TRUE(user->wait_gone("Script Cuevane", 30s)) << "the script processor hangs on";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TerminalUserPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

} // namespace
