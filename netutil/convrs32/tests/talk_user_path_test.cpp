// Talk as a user meets it: the built program started from a fresh root and desktop with the
// README's command line (`convrs32 alice`, its own daemon on a port of the settings as the
// README says for a user without privilege) on a private X server, with and without a window
// manager, driven by real X input: the user types the host and the peer's name, calls, types a
// line and hangs up. The peer is a second copy of the program in the test's own process (its
// daemon on port 517 in a network namespace of the test's own), which accepts the call and
// answers; what it received is read from its panes, and what the user received from the
// user's window as the user copies it (Edit > Copy Response, Ctrl+Ins) and from its pixels.
// Typing goes out in the character set chosen in Options > Character Set.
#include "net_namespace.h"
#include "network_walk.h"
#include "program_runner.h"
#include "udp_peer.h"
#include "walk_support.h"

#include "convrs32_ids.h"
#include "talk_program.h"
#include "testing/desktop_walk.h"
#include "testing/dialog_answer.h"
#include "testing/program_runs.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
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

// The rows of the panes' black borders (top and bottom of each), each a line across most of
// the window.
std::vector<int> pane_borders(const kvt::testing::Screenshot& shot) {
    std::vector<int> borders;
    for (int y = 0; y < shot.height; ++y) {
        int black = 0;
        for (int x = 0; x < shot.width; ++x) black += shot.at(x, y) == 0;
        if (black > shot.width * 8 / 10 && (borders.empty() || borders.back() != y - 1))
            borders.push_back(y);
    }
    return borders;
}

// The insides of the two panes.
std::vector<ScreenRect> pane_interiors(const kvt::testing::Screenshot& shot) {
    const std::vector<int> borders = pane_borders(shot);
    std::vector<ScreenRect> panes;
    for (size_t i = 0; i + 1 < borders.size(); i += 2)
        panes.push_back({12, borders[i] + 2, shot.width - 24, borders[i + 1] - borders[i] - 4});
    return panes;
}

// Whether the window shows a conversation: the label between the panes ("Response from")
// is drawn only while one runs.
bool shows_conversation(const kvt::testing::Screenshot& shot) {
    const std::vector<int> borders = pane_borders(shot);
    return borders.size() >= 4 &&
           netutil_test::shows_text(
               shot, {12, borders[1] + 2, shot.width - 24, borders[2] - borders[1] - 4});
}

bool peer_was_told(const std::string& text) {
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message == text) return true;
    return false;
}

// The screen of a failed case goes to talk_user_path_<case>_wm.ppm or _bare.ppm.
std::string screen_of_this_case() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return "talk_user_path_" + name.substr(0, name.find('/'));
}

