// The talk program end to end: two instances, each with its own root (so its own settings and
// daemon port) and desktop, in a private network where one daemon has port 517. The caller
// runs in a child process; the callee is the test's own process, where its panes are read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "net_namespace.h"
#include "program_runner.h"
#include "udp_peer.h"

#include "convrs32_ids.h"
#include "talk_program.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"
// Last: its Winsock names are macros.
#include "win/winsock.h"

using namespace talk;
using namespace std::chrono_literals;

namespace {

std::string pane_text(HWND pane) {
    std::string text(size_t(GetWindowTextLengthA(pane)), '\0');
    GetWindowTextA(pane, text.data(), int(text.size() + 1));
    return text;
}

// Pumps messages until the condition holds or the limit passes.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (translate_talk_message(msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

void type(HWND pane, const std::string& keys) {
    for (char c : keys) {
        SendMessageA(pane, WM_CHAR, WPARAM(uint8_t(c)), 1);
        kvt::testing::pump_messages();
    }
}

void end_program() {
    if (program().window) DestroyWindow(program().window);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    finish_program();
}

// The calling instance: alice calls bob on the host given, types, waits for bob's reply, then
// hangs up. Its exit code tells which step failed.
KVT_CHILD_MAIN(talk_caller) {
    if (!start_program(GetModuleHandleA(nullptr), "alice", SW_SHOWNORMAL)) return 10;
    Program& p = program();
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_HOST, args.at(0).c_str());
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_USER, "bob");
    if (!IsWindowEnabled(GetDlgItem(p.control_bar, IDC_CALL))) return 11;
    SendMessageA(p.control_bar, WM_COMMAND, IDC_CALL, 0);
    if (!pump_until([] { return shared_state().state == TalkState::Talking; }, 30s)) return 12;
    // Enter goes as a line feed; backspace is this side's erase character.
    type(p.input, "hello\rwz\bx");
    if (!pump_until([&] { return pane_text(p.response) == args.at(1); }, 15s)) return 13;
    PostMessageA(p.window, TKM_HANGUP, 0, 0);
    if (!pump_until([] { return shared_state().state == TalkState::Idle; }, 5s)) return 14;
    if (shared_state().conversation != INVALID_SOCKET) return 15;
    end_program();
    return 0;
}

// Alice's host across a veth pair from bob's, its own name on a loopback address as Debian maps
// it; args: the hosts file, then the talk_caller's.
KVT_CHILD_MAIN(caller_on_its_own_host) {
    if (const std::string why = netutil_test::become_host("hosta", args.at(0)); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 20;
    }
    if (!netutil_test::wait_for_veth()) return 21;
    return kvt_child_talk_caller({args.begin() + 1, args.end()});
}

// The peer's three edit characters as a peer on another system would set them.
class TalkPanes : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::clear_dialog_answers();
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Talk]\nDaemonPort=" + std::to_string(daemon_port) + "\n");
        ASSERT_TRUE(start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
    }
    void TearDown() override { end_program(); }
    const uint16_t daemon_port = talk_test::free_udp_port();
};

// An invitation rings: the announcement names the caller; when the caller withdraws it, the
// announcement closes by itself and the window is idle again with the caller's names kept.
TEST_F(TalkPanes, WithdrawnInvitationClosesTheAnnouncement) {
    ControlMessage ring;
    ring.type = uint8_t(MessageType::Announce);
    ring.l_name = "alice";
    ring.r_name = "bob";
    ring.id_num = 0xFFFFFFFF;
    ring.pid = 42;
    ring.ctl_addr = {htons(5000), uint32_t(htonl(INADDR_LOOPBACK))};
    ControlMessage withdraw = ring;
    withdraw.type = uint8_t(MessageType::Delete);
    talk_test::UdpPeer caller;
    std::string announced;
    bool ringing = false;
    kvt::testing::answer_dialog("DLG_ANNOUNCE", [&](kvt::testing::DialogAnswer& dialog) {
        announced = dialog.text(IDC_ANNOUNCE_TEXT);
        ringing = shared_state().state == TalkState::Ringing &&
                  !IsWindowEnabled(GetDlgItem(program().control_bar, IDC_REMOTE_HOST));
        const auto bytes = encode(withdraw);
        caller.send_to(daemon_port, bytes.data(), bytes.size());
    });
    const auto bytes = encode(ring);
    caller.send_to(daemon_port, bytes.data(), bytes.size());
    ASSERT_TRUE(pump_until([&] { return !announced.empty(); }, 5s));
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
    EXPECT_TRUE(ringing);
    EXPECT_EQ(announced.rfind("Conversation requested by alice at ", 0), 0u) << announced;
    for (const auto& shown : kvt::testing::shown_dialogs()) EXPECT_FALSE(shown.timed_out);
    HWND bar = program().control_bar;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(bar, IDC_REMOTE_HOST)));
    char user[16] = "";
    GetDlgItemTextA(bar, IDC_REMOTE_USER, user, sizeof user);
    EXPECT_STREQ(user, "alice");
}

