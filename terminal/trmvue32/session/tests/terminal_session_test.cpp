// The terminal program end to end against a real telnet server on loopback: started from the
// command line with a profile file or with /host and the Open Session dialog, keys typed
// through the session's key map arriving at the host byte for byte, the emulator's replies
// (device attributes, cursor position, answerback) reaching the host, and the host ending the
// session. The program runs headless inside the test process, as its WinMain would run it.
#include "program_steps.h"
#include "telnet_host.h"

#include "app_state.h"
#include "emu_facade.h"
#include "kbdlay32.h"
#include "resource_ids.h"
#include "screen_model.h"
#include "session_link.h"
#include "session_profile.h"
#include "term_view.h"
#include "terminal_main.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#ifndef SCRIPTED_LOGIN_PATH
#error "SCRIPTED_LOGIN_PATH names the login program"
#endif

namespace {

using namespace trmvue32;
using trmvue32_test::dos_path;
using trmvue32_test::TelnetHost;

// What one test may take, all its steps together.
constexpr DWORD kStepsLimitMs = 15000;

// Steps run from the program's own loop.
struct Steps : trmvue32_test::ProgramSteps {
    Steps() : ProgramSteps(kStepsLimitMs) {}
};

// A US101 key: the scan code the keyboard reports and the virtual key.
struct Key {
    unsigned scan;
    unsigned vk;
};

constexpr Key kEnter{0x1C, VK_RETURN};

Key letter(char c) {
    static constexpr struct {
        char c;
        unsigned scan;
    } scans[] = {{'a', 0x1E}, {'b', 0x30}, {'e', 0x12}, {'h', 0x23}, {'i', 0x17},
                 {'y', 0x15}, {'z', 0x2C}, {'o', 0x18}, {'k', 0x25}};
    for (const auto& s : scans)
        if (s.c == c) return {s.scan, unsigned('A' + (c - 'a'))};
    return {0, 0};
}

void press(Key key) {
    HWND main = app().main_window;
    SendMessageA(main, WM_KEYDOWN, key.vk, LPARAM(1 | key.scan << 16));
    SendMessageA(main, WM_KEYUP, key.vk, LPARAM(1 | key.scan << 16 | 0xC0000000u));
}

void type(const std::string& text) {
    for (char c : text) press(letter(c));
    press(kEnter);
}

std::string screen_text() {
    TermView* view = EmuCurrentView();
    if (view == nullptr) return {};
    std::string all;
    for (int row = 0; row < view->screen().rows(); ++row)
        all += view->screen().row_text(row) + "\n";
    return all;
}

class TerminalSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Paths]\nKVT_CFG=" + dos_path(TRMVUE32_CONFIG_DIR) +
                                          "\nPROFILE=C:\\PROFILES\n");
        kvt::testing::write_root_file("c/PROFILES/.keep", "");
        kvt::testing::set_unanswered_limit(std::chrono::seconds(getenv("TRACE_SCREEN") ? 2 : 20));
    }

    // Writes a profile file for the host and returns its DOS path.
    std::string write_profile(const std::string& name, const std::string& keyboard_map,
                              const std::string& answerback,
                              const std::string& terminal_type = "") {
        SessionProfile p{};
        ProfileSetDefaults(p);
        set_field_text(p.terminal_type, terminal_type);
        set_field_text(p.host_name, "127.0.0.1");
        set_field_text(p.session_name, "loop");
        set_field_text(p.transport_name, "tnprot");
        set_field_text(p.keyboard_map, keyboard_map);
        set_field_text(p.answerback, answerback);
        const auto image = profile_file_image(p);
        kvt::testing::write_root_file("c/PROFILES/" + name,
                                      std::string(image.begin(), image.end()));
        return "C:\\PROFILES\\" + name;
    }

    int run(const std::string& command_line) {
        const int result =
            TerminalMain(GetModuleHandleA(nullptr), nullptr, command_line.c_str(), SW_SHOW);
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.timed_out)
                ADD_FAILURE() << "unanswered " << shown.caption << ": " << shown.message;
        return result;
    }

    Steps steps;
};