class TalkUserPath : public netutil_test::NetworkWalk {
  protected:
    TalkUserPath() : NetworkWalk(screen_of_this_case()) {}
    // The server only: the peer's windows stay headless in this process.
    void SetUp() override {
        NetworkWalk::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) x = &display.input();
    }
    void TearDown() override {
        NetworkWalk::TearDown(); // the screen as the test left it
        kvt::testing::stop_process(user_program);
        // A calling peer left by a failed step is ended (wait_child kills it on its bound).
        if (calling_peer > 0) kvt::testing::wait_child(calling_peer, 1s);
        if (peer_started) {
            if (talk::program().window) DestroyWindow(talk::program().window);
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            }
            talk::finish_program();
        }
    }

    // The peer, bob, in this process, its daemon on the port given; it accepts a call that
    // rings, and is told when its party hangs up.
    void start_peer(int daemon_port) {
        kvt::testing::clear_dialog_answers();
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Talk]\nDaemonPort=" + std::to_string(daemon_port) + "\n");
        kvt::testing::answer_dialog("DLG_ANNOUNCE", [this](kvt::testing::DialogAnswer& dialog) {
            announced = dialog.text(IDC_ANNOUNCE_TEXT);
            dialog.press(IDC_ACCEPT);
        });
        kvt::testing::answer_with_button("Your party hung up.", IDOK);
        ASSERT_TRUE(talk::start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
        peer_started = true;
    }
    // The user, alice, started as the README says from a fresh root holding `settings`; the
    // pointer rests on the window, which has the keyboard. With `hosts`, alice's host has a
    // name and an /etc/hosts of its own (it stays in the walk's network, where the display's
    // socket is: a display in another network is reached only through the socket's file, which
    // another test's display may have taken).
    void start_user(const std::string& settings, const std::string& hosts = "",
                    const std::vector<std::string>& arguments = {"alice"}) {
        std::filesystem::create_directories(root.path() + "/c/WINDOWS");
        if (!settings.empty()) std::ofstream(root.path() + "/c/WINDOWS/KVTPRO.INI") << settings;
        const std::string talk = netutil_test::binary_directory() + "/convrs32";
        if (hosts.empty()) {
            user_program = kvt::testing::start_program(talk, arguments, display.display_name(),
                                                       root.path(), desktop.path());
        } else {
            const std::string hosts_file = root.path() + "/hosts";
            std::ofstream(hosts_file) << hosts;
            // unshare makes the mounts private; the shell becomes the program (one pid).
            user_program = kvt::testing::start_program(
                "/usr/bin/unshare",
                {"--uts", "--mount", "--", "/bin/sh", "-c",
                 "hostname hosta && mount --bind '" + hosts_file + "' /etc/hosts && exec '" + talk +
                     "' alice 2>'" + root.path() + "/errors'"},
                display.display_name(), root.path(), desktop.path());
        }
        ASSERT_GT(user_program, 0);
        if (!pump_until([&] { return (window = x->wait_for_window("Talk", 0ms)) != 0; }, 20s)) {
            int status = 0;
            const bool ended = ::waitpid(user_program, &status, WNOHANG) > 0;
            if (ended) user_program = -1;
            FAIL() << "the talk window did not open; the program "
                   << (ended ? "ended with status " + std::to_string(status) : "still runs")
                   << "; it wrote: " << kvt::testing::file_text(root.path() + "/errors");
        }
        area = x->area(window);
        x->move_pointer(area.x + area.width / 2, area.y + area.height / 2);
        if (with_window_manager()) {
            ASSERT_TRUE(x->wait_for_focus(window, 10s)) << "the window did not get the keyboard";
        }
    }
    bool talking() const { return talk::shared_state().state == talk::TalkState::Talking; }
    // What the user's response pane holds, copied as the user does (Ctrl+Ins).
    bool user_received(const std::string& text, std::string& copied) {
        return pump_until(
            [&] {
                x->key("Insert", false, true);
                copied = kvt::testing::clipboard_text(display.display_name(), 2s);
                return copied == text;
            },
            20s);
    }
    // Both panes show their text inside their black borders, below the control bar.
    void expect_conversation_drawn() {
        const kvt::testing::Screenshot shot = kvt::testing::capture(*x, area);
        EXPECT_EQ(netutil_test::faults_of_window(shot, {0, 44, area.width, 70}),
                  std::vector<std::string>{});
        const std::vector<ScreenRect> panes = pane_interiors(shot);
        ASSERT_EQ(panes.size(), 2u) << "the two panes are not drawn";
        for (const ScreenRect& pane : panes)
            EXPECT_TRUE(netutil_test::shows_text(shot, pane))
                << "a pane's line is not drawn at y " << pane.y;
    }
    void take_call_from_peer();
    void peer_types(const std::string& text) {
        for (char c : text)
            SendMessageA(talk::program().input, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    }

    kvt::testing::XInput* x = nullptr;
    kvt::testing::FreshDirectory root{"talk-root"}, desktop{"talk-desk"};
    pid_t user_program = -1;
    pid_t calling_peer = -1;
    bool peer_started = false;
    std::string announced;
    unsigned long window = 0;
    ScreenRect area;
};

TEST_P(TalkUserPath, ACallAnsweredByAPeerCarriesTypedLinesBothWays) {
    // The peer's daemon has the talk port; the user's daemon a port of its settings, as the
    // README has it for a user without privilege.
    ASSERT_NO_FATAL_FAILURE(start_peer(517));
    ASSERT_NO_FATAL_FAILURE(
        start_user("[Talk]\nDaemonPort=" + std::to_string(talk_test::free_udp_port()) + "\n"));
    talk::Program& peer = talk::program();

    // The host field has the focus; Tab goes on to the user's field; Enter calls.
    x->type("127.0.0.1", &area);
    x->key("Tab");
    x->type("bob", &area);
    x->key("Return");
    ASSERT_TRUE(pump_until([&] { return talking(); }, 30s)) << "the peer did not get the call";
    EXPECT_EQ(announced.rfind("Conversation requested by alice at ", 0), 0u) << announced;

    // Once connected the typing goes to the conversation.
    ASSERT_TRUE(
        pump_until([&] { return shows_conversation(kvt::testing::capture(*x, area)); }, 10s))
        << "the user's window does not show the conversation";
    ASSERT_TRUE(pump_until([&] { return x->wait_for_focus(window, 0ms); }, 10s));
    x->type("hello bob", &area);
    x->key("Return");
    EXPECT_TRUE(pump_until([&] { return pane_text(peer.response) == "hello bob\r\n"; }, 15s))
        << "the peer received: " << pane_text(peer.response);

    // The peer's answer reaches the user's response pane.
    peer_types("hi alice");
    std::string copied;
    EXPECT_TRUE(user_received("hi alice", copied)) << "the user's response pane holds: " << copied;

    expect_conversation_drawn();

    // Alt+A hangs up: the peer is told and goes idle.
    x->key("a", true);
    EXPECT_TRUE(
        pump_until([] { return talk::shared_state().state == talk::TalkState::Idle; }, 20s));
    EXPECT_TRUE(peer_was_told("Your party hung up."));

    // Its About box names the program.
    EXPECT_EQ(netutil_test::about_box_fault(*x, "About Talk", with_window_manager()), "");
}