TEST_F(TalkPanes, PeerEditCharactersApplyInTheResponsePane) {
    struct Case {
        const char* what;
        std::string received;
        std::string shown;
    } cases[] = {
        {"erase", "abc\x7f", "ab"},
        {"kill the line being typed", "one\ntwo three\x15z", "one\r\nz"},
        {"kill on the first line", "abc\x15", ""},
        {"word erase", "one two\x17", "one "},
        {"word erase over trailing spaces", "one two  \x17", "one "},
        {"word erase of the only word", "word\x17x", "x"},
        // Converted text is Windows Latin 1: an accented letter is one byte, erased alone.
        {"erase of a Latin 1 letter", "\xE9t\xE9\x7f", "\xE9t"},
        {"erase after a Latin 1 letter", "caf\xE9s\x7f\x7f", "caf"},
    };
    Program& p = program();
    const char peer[3] = {0x7f, 0x15, 0x17};
    std::copy(peer, peer + 3, p.peer_edit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextA(p.response, "");
        for (char byte : c.received) PostMessageA(p.response, WM_CHAR, WPARAM(uint8_t(byte)), 1);
        kvt::testing::pump_messages();
        EXPECT_EQ(pane_text(p.response), c.shown);
    }
    // The user cannot edit the response pane.
    SetWindowTextA(p.response, "kept");
    SendMessageA(p.response, WM_KEYDOWN, VK_BACK, 0);
    SendMessageA(p.response, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(pane_text(p.response), "kept");
}

TEST_F(TalkPanes, CallButtonNeedsAllThreeFields) {
    HWND bar = program().control_bar;
    HWND call = GetDlgItem(bar, IDC_CALL);
    EXPECT_FALSE(IsWindowEnabled(call));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(bar, IDC_HANG_UP)));
    SetDlgItemTextA(bar, IDC_REMOTE_HOST, "somewhere");
    EXPECT_FALSE(IsWindowEnabled(call));
    SetDlgItemTextA(bar, IDC_REMOTE_USER, "carol");
    EXPECT_TRUE(IsWindowEnabled(call));
    SetDlgItemTextA(bar, IDC_LOCAL_USER, "");
    EXPECT_FALSE(IsWindowEnabled(call));
}

TEST_F(TalkPanes, UnresolvableHostIsReported) {
    kvt::testing::answer_with_button("Could not locate the remote host.", IDOK);
    Program& p = program();
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_HOST, "no-such-host.invalid");
    SetDlgItemTextA(p.control_bar, IDC_REMOTE_USER, "carol");
    SendMessageA(p.control_bar, WM_COMMAND, IDC_CALL, 0);
    ASSERT_TRUE(pump_until(
        [] {
            for (const auto& shown : kvt::testing::shown_dialogs())
                if (shown.message == "Could not locate the remote host.") return true;
            return false;
        },
        20s));
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
    EXPECT_TRUE(IsWindowEnabled(p.window));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p.control_bar, IDC_CALL)));
}

// A TCP connection over the loopback: `ours` stands in for the conversation socket and `peer`
// for the other party; `listener` only made the pair.
struct LoopbackConnection {
    SOCKET listener = INVALID_SOCKET;
    SOCKET ours = INVALID_SOCKET;
    SOCKET peer = INVALID_SOCKET;
};

