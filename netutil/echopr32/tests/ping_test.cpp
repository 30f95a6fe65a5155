// The ping program's window driven in the test's own process, in a network namespace of the
// test's own: ping and resolve on loopback, an address that never answers, a name that does
// not resolve; and the echo request's bytes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <linux/capability.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "echo_request.h"
#include "echopr32_ids.h"
#include "net_namespace.h"
#include "ping_program.h"
#include "privileges.h"
#include "testing/about_box.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"

using namespace std::chrono_literals;

namespace {

// RFC 1071: the checksum of data that carries its own checksum is zero.
TEST(EchoRequest, LayoutAndChecksum) {
    struct Case {
        uint16_t sequence;
        uint8_t low, high;
    } cases[] = {{0, 0, 0}, {1, 1, 0}, {258, 2, 1}, {7, 7, 0}};
    for (const Case& c : cases) {
        const ping::EchoRequest request = ping::build_echo_request(c.sequence);
        EXPECT_EQ(request[0], 8);
        EXPECT_EQ(request[1], 0);
        EXPECT_EQ(request[4], 0);
        EXPECT_EQ(request[5], 0);
        EXPECT_EQ(request[6], c.low);
        EXPECT_EQ(request[7], c.high);
        EXPECT_EQ(std::string(request.begin() + 8, request.end()), "Hello?");
        EXPECT_EQ(ping::internet_checksum(request), 0);
    }
    // The RFC's worked example: 00 01 f2 03 f4 f5 f6 f7 sums to ddf2, so its checksum is 220d.
    const uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(ping::internet_checksum(example), 0x220d);
}

class PingWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = netutil_test::enter_private_network();
        if (!why.empty()) GTEST_SKIP() << why;
        // Before any window: a route to an address on the loopback that no one owns, so that
        // nothing answers it.
        route_added_ = ::access("/usr/sbin/ip", X_OK) == 0 &&
                       std::system("/usr/sbin/ip route add 192.0.2.1/32 dev lo") == 0;
        // The recent-host list lives in the local settings file.
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[KVT]\n");
        ASSERT_TRUE(WinSockStartup());
        ping::choose_method();
        ASSERT_TRUE(ping::create_ping_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
    }
    void TearDown() override {
        if (ping::state().window) DestroyWindow(ping::state().window);
        ping::stop_worker();
        // The window's quit message must not reach a later test in this process.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    bool route_added_ = false;
    std::vector<std::string> run(bool do_ping, const std::string& host) {
        SetDlgItemTextA(ping::state().window, IDC_HOST, host.c_str());
        ping::run_action(do_ping);
        std::vector<std::string> lines;
        HWND list = GetDlgItem(ping::state().window, IDC_REPLIES);
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char line[600] = "";
            SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(line));
            lines.push_back(line);
        }
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        return lines;
    }
};

TEST_F(PingWindow, LoopbackAnswersAndResolves) {
    if (ping::state().method == ping::Method::None) GTEST_SKIP() << "no way to ping here";
    auto lines = run(true, "127.0.0.1");
    ASSERT_EQ(lines.size(), 1u);
    if (ping::state().method == ping::Method::Raw)
        EXPECT_EQ(lines[0], "127.0.0.1 -  [Responded]");
    else
        EXPECT_EQ(lines[0].rfind("127.0.0.1 - [Responded, ", 0), 0u) << lines[0];

    lines = run(false, "localhost");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("127.0.0.1"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].rfind("localhost - ", 0), 0u) << lines[0];

    lines = run(false, "no-such-host.invalid");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "no-such-host.invalid - [Unknown]");
    // Both hosts joined the recent-host list, newest first.
    char list[512] = "";
    GetProfileStringKVT("KVT", "Hostnames", "", list, sizeof list, 0, 0);
    EXPECT_EQ(std::string(list).rfind("no-such-host.invalid;localhost;127.0.0.1", 0), 0u) << list;
}