bool screen_shows(const std::string& text) {
    if (getenv("TRACE_SCREEN"))
        fprintf(stderr, "view %p open %d handle %ld host [%s] [%s]\n", (void*)EmuCurrentView(),
                app().session_open, long(app().term_handle), app().current.host_name.data(),
                screen_text().substr(0, 20).c_str());
    return screen_text().find(text) != std::string::npos;
}

TEST_F(TerminalSessionTest, ProfileOnCommandLineOpensAtOnceAndEndsWithTheSession) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string profile = write_profile("prod.pqv", "US101.KQV", "answer-42");
    steps.add([] { return screen_shows("ready"); });
    steps.add([] {
        type("hi");
        type("bye");
        return true;
    });
    steps.start();
    // The program ends by itself when the host ends the session (no message box, no dialog).
    EXPECT_EQ(run(profile + " -PORT " + std::to_string(host.port())), 0);
    EXPECT_TRUE(steps.finished());
    const std::string got = host.recorded();
    EXPECT_NE(got.find("hi\r"), std::string::npos) << got;
    EXPECT_NE(got.find("bye\r"), std::string::npos) << got;
    // The replies, in the order the host asked: device attributes, cursor position (after
    // "ready" CR LF: row 2, column 1), answerback.
    const std::size_t da = got.find("\x1b[?");
    const std::size_t cpr = got.find("\x1b[2;1R");
    const std::size_t answerback = got.find("answer-42");
    ASSERT_NE(da, std::string::npos) << got;
    ASSERT_NE(cpr, std::string::npos) << got;
    ASSERT_NE(answerback, std::string::npos) << got;
    EXPECT_LT(da, cpr);
    EXPECT_LT(cpr, answerback);
    EXPECT_LT(answerback, got.find("hi\r"));
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.modal)
            ADD_FAILURE() << "unexpected dialog " << shown.caption << ": " << shown.message;
}

TEST_F(TerminalSessionTest, ModifiersAndFunctionKeysOfANationalMapArriveByteForByte) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string profile = write_profile("de.pqv", "GR101.KQV", "");
    static constexpr Key kShift{0x2A, VK_SHIFT};
    static constexpr Key kBackspace{0x0E, VK_BACK};
    steps.add([] { return screen_shows("ready"); });
    steps.add([] {
        HWND main = app().main_window;
        // Shift held: the Shift plane's entry; released: the plain one again.
        SendMessageA(main, WM_KEYDOWN, VK_SHIFT, LPARAM(1 | kShift.scan << 16));
        press(letter('h'));
        SendMessageA(main, WM_KEYUP, VK_SHIFT, LPARAM(1 | kShift.scan << 16 | 0xC0000000u));
        press(letter('i'));
        // Backspace is terminal function 60: BS with the profile's backspace code 1.
        press(kBackspace);
        press(kEnter);
        type("bye");
        return true;
    });
    steps.add([&] { return host.recorded().find("bye") != std::string::npos; });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(host.port())), 0);
    const std::string got = host.recorded();
    EXPECT_NE(got.find("Hi\x08\rbye\r"), std::string::npos) << got;
}

// The function list types Hold Screen and Enter as KM_DOKEY: Hold Screen toggles the hold on the
// received data, Enter asks the telnet connection for command 13, which it refuses in a box.
TEST_F(TerminalSessionTest, HoldScreenAndEnterFromTheFunctionListActOnTheSession) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string profile = write_profile("fn.pqv", "US101.KQV", "");
    kvt::testing::answer_with_button("Telnet Termora", IDOK);
    std::vector<bool> held;
    steps.add([] { return screen_shows("ready"); });
    steps.add([&] {
        HWND main = app().main_window;
        for (int i = 0; i < 2; ++i) {
            SendMessageA(main, KM_DOKEY, KME_MAKE(KMK_FUNCTION, 66), 0);
            held.push_back(app().link->hold_screen());
        }
        SendMessageA(main, KM_DOKEY, KME_MAKE(KMK_FUNCTION, 67), 0);
        type("bye");
        return true;
    });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(host.port())), 0);
    EXPECT_EQ(held, (std::vector<bool>{true, false}));
    bool refused = false;
    for (const auto& shown : kvt::testing::shown_dialogs())
        refused = refused || (shown.message_box && shown.message == "Bad Telnet Command number");
    EXPECT_TRUE(refused) << "Enter said nothing";
}