void connect_over_loopback(LoopbackConnection& link) {
    link.listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    ASSERT_EQ(bind(link.listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(link.listener, 1), 0);
    getsockname(link.listener, reinterpret_cast<sockaddr*>(&address), &length);
    link.ours = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(link.ours, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    link.peer = accept(link.listener, nullptr, nullptr);
    ASSERT_NE(link.peer, INVALID_SOCKET);
}

// What the peer has been sent, read until `count` bytes are in or 50 reads have passed.
std::string receive_up_to(SOCKET peer, size_t count) {
    // Room for more than was asked, so that a surplus shows in the comparison.
    std::string sent(std::max<size_t>(count, 8), '\0');
    size_t got = 0;
    for (int i = 0; i < 50 && got < count; ++i) {
        const int n = recv(peer, sent.data() + got, int(sent.size() - got), 0);
        if (n > 0) got += size_t(n);
    }
    sent.resize(got);
    return sent;
}

void put_on_clipboard(HWND owner, const std::string& text) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

// Paste types the clipboard into the conversation: CR LF counts as one Enter, sent as LF.
TEST_F(TalkPanes, PasteIsTypedIntoTheConversation) {
    LoopbackConnection link;
    ASSERT_NO_FATAL_FAILURE(connect_over_loopback(link));
    SOCKET ours = link.ours, peer = link.peer;
    shared_state().conversation = ours;
    shared_state().state = TalkState::Talking;
    Program& p = program();
    put_on_clipboard(p.window, "a\r\nb");
    SendMessageA(p.window, WM_COMMAND, IDM_PASTE, 0);
    EXPECT_EQ(pane_text(p.input), "a\r\nb");
    EXPECT_EQ(receive_up_to(peer, 3), "a\nb");
    // The peer's close is a hang-up: told, then idle with the socket closed.
    kvt::testing::answer_with_button("Your party hung up.", IDOK);
    closesocket(peer);
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
    EXPECT_EQ(shared_state().conversation, INVALID_SOCKET);
    closesocket(link.listener);
}

std::vector<std::string> menu_bar_items(HMENU bar) {
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char text[64] = "";
        GetMenuStringA(bar, UINT(i), text, sizeof text, MF_BYPOSITION);
        items.push_back(text);
    }
    return items;
}

TEST_F(TalkPanes, NoCodeSetLibraryNoOptionsMenu) {
    const auto items = menu_bar_items(GetMenu(program().window));
    EXPECT_EQ(std::count(items.begin(), items.end(), "O&ptions"), 0);
    EXPECT_FALSE(program().code_sets.converting());
}

// The stand-in code-set library on the library path: its code set 2 has only capitals, so typed
// text goes out in capitals and received text is shown in small letters.
class TalkWithCodeSets : public ::testing::Test {
  protected:
    void start(const std::string& character_set) {
        setenv("KVT_LIBPATH", NETUTIL_STAND_IN_DIR, 1);
        kvt::testing::clear_dialog_answers();
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Talk]\nDaemonPort=" + std::to_string(daemon_port) +
                                          "\nCharacterSet=" + character_set + "\n");
        ASSERT_TRUE(start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
        ASSERT_TRUE(program().code_sets.converting());
    }
    void TearDown() override {
        if (program().window) end_program();
        unsetenv("KVT_LIBPATH");
    }
    HMENU character_set_popup() { return GetSubMenu(GetSubMenu(GetMenu(program().window), 1), 0); }
    bool checked(UINT item) {
        return (GetMenuState(character_set_popup(), item, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }
    const uint16_t daemon_port = talk_test::free_udp_port();
};

TEST_F(TalkWithCodeSets, OptionsMenuFollowsTheSettingAndKeepsTheChoice) {
    start("Host Capitals");
    HMENU bar = GetMenu(program().window);
    EXPECT_EQ(menu_bar_items(bar).at(1), "O&ptions");
    EXPECT_EQ(menu_bar_items(GetSubMenu(bar, 1)), (std::vector<std::string>{"&Character Set"}));
    HMENU popup = character_set_popup();
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetMenuItemID(popup, 0), 3000u);
    EXPECT_EQ(GetMenuItemID(popup, 1), 3001u);
    EXPECT_TRUE(checked(3001));
    EXPECT_FALSE(checked(3000));
    SendMessageA(program().window, WM_COMMAND, 3000, 0);
    EXPECT_TRUE(checked(3000));
    EXPECT_FALSE(checked(3001));
    end_program();
    char saved[64] = "";
    GetProfileStringKVT("Talk", "CharacterSet", "", saved, sizeof saved, 0, 0);
    EXPECT_STREQ(saved, "Windows Latin");
}

// The panes and the labels use the program's font: Helv bold at 8 points, or with conversion on
// the system's fixed font in the character set of the converted text; the character cell is the
// font's.
void expect_font_in_use(HFONT expected) {
    EXPECT_EQ(program().font, expected);
    for (HWND pane : {program().input, program().response})
        EXPECT_EQ(HFONT(SendMessageA(pane, WM_GETFONT, 0, 0)), expected);
    HDC dc = GetDC(program().window);
    HGDIOBJ old = SelectObject(dc, expected);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(program().window, dc);
    EXPECT_EQ(program().char_width, metrics.tmAveCharWidth);
    EXPECT_EQ(program().line_height, metrics.tmHeight + metrics.tmExternalLeading);
}

TEST_F(TalkPanes, WithoutConversionTheFontIsHelvBold) {
    LOGFONTA look{};
    ASSERT_NE(GetObjectA(program().font, sizeof look, &look), 0);
    EXPECT_STREQ(look.lfFaceName, "Helv");
    EXPECT_EQ(look.lfWeight, FW_BOLD);
    expect_font_in_use(program().font);
}

TEST_F(TalkWithCodeSets, WithConversionTheFontIsTheSystemFixedFont) {
    start("Host Capitals");
    LOGFONTA fixed{}, look{};
    ASSERT_NE(GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof fixed, &fixed), 0);
    ASSERT_NE(GetObjectA(program().font, sizeof look, &look), 0);
    EXPECT_STREQ(look.lfFaceName, fixed.lfFaceName);
    EXPECT_EQ(look.lfHeight, fixed.lfHeight);
    EXPECT_EQ(look.lfWeight, fixed.lfWeight);
    EXPECT_EQ(look.lfPitchAndFamily, fixed.lfPitchAndFamily);
    // The converted text is Windows Latin 1, which the stock font (drawing in the ANSI code
    // page) would not show.
    EXPECT_EQ(look.lfCharSet, ANSI_CHARSET);
    expect_font_in_use(program().font);
}