// A command line is resolved at once; Clear empties the history in the combo and in the
// settings.
TEST_F(PingWindow, CommandLineResolvesAndClearEmptiesTheHistory) {
    ping::apply_command_line("localhost");
    HWND window = ping::state().window;
    HWND list = GetDlgItem(window, IDC_REPLIES);
    ASSERT_GE(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
    char line[600] = "";
    SendMessageA(list, LB_GETTEXT, 0, LPARAM(line));
    EXPECT_EQ(std::string(line).rfind("localhost - ", 0), 0u) << line;
    EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_HOST), CB_GETCOUNT, 0, 0), 1);
    SendMessageA(window, WM_COMMAND, IDC_CLEAR_HOSTS, 0);
    EXPECT_EQ(SendMessageA(GetDlgItem(window, IDC_HOST), CB_GETCOUNT, 0, 0), 0);
    char history[256] = "x";
    GetProfileStringKVT("KVT", "Hostnames", "x", history, sizeof history, 0, 0);
    EXPECT_STREQ(history, "");
    // Idle again: Resolve is the default and Cancel is off.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDCANCEL)));
    EXPECT_EQ(LOWORD(SendMessageA(window, DM_GETDEFID, 0, 0)), IDC_RESOLVE);
}

// About Ping, on the system menu, names the program and its version and shows its icon.
TEST_F(PingWindow, TheAboutBoxNamesPingAndShowsItsIcon) {
    // As at the program's start without a language library: the resources are its own.
    ping::state().resources = GetModuleHandleA(nullptr);
    const auto seen = kvt::testing::read_about_box("About Ping");
    SendMessageA(ping::state().window, WM_SYSCOMMAND, IDM_ABOUT, 0);
    ping::state().resources = nullptr;
    EXPECT_EQ(seen->caption, "About Ping");
    EXPECT_EQ(seen->product, "Ping");
    EXPECT_EQ(seen->row_name, "ECHOPR32.EXE");
    EXPECT_EQ(seen->row_version, ": 4.0");
    EXPECT_GT(seen->icon_pixels, 50) << "no icon shown";
}

// The dialog is made in the program's own class: its icon, the arrow, the class bytes that keep
// the resource module, and the dialog's window bytes.
TEST_F(PingWindow, TheDialogIsMadeInTheZerirudiClass) {
    HWND window = ping::state().window;
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, "Zerirudi");
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "Zerirudi", &wc));
    EXPECT_EQ(wc.cbClsExtra, 34);
    EXPECT_EQ(wc.cbWndExtra, DLGWINDOWEXTRA);
    EXPECT_EQ(wc.style & (CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS),
              UINT(CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS));
    EXPECT_EQ(wc.hIcon, LoadIconA(GetModuleHandleA(nullptr), "Zerirudi"));
    EXPECT_NE(wc.hIcon, nullptr);
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(GetClassLongPtrA(window, 0), ULONG_PTR(ping::state().resources));
}