// Closing the window while connected asks first; the box's second line starts at its margin.
TEST_F(TerminalSessionTest, ClosingWhileConnectedAsksInTheCloseSessionBox) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string profile = write_profile("close.pqv", "US101.KQV", "");
    kvt::testing::answer_with_button("Close Session", IDOK);
    steps.add([] { return screen_shows("ready"); });
    steps.add([] {
        PostMessageA(app().main_window, WM_CLOSE, 0, 0);
        return true;
    });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(host.port())), 0);
    std::vector<std::string> asked;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box && shown.caption == "Close Session") asked.push_back(shown.message);
    EXPECT_EQ(asked, std::vector<std::string>{"Close session loop\rto host 127.0.0.1?"});
}

TEST_F(TerminalSessionTest, HostWithoutDefaultProfileAsksInTheOpenSessionDialog) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    int shown = 0;
    std::string host_field;
    kvt::testing::answer_dialog("#804", [&](kvt::testing::DialogAnswer& dialog) {
        if (++shown == 1) {
            host_field = dialog.text(IDC_HOST_EDIT);
            dialog.set_text(IDC_SESSION_NAME, "");
            dialog.press(IDOK);
        } else {
            // The host closed the session: the dialog is back, and the program goes on.
            dialog.press(IDCANCEL);
            PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
        }
    });
    std::string title;
    steps.add([] { return screen_shows("ready"); });
    steps.add([&] {
        std::array<char, 128> text{};
        GetWindowTextA(app().main_window, text.data(), int(text.size()));
        title = text.data();
        type("bye");
        return true;
    });
    steps.start();
    EXPECT_EQ(run("/host 127.0.0.1 /port " + std::to_string(host.port())), 0);
    EXPECT_EQ(host_field, "127.0.0.1");
    EXPECT_EQ(shown, 2);
    // An empty session name is named after the host.
    EXPECT_EQ(title, "(01) - 127.0.0.1");
    EXPECT_NE(host.recorded().find("bye\r"), std::string::npos);
}

// The ways a terminal type reaches the host: the shell that telnetd starts reports the TERM it
// was given (telnetd sets it from the terminal-type negotiation, "network" without one). The
// program runs once in a process, so each way is a test of its own.
enum class Way { CommandLine, Profile, EmulationSetup, None };
struct TermTypeCase {
    Way way;
    const char* asked;
    const char* term; // what the shell reports
};

std::string way_name(Way way) {
    static const char* const names[] = {"CommandLine", "Profile", "EmulationSetup", "None"};
    return names[int(way)];
}

class TerminalTypeTest : public TerminalSessionTest,
                         public ::testing::WithParamInterface<TermTypeCase> {};

INSTANTIATE_TEST_SUITE_P(Ways, TerminalTypeTest,
                         ::testing::Values(TermTypeCase{Way::CommandLine, "vt100", "vt100"},
                                           TermTypeCase{Way::Profile, "vt102", "vt102"},
                                           TermTypeCase{Way::EmulationSetup, "vt220", "vt220"},
                                           // None asked: the default emulation's (VT220 7-bit) own
                                           // names, the first (telnetd gives TERM in lower case).
                                           TermTypeCase{Way::None, "", "dec-vt220"}),
                         [](const ::testing::TestParamInfo<TermTypeCase>& info) {
                             return way_name(info.param.way);
                         });