TEST_F(TalkWithCodeSets, UnknownSavedCodeSetSelectsTheWindowsOne) {
    start("No Such Set");
    EXPECT_TRUE(checked(3000));
    EXPECT_FALSE(checked(3001));
}

TEST_F(TalkWithCodeSets, TypedAndReceivedTextIsConverted) {
    start("Host Capitals");
    LoopbackConnection link;
    ASSERT_NO_FATAL_FAILURE(connect_over_loopback(link));
    SOCKET ours = link.ours, peer = link.peer;
    u_long non_blocking = 1; // as the conversation socket is
    ioctlsocket(ours, FIONBIO, &non_blocking);
    shared_state().conversation = ours;
    shared_state().state = TalkState::Talking;
    Program& p = program();
    for (char c : std::string("hi!")) SendMessageA(p.input, WM_CHAR, WPARAM(uint8_t(c)), 1);
    EXPECT_EQ(receive_up_to(peer, 3), "HI!");
    const std::string answer = "HeLLo 1";
    ASSERT_EQ(send(peer, answer.data(), int(answer.size()), 0), int(answer.size()));
    EXPECT_TRUE(pump_until(
        [&] {
            receive_round();
            return pane_text(p.response) == "hello 1";
        },
        5s))
        << pane_text(p.response);
    kvt::testing::answer_with_button("Your party hung up.", IDOK);
    closesocket(peer);
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
    closesocket(link.listener);
}

// The panes hold Windows Latin 1 while the clipboard holds the ANSI code page (UTF-8): a paste
// is typed as the pane's characters, and Copy Response gives the clipboard the pane's text in
// the clipboard's code page.
TEST_F(TalkWithCodeSets, ClipboardTextCrossesBetweenTheCodePages) {
    start("Windows Latin");
    LoopbackConnection link;
    ASSERT_NO_FATAL_FAILURE(connect_over_loopback(link));
    SOCKET ours = link.ours, peer = link.peer;
    shared_state().conversation = ours;
    shared_state().state = TalkState::Talking;
    Program& p = program();
    put_on_clipboard(p.window, "d\xC3\xA9j\xC3\xA0");
    SendMessageA(p.window, WM_COMMAND, IDM_PASTE, 0);
    EXPECT_EQ(pane_text(p.input), "d\xE9j\xE0");
    EXPECT_EQ(receive_up_to(peer, 4), "d\xE9j\xE0");
    SetWindowTextA(p.response, "\xE7"
                               "a");
    SendMessageA(p.window, WM_COMMAND, IDM_COPY_RESPONSE, 0);
    std::string copied;
    ASSERT_TRUE(OpenClipboard(p.window));
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        copied = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(copied, "\xC3\xA7"
                      "a");
    kvt::testing::answer_with_button("Your party hung up.", IDOK);
    closesocket(peer);
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
    closesocket(link.listener);
}

// A second copy started while one runs raises the first and ends by itself.
TEST(TalkProgram, SecondCopyEndsAndLeavesTheFirst) {
    kvt::testing::write_root_file(
        "c/WINDOWS/KVTPRO.INI",
        "[Talk]\nDaemonPort=" + std::to_string(talk_test::free_udp_port()) + "\n");
    // The program itself runs under the leak checker in sanitizer builds: it is given the
    // test main's suppression of the font library's configuration.
    const std::string suppressions = kvt::testing::root_dir() + "/../lsan.supp";
    std::ofstream(suppressions) << "leak:libfontconfig.so\n";
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    netutil_test::Program first("convrs32", "carolinexyz");
    ASSERT_TRUE(pump_until([] { return FindWindowA("KVTTALK", "Talk") != nullptr; }, 10s));
    netutil_test::Program second("convrs32", "dave");
    EXPECT_EQ(second.wait_exit(std::chrono::seconds(10)), 0);
    HWND running = FindWindowA("KVTTALK", "Talk");
    ASSERT_TRUE(running);
    PostMessageA(running, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.wait_exit(std::chrono::seconds(10)), 0);
    // The command line's name, cut to 8 characters, is saved at exit.
    char saved[16] = "";
    GetProfileStringKVT("Talk", "UserName", "", saved, sizeof saved, 0, 0);
    EXPECT_STREQ(saved, "caroline");
}