// Widened, narrowed below its least width, and maximised: Exit, Cancel and Help keep their
// distance from the right edge, the replies group and list take the width, the height stays.
TEST_F(PingWindow, TheButtonsFollowTheRightEdgeAndTheHeightIsHeld) {
    HWND window = ping::state().window;
    auto place = [&](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(window, id), &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT first{}, first_client{};
    GetWindowRect(window, &first);
    GetClientRect(window, &first_client);
    const RECT help = place(IDC_HELP_BUTTON), exit = place(IDC_EXIT), list = place(IDC_REPLIES),
               group = place(IDC_REPLIES_GROUP), ping_button = place(IDC_PING);
    MINMAXINFO limits{};
    limits.ptMaxTrackSize = {4000, 4000};
    limits.ptMaxSize = {1024, 768};
    SendMessageA(window, WM_GETMINMAXINFO, 0, LPARAM(&limits));
    const LONG height = first.bottom - first.top;
    EXPECT_EQ(limits.ptMinTrackSize.y, height);
    EXPECT_EQ(limits.ptMaxTrackSize.y, height);
    EXPECT_EQ(limits.ptMaxSize.y, height);
    const LONG margin = list.left - group.left;
    EXPECT_EQ(limits.ptMinTrackSize.x, 5 * (ping_button.right - ping_button.left) + 7 * margin);

    SetWindowPos(window, nullptr, 0, 0, first.right - first.left + 200, height,
                 SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(place(IDC_HELP_BUTTON).left, help.left + 200);
    EXPECT_EQ(place(IDC_EXIT).left, exit.left + 200);
    EXPECT_EQ(place(IDC_REPLIES).right, list.right + 200);
    EXPECT_EQ(place(IDC_REPLIES_GROUP).right, group.right + 200);
    EXPECT_EQ(place(IDC_PING).left, ping_button.left) << "the left column moved";
    // The layout asked for again places nothing elsewhere.
    SendMessageA(window, ping::WM_PING_LAYOUT, 0, 0);
    EXPECT_EQ(place(IDC_HELP_BUTTON).left, help.left + 200);

    ShowWindow(window, SW_MAXIMIZE);
    RECT maximised{}, client{};
    GetWindowRect(window, &maximised);
    GetClientRect(window, &client);
    EXPECT_EQ(maximised.bottom - maximised.top, height) << "maximised, the height changed";
    EXPECT_EQ(client.right - place(IDC_HELP_BUTTON).right, first_client.right - help.right)
        << "maximised, Help left the right edge";
    ShowWindow(window, SW_RESTORE);
}

// The ICMP library's worker answers the same ping, with the round trip in the line; the
// window thread waits for it while the semaphore hands the request over.
TEST_F(PingWindow, LibraryWorkerPings) {
    ping::state().method = ping::Method::None;
    if (!ping::start_library_method()) GTEST_SKIP() << "the ICMP library cannot open a socket here";
    auto lines = run(true, "127.0.0.1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("127.0.0.1 - [Responded, ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " ms]");
    EXPECT_EQ(ping::state().busy, 0);
}

// An address routed to the loopback but owned by no one, so nothing answers: eight requests 1.5 s
// apart, then no response.
TEST_F(PingWindow, SilentAddressGetsNoResponse) {
    if (ping::state().method != ping::Method::Raw) GTEST_SKIP() << "raw ICMP is not allowed here";
    if (!route_added_) GTEST_SKIP() << "iproute2 is not installed";
    const auto start = std::chrono::steady_clock::now();
    auto lines = run(true, "192.0.2.1");
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "192.0.2.1 -  [No response]");
    EXPECT_EQ(ping::state().sent, 8);
    EXPECT_GE(waited, 11s);
    EXPECT_LE(waited, 15s);
}

// A network this host has no route to: the send fails at once, and the window says so in words
// and names the result as the ICMP library would, not as a cancel.
TEST_F(PingWindow, AnUnreachableNetworkIsToldInWords) {
    if (ping::state().method != ping::Method::Raw) GTEST_SKIP() << "raw ICMP is not allowed here";
    const std::string told =
        "Unable to complete sendto socket command:\nThe network is unreachable.";
    kvt::testing::answer_with_button(told, IDOK);
    const auto lines = run(true, "10.99.0.1");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "10.99.0.1 - [Unreachable Net]");
    bool shown = false;
    for (const auto& dialog : kvt::testing::shown_dialogs())
        shown = shown || dialog.message == told;
    EXPECT_TRUE(shown);
}

// args: the ping group range of its own network, and what the window should show: "ping" (a
// ping of the loopback answers) or the status line's text with Ping grey. Its exit code
// tells which step failed.
KVT_CHILD_MAIN(ping_without_raw_sockets) {
    if (!netutil_test::enter_private_network().empty()) return 20;
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << args.at(0) << "\n";
    // Without the privilege of raw sockets, as an ordinary user is: the system's ping group
    // range alone decides whether it may ping.
    if (!netutil_test::give_up_capability(CAP_NET_RAW)) return 21;
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[KVT]\n");
    if (!WinSockStartup()) return 22;
    ping::choose_method();
    HWND window = ping::create_ping_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    if (!window) return 23;
    SetDlgItemTextA(window, IDC_HOST, "127.0.0.1");
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_HOST, CBN_EDITCHANGE), 0);
    int failed = 0;
    if (args.at(1) == "ping") {
        ping::run_action(true);
        char line[600] = "";
        SendMessageA(GetDlgItem(window, IDC_REPLIES), LB_GETTEXT, 0, LPARAM(line));
        if (std::string(line).rfind("127.0.0.1 - [Responded, ", 0) != 0) {
            std::fprintf(stderr, "the ping's line: %s\n", line);
            failed = 24;
        }
    } else {
        char status[200] = "";
        GetDlgItemTextA(window, IDC_STATUS, status, sizeof status);
        if (args.at(1) != status) {
            std::fprintf(stderr, "the status line: %s\n", status);
            failed = 25;
        } else if (IsWindowEnabled(GetDlgItem(window, IDC_PING))) {
            failed = 26;
        }
    }
    DestroyWindow(window);
    ping::stop_worker();
    return failed;
}

TEST(PingWithoutRawSockets, TheSystemsPingGroupsDecide) {
    struct Case {
        const char* range;
        const char* shown;
    } cases[] = {
        {"0 0", "ping"},
        {"1 0", "Ping needs root, or a group in net.ipv4.ping_group_range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        EXPECT_EQ(kvt::testing::run_child("ping_without_raw_sockets", {c.range, c.shown}), 0);
    }
}

} // namespace