// The user names the peer's code set in Options > Character Set by its keys (EBCDIC 037, the
// sixth): what the user types goes out in it, as the peer, whose side converts nothing, shows,
// and the peer's EBCDIC text reads right in the user's response pane, accents included, as the
// user copies it.
TEST_P(TalkUserPath, AnEbcdicPeerIsReadInTheCharacterSetChosen) {
    ASSERT_NO_FATAL_FAILURE(start_peer(517));
    ASSERT_NO_FATAL_FAILURE(
        start_user("[Talk]\nDaemonPort=" + std::to_string(talk_test::free_udp_port()) + "\n"));
    talk::Program& peer = talk::program();
    // The top of the conversation panes, which the Character Set popup covers while it is open,
    // read once both panes are drawn (nothing else is drawn there until a call).
    std::vector<int> borders, last_borders;
    ASSERT_TRUE(pump_until(
        [&] {
            borders = pane_borders(kvt::testing::capture(*x, area));
            const bool settled = borders.size() >= 4 && borders == last_borders;
            last_borders = borders;
            return settled;
        },
        10s))
        << "the panes are not drawn";
    const ScreenRect panes_top{area.x + 150, area.y + borders[0] - 5, 150, 30};
    auto closed = kvt::testing::capture(*x, panes_top).pixels;
    ASSERT_TRUE(pump_until(
        [&] {
            auto now = kvt::testing::capture(*x, panes_top).pixels;
            const bool settled = now == closed;
            closed = std::move(now);
            return settled;
        },
        10s));
    // The menu's keys are sent once the window holds the keyboard (a manager activates it late
    // on a loaded machine).
    ASSERT_TRUE(pump_until([&] { return x->wait_for_focus(window, 0ms); }, 10s));
    x->key("p", true);
    x->key("c");
    ASSERT_TRUE(
        pump_until([&] { return kvt::testing::capture(*x, panes_top).pixels != closed; }, 10s))
        << "Alt+P, C did not open the Character Set menu";
    for (int i = 0; i < 5; ++i) x->key("Down");
    x->key("Return");
    // Waited for, not required: a menu left open would take the typing after it, which the
    // checks after see.
    pump_until([&] { return kvt::testing::capture(*x, panes_top).pixels == closed; }, 10s);

    ASSERT_TRUE(pump_until([&] { return x->wait_for_focus(window, 0ms); }, 10s));
    x->type("127.0.0.1", &area);
    x->key("Tab");
    x->type("bob", &area);
    x->key("Return");
    ASSERT_TRUE(pump_until([&] { return talking(); }, 30s)) << "the peer did not get the call";
    ASSERT_TRUE(
        pump_until([&] { return shows_conversation(kvt::testing::capture(*x, area)); }, 10s));
    ASSERT_TRUE(pump_until([&] { return x->wait_for_focus(window, 0ms); }, 10s));
    x->type("hello bob", &area);
    const std::string ebcdic = "\x88\x85\x93\x93\x96\x40\x82\x96\x82";
    EXPECT_TRUE(pump_until([&] { return pane_text(peer.response) == ebcdic; }, 15s))
        << "the peer received: " << ::testing::PrintToString(pane_text(peer.response));

    // "ça va, élève" in EBCDIC 037.
    peer_types("\x48\x81\x40\xA5\x81\x6B\x40\x51\x93\x54\xA5\x85");
    std::string copied;
    EXPECT_TRUE(user_received("ça va, élève", copied))
        << "the user's response pane holds: " << ::testing::PrintToString(copied);
    x->key("a", true);
    EXPECT_TRUE(
        pump_until([] { return talk::shared_state().state == talk::TalkState::Idle; }, 20s));
}