// Another user's talk program (here a socket of the test's) holds the daemon's port: one box
// names the port and the setting that moves it, and the program does not start.
TEST(TalkProgram, ADaemonPortInUseIsToldInOneBoxThatNamesThePortAndTheSetting) {
    const uint16_t port = talk_test::free_udp_port();
    ASSERT_TRUE(WinSockStartup());
    const SOCKET holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                  "[Talk]\nDaemonPort=" + std::to_string(port) + "\n");
    const std::string told =
        "Could not open the talk daemon socket: UDP port " + std::to_string(port) +
        " is in use by another program (another talk program or talk daemon on this machine)."
        "\n\nTo run talk beside it, give this talk a port of its own: [Talk] DaemonPort in "
        "KVTPRO.INI, for example DaemonPort=5517. Calls still go to port 517 of the other host.";
    kvt::testing::clear_dialog_answers();
    kvt::testing::answer_with_button(told, IDOK);
    EXPECT_FALSE(talk::start_program(GetModuleHandleA(nullptr), "dave", SW_SHOWNORMAL));
    std::vector<std::string> boxes;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box) boxes.push_back(shown.message);
    EXPECT_EQ(boxes, std::vector<std::string>{told});
    closesocket(holder);
    talk::finish_program();
}

// A first start on a fresh root, with nothing but the user's name: the settings file is made,
// so the name and the window's place are there for the next start, which opens where the
// first one closed.
TEST(TalkProgram, AFreshRootKeepsTheUserNameAndTheWindowPlace) {
    // Its daemon takes the talk port of the defaults.
    const std::string why = netutil_test::enter_private_network();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string suppressions = kvt::testing::root_dir() + "/../lsan.supp";
    std::ofstream(suppressions) << "leak:libfontconfig.so\n";
    setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
    const auto run_once = [](const std::string& command_line, RECT& place) {
        netutil_test::Program talk("convrs32", command_line);
        HWND window = nullptr;
        ASSERT_TRUE(pump_until([&] { return (window = FindWindowA("KVTTALK", "Talk")); }, 10s));
        GetWindowRect(window, &place);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(talk.wait_exit(10s), 0);
    };
    RECT first{}, second{};
    ASSERT_NO_FATAL_FAILURE(run_once("alice", first));
    const std::string settings = kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI";
    ASSERT_TRUE(std::filesystem::exists(settings)) << "no settings file was written";
    char saved[16] = "";
    GetProfileStringKVT("Talk", "UserName", "", saved, sizeof saved, 0, 0);
    EXPECT_STREQ(saved, "alice");
    RECT kept{};
    EXPECT_GT(GetAppWindowSizeKVT("Talk", &kept), 0);
    EXPECT_EQ(kept.left, first.left);
    EXPECT_EQ(kept.top, first.top);
    EXPECT_EQ(kept.bottom, first.bottom);
    ASSERT_NO_FATAL_FAILURE(run_once("", second));
    EXPECT_EQ(second.left, first.left);
    EXPECT_EQ(second.top, first.top);
    GetProfileStringKVT("Talk", "UserName", "", saved, sizeof saved, 0, 0);
    EXPECT_STREQ(saved, "alice") << "the saved name was not the second start's";
}

bool was_told(const std::string& text) {
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message == text) return true;
    return false;
}

// Our calls against a daemon of the test's script on 517, in a private network.
class TalkCaller : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = netutil_test::enter_private_network();
        if (!why.empty()) GTEST_SKIP() << why;
        kvt::testing::clear_dialog_answers();
        kvt::testing::write_root_file(
            "c/WINDOWS/KVTPRO.INI",
            "[Talk]\nDaemonPort=" + std::to_string(talk_test::free_udp_port()) + "\n");
        ASSERT_TRUE(start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
    }
    void TearDown() override { end_program(); }
    void call_carol() {
        HWND bar = program().control_bar;
        SetDlgItemTextA(bar, IDC_REMOTE_HOST, "127.0.0.1");
        SetDlgItemTextA(bar, IDC_REMOTE_USER, "carol");
        SendMessageA(bar, WM_COMMAND, IDC_CALL, 0);
    }
};