TEST_P(TerminalTypeTest, TheHostsShellGetsTheTerminalTypeAskedFor) {
    const TermTypeCase& c = GetParam();
    {
        TelnetHost host("/bin/sh -c 'printf \"term=[%s]\\r\\n\" \"$TERM\"; read line'", "", true);
        const std::string port = std::to_string(host.port());
        const std::string shown = std::string("term=[") + c.term + "]";
        std::string command_line;
        switch (c.way) {
        case Way::CommandLine:
            command_line = "/host 127.0.0.1 /termtype " + std::string(c.asked) + " /port " + port;
            // Without a default profile the Open Session dialog asks first, and comes back when
            // the session has ended.
            kvt::testing::answer_dialog("#804", [](kvt::testing::DialogAnswer& dialog) {
                static int shown = 0;
                if (++shown % 2 == 1) {
                    dialog.press(IDOK);
                } else {
                    dialog.press(IDCANCEL);
                    PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
                }
            });
            break;
        case Way::Profile:
        case Way::None:
            command_line = write_profile("tt.pqv", "US101.KQV", "", c.asked) + " /port " + port;
            break;
        case Way::EmulationSetup:
            command_line = "/port " + port;
            kvt::testing::answer_with_button("#804", IDCANCEL);
            kvt::testing::answer_dialog("EMULATION", [&](kvt::testing::DialogAnswer& dialog) {
                // Typed by the user: the field has the focus while its text changes.
                SetFocus(GetDlgItem(dialog.hwnd(), IDC_EMU_TERM_TYPE));
                dialog.set_text(IDC_EMU_TERM_TYPE, c.asked);
                dialog.press(IDOK);
            });
            steps.add([] {
                AppState& a = app();
                SendMessageA(a.main_window, WM_COMMAND, IDM_SETUP, 0);
                if (a.setup_window == nullptr) return false;
                SetDlgItemTextA(a.setup_window, IDC_HOST_EDIT, "127.0.0.1");
                SendMessageA(a.setup_window, WM_COMMAND, IDM_SETUP_EMULATION, 0);
                SendMessageA(a.setup_window, WM_COMMAND, IDOK, 0);
                return true;
            });
            break;
        }
        steps.add([&] { return screen_shows(shown); });
        steps.add([] {
            type("bye");
            return true;
        });
        if (c.way == Way::EmulationSetup) {
            // Named by neither a host nor a profile on the command line, the session's end
            // does not end the program.
            steps.add([] { return !app().session_open; });
            steps.add([] {
                PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
                return true;
            });
        }
        steps.start();
        EXPECT_EQ(run(command_line), 0);
        EXPECT_TRUE(steps.finished());
    }
}

} // namespace

namespace {

// The telnet options dialog, cancelled in the Setup window during a session, answers 0: taken
// as the session's read flags, that turned local echo on, and the next key showed twice.
TEST_F(TerminalSessionTest, CancelledTransportParametersLeaveTheEchoAsItWas) {
    constexpr std::uint32_t local_echo = 0x200;
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string profile = write_profile("echo.pqv", "US101.KQV", "");
    std::uint32_t before = 0, after = 0;
    kvt::testing::answer_with_button("Telnet Options", IDCANCEL);
    steps.add([] { return screen_shows("ready"); });
    steps.add([&] {
        before = EmuCurrentView()->screen().echo_flags() & local_echo;
        SendMessageA(app().main_window, WM_COMMAND, IDM_SETUP, 0);
        SendMessageA(app().setup_window, WM_COMMAND, IDM_SETUP_TRANSPORT_PARAMS, 0);
        after = EmuCurrentView()->screen().echo_flags() & local_echo;
        SendMessageA(app().setup_window, WM_COMMAND, IDCANCEL, 0);
        type("bye");
        return true;
    });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(host.port())), 0);
    EXPECT_EQ(before, 0u) << "the host echoes: no local echo to start with";
    EXPECT_EQ(after, before);
    std::vector<std::string> answered;
    for (const auto& shown : kvt::testing::shown_dialogs())
        if (shown.answered) answered.push_back(shown.caption);
    EXPECT_NE(std::find(answered.begin(), answered.end(), "Telnet Options"), answered.end());
}

TEST_F(TerminalSessionTest, PasteLongerThanTheRingArrivesWhole) {
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string profile = write_profile("paste.pqv", "US101.KQV", "");
    const std::string body(600, 'p');
    steps.add([] { return screen_shows("ready"); });
    steps.add([&] {
        const std::string text = body + "\r\nbye\r\n";
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        OpenClipboard(app().main_window);
        EmptyClipboard();
        SetClipboardData(CF_TEXT, block);
        CloseClipboard();
        SendMessageA(app().main_window, WM_COMMAND, IDM_PASTE, 0);
        return true;
    });
    steps.add([&] { return host.recorded().find("bye") != std::string::npos; });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(host.port())), 0);
    const std::string got = host.recorded();
    EXPECT_NE(got.find(body + "\r"), std::string::npos) << got.size();
}

