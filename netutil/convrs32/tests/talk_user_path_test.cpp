// Talk as a user meets it: the built program started from a fresh root and desktop with the
// README's command line (`convrs32 alice`, its own daemon on a port of the settings as the
// README says for a user without privilege) on a private X server, with and without a window
// manager, driven by real X input: the user types the host and the peer's name, calls, types a
// line and hangs up. The peer is a second copy of the program in the test's own process (its
// daemon on port 517 in a network namespace of the test's own), which accepts the call and
// answers; what it received is read from its panes, and what the user received from the
// user's window as the user copies it (Edit > Copy Response, Ctrl+Ins) and from its pixels.
#include "net_namespace.h"
#include "program_runner.h"
#include "udp_peer.h"
#include "walk_support.h"

#include "convrs32_ids.h"
#include "talk_program.h"
#include "testing/dialog_answer.h"
#include "testing/program_runs.h"
#include "testing/testing.h"
#include "testing/window_manager.h"
#include "testing/x_input.h"
#include "testing/xvfb.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;

std::string pane_text(HWND pane) {
    std::string text(size_t(GetWindowTextLengthA(pane)), '\0');
    GetWindowTextA(pane, text.data(), int(text.size() + 1));
    return text;
}

// Serves the peer's messages until the condition holds or the bound passes.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (talk::translate_talk_message(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The insides of the panes: between the rows of their black borders, each a line across most
// of the window.
std::vector<ScreenRect> pane_interiors(const kvt::testing::Screenshot& shot) {
    std::vector<int> borders;
    for (int y = 0; y < shot.height; ++y) {
        int black = 0;
        for (int x = 0; x < shot.width; ++x) black += shot.at(x, y) == 0;
        if (black > shot.width * 8 / 10 && (borders.empty() || borders.back() != y - 1))
            borders.push_back(y);
    }
    std::vector<ScreenRect> panes;
    for (size_t i = 0; i + 1 < borders.size(); i += 2)
        panes.push_back({12, borders[i] + 2, shot.width - 24, borders[i + 1] - borders[i] - 4});
    return panes;
}

bool peer_was_told(const std::string& text) {
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message == text) return true;
    return false;
}

class TalkUserPath : public ::testing::TestWithParam<bool> {
  protected:
    void TearDown() override {
        kvt::testing::stop_process(user_program);
        if (peer_started) {
            if (talk::program().window) DestroyWindow(talk::program().window);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
            talk::finish_program();
        }
    }
    pid_t user_program = -1;
    bool peer_started = false;
};

TEST_P(TalkUserPath, ACallAnsweredByAPeerCarriesTypedLinesBothWays) {
    const bool with_window_manager = GetParam();
    ASSERT_FALSE(kvt::testing::Xvfb::program().empty()) << "Xvfb is missing";
    const std::string why_not = netutil_test::enter_private_network();
    if (!why_not.empty()) GTEST_SKIP() << why_not;
    // The server only: the peer's windows stay headless in this process.
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start(&why)) << why;
    kvt::testing::WindowManager openbox;
    if (with_window_manager) {
        ASSERT_TRUE(openbox.start(xvfb.display_name(), &why)) << why;
        ASSERT_TRUE(kvt::testing::manager_frames_new_windows(xvfb.display_name(), 20s));
    }
    kvt::testing::XInput x(xvfb.display_name());
    ASSERT_TRUE(x.connected());
    netutil_test::ScreenOnFailure keep(x, netutil_test::binary_directory() + "/talk_user_path_" +
                                              (with_window_manager ? "wm" : "bare") + ".ppm");

    // The peer, bob, with the talk daemon on 517; it accepts the call when it rings.
    kvt::testing::clear_dialog_answers();
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Talk]\nDaemonPort=517\n");
    std::string announced;
    kvt::testing::answer_dialog("DLG_ANNOUNCE", [&](kvt::testing::DialogAnswer& dialog) {
        announced = dialog.text(IDC_ANNOUNCE_TEXT);
        dialog.press(IDC_ACCEPT);
    });
    kvt::testing::answer_with_button("Your party hung up.", IDOK);
    ASSERT_TRUE(talk::start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
    peer_started = true;
    talk::Program& peer = talk::program();

    // The user, alice: a fresh root whose only setting is the daemon's port.
    kvt::testing::FreshDirectory root("talk-root"), desktop("talk-desk");
    std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    std::ofstream(root.path() + "/c/WINDOWS/KVTPRO.INI")
        << "[Talk]\nDaemonPort=" << talk_test::free_udp_port() << "\n";
    user_program =
        kvt::testing::start_program(netutil_test::binary_directory() + "/convrs32", {"alice"},
                                    xvfb.display_name(), root.path(), desktop.path());
    ASSERT_GT(user_program, 0);
    unsigned long window = 0;
    ASSERT_TRUE(pump_until([&] { return (window = x.wait_for_window("Talk", 0ms)) != 0; }, 20s))
        << "the talk window did not open";
    const ScreenRect area = x.area(window);
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    if (with_window_manager) {
        ASSERT_TRUE(x.wait_for_focus(window, 10s)) << "the window did not get the keyboard";
    }

    // The host field has the focus; Tab goes on to the user's field; Enter calls.
    x.type("127.0.0.1", &area);
    x.key("Tab");
    x.type("bob", &area);
    x.key("Return");
    ASSERT_TRUE(
        pump_until([] { return talk::shared_state().state == talk::TalkState::Talking; }, 30s))
        << "the peer did not get the call";
    EXPECT_EQ(announced.rfind("Conversation requested by alice at ", 0), 0u) << announced;

    // Once connected the typing goes to the conversation.
    ASSERT_TRUE(pump_until([&] { return x.wait_for_focus(window, 0ms); }, 10s));
    x.type("hello bob", &area);
    x.key("Return");
    EXPECT_TRUE(pump_until([&] { return pane_text(peer.response) == "hello bob\r\n"; }, 15s))
        << "the peer received: " << pane_text(peer.response);

    // The peer's answer reaches the user's response pane: copied from it, as the user does.
    for (char c : std::string("hi alice"))
        SendMessageA(peer.input, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    std::string copied;
    EXPECT_TRUE(pump_until(
        [&] {
            x.key("Insert", false, true);
            copied = netutil_test::clipboard_text(xvfb.display_name(), 2s).value_or("");
            return copied == "hi alice";
        },
        20s))
        << "the user's response pane holds: " << copied;

    // Both panes show their text inside their black borders, below the control bar.
    kvt::testing::Screenshot shot = kvt::testing::capture(x, area);
    EXPECT_EQ(netutil_test::faults_of_window(shot, {0, 44, area.width, 70}),
              std::vector<std::string>{});
    const std::vector<ScreenRect> panes = pane_interiors(shot);
    ASSERT_EQ(panes.size(), 2u) << "the two panes are not drawn";
    for (const ScreenRect& pane : panes)
        EXPECT_TRUE(netutil_test::shows_text(shot, pane))
            << "a pane's line is not drawn at y " << pane.y;

    // Alt+A hangs up: the peer is told and goes idle.
    x.key("a", true);
    EXPECT_TRUE(
        pump_until([] { return talk::shared_state().state == talk::TalkState::Idle; }, 20s));
    EXPECT_TRUE(peer_was_told("Your party hung up."));
}

INSTANTIATE_TEST_SUITE_P(Desktop, TalkUserPath, ::testing::Bool(), [](const auto& info) {
    return info.param ? "WithWindowManager" : "WithoutWindowManager";
});

} // namespace