std::vector<uint8_t> answer(const ControlMessage& to, Answer code, uint32_t id = 0,
                            WireAddress addr = {}) {
    ControlResponse response{to.type, code, id, addr};
    const auto bytes = encode(response);
    return {bytes.begin(), bytes.end()};
}

TEST_F(TalkCaller, RefusalsAndSilenceEndTheCallWithTheirMessage) {
    struct Case {
        Answer to_announce;
        bool silent;
        const char* message;
    } cases[] = {
        {Answer::NotHere, false, "Your party is not logged on."},
        {Answer::PermissionDenied, false, "Your party is not accepting talk invitations."},
        {Answer::UnknownRequest, false, "Could not exchange setup information."},
        {Answer::Success, true, "The remote talk daemon is not responding."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        kvt::testing::clear_dialog_answers();
        kvt::testing::answer_with_button(c.message, IDOK);
        std::vector<ControlMessage> heard;
        std::mutex guard;
        talk_test::ScriptedDaemon daemon(517, [&](const std::vector<uint8_t>& bytes) {
            auto message = decode_message(bytes);
            if (!message || c.silent) return std::optional<std::vector<uint8_t>>();
            std::lock_guard lock(guard);
            heard.push_back(*message);
            const bool look_up = message->type == uint8_t(MessageType::LookUp);
            return std::optional(answer(*message, look_up ? Answer::NotHere : c.to_announce));
        });
        ASSERT_TRUE(daemon.listening());
        call_carol();
        ASSERT_TRUE(pump_until([&] { return was_told(c.message); }, 20s));
        ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
        EXPECT_TRUE(IsWindowEnabled(program().window));
        EXPECT_EQ(shared_state().conversation, INVALID_SOCKET);
        if (c.silent) continue;
        std::lock_guard lock(guard);
        ASSERT_EQ(heard.size(), 2u);
        EXPECT_EQ(heard[0].type, uint8_t(MessageType::LookUp));
        EXPECT_EQ(heard[0].l_name, "bob");
        EXPECT_EQ(heard[0].r_name, "carol");
        EXPECT_EQ(heard[1].type, uint8_t(MessageType::Announce));
        EXPECT_EQ(heard[1].id_num, 0xFFFFFFFFu);
        EXPECT_EQ(heard[1].pid, heard[0].pid);
        EXPECT_NE(heard[1].addr.port, 0);
        EXPECT_EQ(heard[1].ctl_addr.port, program().control_address.port);
    }
}

// An invitation waiting at the callee's daemon: the call connects to where it waits, trades
// edit characters, and each typed key goes out at once.
TEST_F(TalkCaller, InvitationFoundConnectsAndTypes) {
    talk_test::TcpPeer peer({0x7f, 0x15, 0x17});
    talk_test::ScriptedDaemon daemon(517, [&](const std::vector<uint8_t>& bytes) {
        auto message = decode_message(bytes);
        if (!message) return std::optional<std::vector<uint8_t>>();
        return std::optional(answer(*message, Answer::Success, 0,
                                    {htons(peer.port()), uint32_t(htonl(INADDR_LOOPBACK))}));
    });
    ASSERT_TRUE(daemon.listening());
    call_carol();
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Talking; }, 15s));
    Program& p = program();
    EXPECT_EQ(std::string(p.peer_edit, 3), "\x7f\x15\x17");
    type(p.input, "hi\r");
    SendMessageA(p.control_bar, WM_COMMAND, IDC_HANG_UP, 0);
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
    EXPECT_EQ(peer.received(5s), std::string("\x08\0\0hi\n", 6));
}

constexpr uint32_t invitation_id = 7;

// Runs inside the call's own message pumping: Cancel once the caller holds the daemon's answer
// to its ring, and so waits for the callee. Cancelling on the daemon's side of the exchange
// instead could land while the answer is still in flight, and Cancel then ends the ANNOUNCE
// transaction itself, before there is an invitation to withdraw.
void CALLBACK cancel_when_ringing(HWND, UINT, UINT_PTR, DWORD) {
    if (program().remote_id == invitation_id && program().call_dialog)
        PostMessageA(program().call_dialog, WM_COMMAND, IDCANCEL, 0);
}