TEST_F(TerminalSessionTest, RefusedConnectionIsReportedAndTheProgramGoesOn) {
    // A port nobody listens on.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(s);
    std::string shown;
    kvt::testing::answer_dialog("Telnet Termora", [&](kvt::testing::DialogAnswer& box) {
        shown = box.shown().message;
        box.press(IDOK);
    });
    const std::string profile = write_profile("refused.pqv", "US101.KQV", "");
    steps.add([&] { return !shown.empty(); });
    steps.add([] {
        EXPECT_FALSE(app().session_open);
        EXPECT_EQ(app().term_handle, -1);
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
        return true;
    });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(port)), 0);
    EXPECT_EQ(shown.rfind("Connect failed!", 0), 0u) << shown;
}

} // namespace

namespace {

TEST_F(TerminalSessionTest, NotificationsForNoSessionAreIgnored) {
    // A closed session's late notices: no dialog comes back, nothing is fed, no box is shown.
    int open_dialogs = 0;
    kvt::testing::answer_dialog("#804", [&](kvt::testing::DialogAnswer& dialog) {
        ++open_dialogs;
        dialog.press(IDCANCEL);
    });
    steps.add([] {
        HWND notify = app().notify_window;
        static const unsigned char data[] = "stale";
        (void)data;
        SendMessageA(notify, TRM_READDONE, 0x0101, MAKELPARAM(5, 0));
        SendMessageA(notify, TRM_READFAILED, 0x0101, 0);
        SendMessageA(notify, TRM_CLOSED, 0x0101, 0);
        SendMessageA(notify, TRM_CONNECTED, 0x0101, 0);
        EXPECT_FALSE(app().session_open);
        EXPECT_NE(app().main_window, nullptr);
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
        return true;
    });
    steps.start();
    EXPECT_EQ(run(""), 0);
    EXPECT_EQ(open_dialogs, 1);
    for (const auto& shown : kvt::testing::shown_dialogs())
        EXPECT_FALSE(shown.message_box) << shown.message;
}

} // namespace

namespace {

TEST_F(TerminalSessionTest, LeavingWhileAFastHostSendsEndsCleanly) {
    // A host writing as fast as it can: the request to leave is dispatched by the message pump
    // inside the receive feed, and the emulator must outlive the buffer being fed.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread host([listener] {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) return;
        // The terminal stops reading once it has gone: no send waits for ever.
        timeval limit{1, 0};
        ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        const std::string line(78, 'x');
        std::string chunk;
        for (int i = 0; i < 200; ++i) chunk += line + "\r\n";
        for (int i = 0; i < 2000; ++i)
            if (::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
        ::close(c);
    });
    const std::string profile = write_profile("fast.pqv", "US101.KQV", "");
    steps.add([] { return screen_shows("xxxxxxxx"); });
    steps.add([] {
        DestroyMainWindow();
        return true;
    });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(ntohs(a.sin_port))), 0);
    ::shutdown(listener, SHUT_RDWR);
    host.join();
    ::close(listener);
}

} // namespace

namespace {

TEST_F(TerminalSessionTest, InputMethodStringsReachTheHostWithoutTheCodeSetLibrary) {
    // No code-set library is installed here: the composed string goes as it was typed.
    TelnetHost host(SCRIPTED_LOGIN_PATH);
    const std::string profile = write_profile("ime.pqv", "US101.KQV", "");
    steps.add([] { return screen_shows("ready"); });
    steps.add([] {
        const std::string text = "composed\rbye\r";
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        EXPECT_EQ(SendMessageA(app().main_window, 0x280, 0x140, LPARAM(block)), 1);
        GlobalFree(block);
        return true;
    });
    steps.add([&] { return host.recorded().find("bye") != std::string::npos; });
    steps.start();
    EXPECT_EQ(run(profile + " /port " + std::to_string(host.port())), 0);
    EXPECT_NE(host.recorded().find("composed\r"), std::string::npos) << host.recorded();
}

} // namespace