// Two hosts on a veth pair whose names map to loopback addresses (bob's beside localhost,
// alice's on 127.0.1.1 as Debian has it): alice calls bob at his host's name, bob's side names
// alice's host, and the call carries a line.
TEST_P(TalkUserPath, ACallAcrossTwoHostsWhoseNamesAreLoopbackAddresses) {
    ASSERT_NO_FATAL_FAILURE(
        start_user("", "127.0.0.1 localhost\n127.0.1.1 hosta\n10.77.0.2 hostb\n"));
    // This process, with the peer, becomes bob's host, joined to alice's by the pair.
    const std::string why =
        netutil_test::become_host("hostb", "127.0.0.1 localhost hostb\n10.77.0.1 hosta\n");
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(netutil_test::join_by_veth(user_program, "10.77.0.2", "10.77.0.1"), "");
    ASSERT_NO_FATAL_FAILURE(start_peer(517));
    talk::Program& peer = talk::program();

    x->type("hostb", &area);
    x->key("Tab");
    x->type("bob", &area);
    x->key("Return");
    ASSERT_TRUE(pump_until([&] { return talking(); }, 30s)) << "the peer did not get the call";
    EXPECT_EQ(announced, "Conversation requested by alice at hosta.");
    ASSERT_TRUE(
        pump_until([&] { return shows_conversation(kvt::testing::capture(*x, area)); }, 10s))
        << "the user's window does not show the conversation";
    ASSERT_TRUE(pump_until([&] { return x->wait_for_focus(window, 0ms); }, 10s));
    x->type("across", &area);
    EXPECT_TRUE(pump_until([&] { return pane_text(peer.response) == "across"; }, 15s))
        << "the peer received: " << pane_text(peer.response);
    x->key("a", true);
    EXPECT_TRUE(
        pump_until([] { return talk::shared_state().state == talk::TalkState::Idle; }, 20s));
}

// Two users of one display, each with a root and a desktop of their own (so neither program
// knows of the other), both on fresh roots: the second window does not open on top of the
// first.
TEST_P(TalkUserPath, TwoProgramsOnOneDisplayOpenApart) {
    ASSERT_NO_FATAL_FAILURE(start_user(""));
    const ScreenRect first = area;
    kvt::testing::FreshDirectory carol_root{"talk-root2"}, carol_desktop{"talk-desk2"};
    std::filesystem::create_directories(carol_root.path() + "/c/WINDOWS");
    std::ofstream(carol_root.path() + "/c/WINDOWS/KVTPRO.INI")
        << "[Talk]\nDaemonPort=" << talk_test::free_udp_port() << "\n";
    const pid_t carol = kvt::testing::start_program(netutil_test::binary_directory() + "/convrs32",
                                                    {"carol"}, display.display_name(),
                                                    carol_root.path(), carol_desktop.path());
    ASSERT_GT(carol, 0);
    std::vector<unsigned long> shown;
    const bool both = eventually(
        [&] { return (shown = netutil_test::shown_windows(*x, "Talk")).size() == 2; }, 20s);
    std::vector<ScreenRect> places;
    for (unsigned long w : shown) places.push_back(x->area(w));
    kvt::testing::stop_process(carol);
    ASSERT_TRUE(both) << "the second window did not open";
    EXPECT_FALSE(places[0].x == places[1].x && places[0].y == places[1].y)
        << "both windows stand at " << first.x << "," << first.y;
}