// Cancel while ringing withdraws the invitation with a DELETE and ends without a message.
TEST_F(TalkCaller, CancelWhileRingingSendsDelete) {
    std::vector<ControlMessage> heard;
    std::mutex guard;
    talk_test::ScriptedDaemon daemon(517, [&](const std::vector<uint8_t>& bytes) {
        auto message = decode_message(bytes);
        if (!message) return std::optional<std::vector<uint8_t>>();
        std::lock_guard lock(guard);
        heard.push_back(*message);
        switch (MessageType(message->type)) {
        case MessageType::LookUp:
            return std::optional(answer(*message, Answer::NotHere));
        case MessageType::Announce:
            return std::optional(answer(*message, Answer::Success, invitation_id));
        default:
            return std::optional(answer(*message, Answer::Success));
        }
    });
    ASSERT_TRUE(daemon.listening());
    program().remote_id = 0; // not an id an earlier call in this process was given
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, cancel_when_ringing);
    call_carol();
    ASSERT_TRUE(pump_until(
        [&] {
            std::lock_guard lock(guard);
            return heard.size() >= 3;
        },
        15s));
    KillTimer(nullptr, timer);
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 5s));
    std::lock_guard lock(guard);
    EXPECT_EQ(heard[2].type, uint8_t(MessageType::Delete));
    EXPECT_EQ(heard[2].id_num, invitation_id);
    EXPECT_EQ(heard[2].addr.port, heard[1].addr.port);
    EXPECT_EQ(shared_state().conversation, INVALID_SOCKET);
    EXPECT_TRUE(IsWindowEnabled(program().window));
    for (const auto& shown : kvt::testing::shown_dialogs())
        EXPECT_FALSE(shown.message_box) << shown.message;
}

// A look-up from the user being called while this side calls: the answer names where the
// call waits by this PC's address toward the asker (a second address of the loopback here),
// not by the address its host name resolves to.
TEST_F(TalkCaller, ALookUpWhileCallingIsAnsweredWithTheAddressTowardTheAsker) {
    if (std::system("ip addr add 10.78.0.1/32 dev lo") != 0) GTEST_SKIP() << "iproute2 is missing";
    const uint32_t second = inet_addr("10.78.0.1");
    SOCKET waiting = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    int length = sizeof local;
    ASSERT_EQ(bind(waiting, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(waiting, 1), 0);
    getsockname(waiting, reinterpret_cast<sockaddr*>(&local), &length);
    SharedTalkState& shared = shared_state();
    shared.state = TalkState::Calling;
    shared.called_user = "carol";
    shared.conversation = waiting;
    char port_text[8] = "";
    GetProfileStringKVT("Talk", "DaemonPort", "", port_text, sizeof port_text, 0, 0);

    ControlMessage look_up;
    look_up.type = uint8_t(MessageType::LookUp);
    look_up.l_name = "carol";
    look_up.r_name = "bob";
    const auto bytes = encode(look_up);
    talk_test::UdpPeer carol;
    carol.send_to(uint16_t(std::atoi(port_text)), bytes.data(), bytes.size(), second);
    std::optional<std::vector<uint8_t>> reply;
    ASSERT_TRUE(pump_until([&] { return (reply = carol.receive(0ms)).has_value(); }, 5s));
    const auto answer = decode_response(*reply);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->answer, Answer::Success);
    EXPECT_EQ(answer->addr.port, local.sin_port);
    EXPECT_EQ(answer->addr.address, second);
    shared.conversation = INVALID_SOCKET;
    shared.state = TalkState::Idle;
    closesocket(waiting);
}

std::string make_machine(const std::string& name, uint16_t daemon_port) {
    const std::string dir = kvt::testing::root_dir() + "/../" + name;
    std::filesystem::create_directories(dir + "/root/c/WINDOWS");
    std::filesystem::create_directories(dir + "/desktop");
    std::ofstream(dir + "/root/c/WINDOWS/KVTPRO.INI")
        << "[Talk]\nDaemonPort=" << daemon_port << "\n";
    return dir;
}

TEST(TalkConversation, TwoInstancesTalkBothWaysAndHangUp) {
    const std::string why = netutil_test::enter_private_network();
    if (!why.empty()) GTEST_SKIP() << why;
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Talk]\nDaemonPort=517\n");
    std::string announced;
    kvt::testing::answer_dialog("DLG_ANNOUNCE", [&](kvt::testing::DialogAnswer& dialog) {
        announced = dialog.text(IDC_ANNOUNCE_TEXT);
        dialog.press(IDC_ACCEPT);
    });
    kvt::testing::answer_with_button("Your party hung up.", IDOK);
    ASSERT_TRUE(start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
    Program& p = program();

    // Datagrams of the wrong size on the daemon port get no answer.
    talk_test::UdpPeer stranger;
    const uint8_t junk[100] = {3};
    stranger.send_to(517, junk, 40);
    stranger.send_to(517, junk, sizeof junk);
    pump_until([] { return false; }, 1500ms);
    EXPECT_FALSE(stranger.receive(10ms));

    // The caller's machine: its own root, desktop and daemon port.
    const std::string caller = make_machine("caller", talk_test::free_udp_port());
    const std::string root = kvt::testing::root_dir(), desktop = kvt::testing::desktop_dir();
    setenv("KVT_ROOT", (caller + "/root").c_str(), 1);
    setenv("KVT_DESKTOP", (caller + "/desktop").c_str(), 1);
    const pid_t child = kvt::testing::spawn_child("talk_caller", {"127.0.0.1", "hi there"});
    setenv("KVT_ROOT", root.c_str(), 1);
    setenv("KVT_DESKTOP", desktop.c_str(), 1);

    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Talking; }, 30s));
    EXPECT_EQ(p.remote_user, "alice");
    EXPECT_EQ(announced.rfind("Conversation requested by alice at ", 0), 0u) << announced;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p.control_bar, IDC_CALL)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p.control_bar, IDC_HANG_UP)));
    // The caller's Enter arrived as a line break and its erase took the z.
    EXPECT_TRUE(pump_until([&] { return pane_text(p.response) == "hello\r\nwx"; }, 15s))
        << pane_text(p.response);
    type(p.input, "hi thx\bere");
    EXPECT_EQ(pane_text(p.input), "hi there");
    // The caller hangs up once it has the reply: this side hears of it and goes idle.
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 20s));
    EXPECT_EQ(kvt::testing::wait_child(child, 10s), 0);
    bool told = false;
    for (const auto& shown : kvt::testing::shown_dialogs())
        told = told || shown.message == "Your party hung up.";
    EXPECT_TRUE(told);
    EXPECT_EQ(shared_state().conversation, INVALID_SOCKET);
    end_program();
    char saved[16] = "";
    GetProfileStringKVT("Talk", "UserName", "", saved, sizeof saved, 0, 0);
    EXPECT_STREQ(saved, "bob");
}

// Two hosts on a veth pair, each naming itself by a loopback address (hostb beside localhost,
// hosta on 127.0.1.1): what each offers the other is its address on the pair, so bob's host
// names the caller and the call connects; bob's window names its host, not "localhost".
TEST(TalkConversation, TwoHostsWhoseNamesAreLoopbackAddressesTalk) {
    const std::string why =
        netutil_test::become_host("hostb", "127.0.0.1 localhost hostb\n10.77.0.1 hosta\n");
    if (!why.empty()) GTEST_SKIP() << why;
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Talk]\nDaemonPort=517\n");
    std::string announced;
    kvt::testing::answer_dialog("DLG_ANNOUNCE", [&](kvt::testing::DialogAnswer& dialog) {
        announced = dialog.text(IDC_ANNOUNCE_TEXT);
        dialog.press(IDC_ACCEPT);
    });
    kvt::testing::answer_with_button("Your party hung up.", IDOK);
    kvt::testing::answer_with_button("Could not exchange setup information.", IDOK);
    ASSERT_TRUE(start_program(GetModuleHandleA(nullptr), "bob", SW_SHOWNORMAL));
    Program& p = program();
    char label[64] = "";
    GetDlgItemTextA(p.control_bar, IDC_LOCAL_HOST, label, sizeof label);
    EXPECT_STREQ(label, "Local host is named hostb.");

    const std::string caller = make_machine("caller", 517);
    const std::string root = kvt::testing::root_dir(), desktop = kvt::testing::desktop_dir();
    setenv("KVT_ROOT", (caller + "/root").c_str(), 1);
    setenv("KVT_DESKTOP", (caller + "/desktop").c_str(), 1);
    const pid_t child = kvt::testing::spawn_child(
        "caller_on_its_own_host",
        {"127.0.0.1 localhost\n127.0.1.1 hosta\n10.77.0.2 hostb\n", "hostb", "hi there"});
    setenv("KVT_ROOT", root.c_str(), 1);
    setenv("KVT_DESKTOP", desktop.c_str(), 1);
    const std::string joined = netutil_test::join_by_veth(child, "10.77.0.2", "10.77.0.1");
    ASSERT_EQ(joined, "") << "the caller's step: " << kvt::testing::wait_child(child, 1s);

    EXPECT_TRUE(pump_until([] { return shared_state().state == TalkState::Talking; }, 30s))
        << "the call did not connect; bob was told "
        << (was_told("Could not exchange setup information.") ? "it failed" : "nothing");
    EXPECT_EQ(announced, "Conversation requested by alice at hosta.");
    EXPECT_TRUE(pump_until([&] { return pane_text(p.response) == "hello\r\nwx"; }, 15s))
        << pane_text(p.response);
    type(p.input, "hi there");
    ASSERT_TRUE(pump_until([] { return shared_state().state == TalkState::Idle; }, 20s));
    EXPECT_EQ(kvt::testing::wait_child(child, 10s), 0) << "the caller's step that failed";
    end_program();
}

} // namespace