// The peer that calls alice: in a process of its own, since a call runs its own message loop
// until it connects. It answers the user's first line and hangs up after the second; its exit
// code tells which step failed.
KVT_CHILD_MAIN(calling_peer) {
    if (!talk::start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL)) return 10;
    talk::Program& p = talk::program();
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_HOST, "127.0.0.1");
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_USER, "alice");
    SendMessageA(p.control_bar, WM_COMMAND, IDC_CALL, 0);
    int failed = 0;
    if (!pump_until([] { return talk::shared_state().state == talk::TalkState::Talking; }, 60s))
        failed = 11;
    else if (!pump_until([&] { return pane_text(p.response) == "yes?"; }, 30s))
        failed = 12;
    for (char c : std::string(failed ? "" : "it is bob"))
        SendMessageA(p.input, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
    if (!failed && !pump_until([&] { return pane_text(p.response) == "yes? ok"; }, 30s))
        failed = 13;
    PostMessageA(p.window, talk::TKM_HANGUP, 0, 0);
    if (!pump_until([] { return talk::shared_state().state == talk::TalkState::Idle; }, 5s) &&
        !failed)
        failed = 14;
    DestroyWindow(p.window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    talk::finish_program();
    return failed;
}

// The peer (bob, in a process of its own) calls alice; the call rings on the user's screen and
// Enter on the announcement accepts it; the conversation runs; when the peer hangs up the user
// is told and Enter closes the message.
void TalkUserPath::take_call_from_peer() {
    kvt::testing::write_root_file(
        "c/WINDOWS/KVTPRO.INI",
        "[Talk]\nDaemonPort=" + std::to_string(talk_test::free_udp_port()) + "\n");
    setenv("KVT_DISPLAY", "headless", 1);
    calling_peer = kvt::testing::spawn_child("calling_peer");
    unsigned long announcement = 0;
    ASSERT_TRUE(
        eventually([&] { return (announcement = x->wait_for_window("Talk Request", 0ms)); }, 30s))
        << "the call did not ring";
    const ScreenRect box = x->area(announcement);
    x->move_pointer(box.x + box.width / 2, box.y + box.height / 2);
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(announcement, 10s));
    }
    x->key("Return");

    x->move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    ASSERT_TRUE(eventually([&] { return !x->has_window("Talk Request"); }, 10s));
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(window, 10s));
    }
    ASSERT_TRUE(eventually([&] { return shows_conversation(kvt::testing::capture(*x, area)); }))
        << "the user's window does not show the conversation";
    x->type("yes?", &area);
    std::string copied;
    EXPECT_TRUE(user_received("it is bob", copied)) << "the user's response pane holds: " << copied;
    expect_conversation_drawn();
    x->type(" ok", &area);

    // The peer hangs up: the user is told in a box of the program's own caption.
    std::vector<unsigned long> shown;
    ASSERT_TRUE(eventually(
        [&] { return (shown = netutil_test::shown_windows(*x, "Talk")).size() == 2; }, 30s))
        << "the user was not told of the hang-up";
    EXPECT_EQ(kvt::testing::wait_child(calling_peer, 10s), 0) << "the peer's step that failed";
    calling_peer = -1;
    const unsigned long told = shown[0] == window ? shown[1] : shown[0];
    const ScreenRect told_area = x->area(told);
    x->move_pointer(told_area.x + told_area.width / 2, told_area.y + told_area.height / 2);
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(told, 10s));
    }
    x->key("Return");
    EXPECT_TRUE(eventually([&] { return netutil_test::shown_windows(*x, "Talk").size() == 1; }))
        << "the message did not close";
}

// A call from the peer rings on the user's screen: Enter on the announcement accepts it, the
// conversation runs, and when the peer hangs up the user is told and Enter closes the message.
// The user's root is fresh, without settings: its daemon has the talk port (which the test's
// network namespace grants).
TEST_P(TalkUserPath, ACallFromThePeerIsAcceptedFromItsAnnouncement) {
    ASSERT_NO_FATAL_FAILURE(start_user(""));
    ASSERT_NO_FATAL_FAILURE(take_call_from_peer());

    // Alt+F4 ends the program; the fresh root now keeps the user's name and the window's place.
    x->move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(window, 10s));
    }
    x->key("F4", true);
    int status = -1;
    ASSERT_TRUE(eventually([&] { return ::waitpid(user_program, &status, WNOHANG) > 0; }, 20s))
        << "the program did not end";
    user_program = -1;
    const std::string settings = kvt::testing::file_text(root.path() + "/c/WINDOWS/KVTPRO.INI");
    EXPECT_NE(settings.find("UserName=alice"), std::string::npos) << settings;
    EXPECT_NE(settings.find("Left="), std::string::npos) << settings;
}

// Started without a name (no argument, no setting, no NAME), the user types it into Local
// User: a call for that name rings at once, before any call of the user's own was made under it.
TEST_P(TalkUserPath, ANameTypedIntoLocalUserIsReachable) {
    unsetenv("NAME");
    ASSERT_NO_FATAL_FAILURE(start_user("", "", {}));
    // Remote Host has the keyboard; Local User is two fields on.
    x->key("Tab");
    x->key("Tab");
    x->type("alice", &area);
    ASSERT_NO_FATAL_FAILURE(take_call_from_peer());
}

INSTANTIATE_TEST_SUITE_P(Desktop, TalkUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
