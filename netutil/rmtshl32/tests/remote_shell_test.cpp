// The remote shell client: its line splitting and request bytes as data, then the real window
// in the test's own process, in a private network (port 514 and the reserved ports are free
// there), against a scripted server and against Debian's in.rshd run per connection by socat.
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "net_namespace.h"
#include "output_lines.h"
#include "privileges.h"
#include "program_runner.h"
#include "rmtshl32_ids.h"
#include "rsh_client.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include "kvtut32.h"
#include "win/gdi.h"
#include "win/kernel.h"

using namespace std::chrono_literals;

namespace {

TEST(RemoteShellLines, BlocksBecomeLines) {
    struct Case {
        std::vector<std::string> blocks;
        std::vector<std::string> lines;
    } cases[] = {
        {{"x\r\ny\n"}, {"x", "y"}},
        {{std::string("x\r\0y\n", 5)}, {"x", "y"}},
        {{"x\r", "\ny\n"}, {"x", "y"}}, // CR LF split across blocks: one line end
        {{"a\tb\n"}, {"a b"}},
        {{"a\rb\n"}, {"ab"}},
        {{"partial"}, {"partial"}},
        {{std::string(300, 'w') + "\n"}, {std::string(255, 'w'), std::string(45, 'w')}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        rsh::OutputLines splitter([&](const std::string& line) {
            lines.push_back(line);
            return true;
        });
        for (const std::string& block : c.blocks) splitter.feed(block);
        splitter.flush();
        EXPECT_EQ(lines, c.lines);
    }
    // With no destination left, the first line stops the feed.
    rsh::OutputLines refusing([](const std::string&) { return false; });
    EXPECT_FALSE(refusing.feed("one\ntwo\n"));
}

TEST(RemoteShellLines, RequestIsFourNulEndedStrings) {
    EXPECT_EQ(rsh::build_request("me", "you", "ls -l"), std::string("0\0me\0you\0ls -l\0", 15));
}

class RemoteShell : public ::testing::Test {
  protected:
    std::string settings_ = "[Remote Shell]\nLogToScreen=1\n";
    void SetUp() override {
        const std::string why = netutil_test::enter_private_network();
        if (!why.empty()) GTEST_SKIP() << why;
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", settings_);
        ASSERT_TRUE(WinSockStartup());
        ASSERT_TRUE(rsh::create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
    }
    void TearDown() override {
        if (rsh::client().window) DestroyWindow(rsh::client().window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    std::vector<std::string> execute(const std::string& host, const std::string& command,
                                     const std::string& user) {
        HWND form = rsh::client().form;
        SetDlgItemTextA(form, IDC_HOST, host.c_str());
        SetDlgItemTextA(form, IDC_COMMAND, command.c_str());
        SetDlgItemTextA(form, IDC_USER, user.c_str());
        SendMessageA(rsh::client().list, LB_RESETCONTENT, 0, 0);
        rsh::execute();
        std::vector<std::string> lines;
        HWND list = rsh::client().list;
        const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::string line(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)), '\0');
            SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(line.data()));
            lines.push_back(line);
        }
        return lines;
    }
};

int listen_on(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
    ::listen(fd, 1);
    return fd;
}

// The request's bytes and port, and an error status whose text still shows as output: the
// command never ran, so nothing says it finished, and the list names the users refused.
TEST_F(RemoteShell, RequestFromTheFirstFreeReservedPort) {
    rsh::client().local_user = "local";
    // 1023 and 1022 are taken: the request goes out from 1021.
    int taken_1023 = listen_on(1023), taken_1022 = listen_on(1022);
    ASSERT_GE(taken_1023, 0);
    ASSERT_GE(taken_1022, 0);
    int server = listen_on(514);
    ASSERT_GE(server, 0);
    std::string request;
    uint16_t source_port = 0;
    std::thread peer([&] {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        int connection = ::accept(server, reinterpret_cast<sockaddr*>(&from), &length);
        source_port = ntohs(from.sin_port);
        char buffer[256];
        while (std::count(request.begin(), request.end(), '\0') < 4) {
            ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, size_t(got));
        }
        const std::string answer = "\1Permission denied.\n";
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(connection);
    });
    const auto lines = execute("127.0.0.1", "who", "remote");
    peer.join();
    ::close(server);
    ::close(taken_1023);
    ::close(taken_1022);
    EXPECT_EQ(request, std::string("0\0local\0remote\0who\0", 19));
    EXPECT_EQ(source_port, 1021);
    const std::vector<std::string> expected = {
        "Started remote shell command request", "Permission denied.",
        "The host refused local user \"local\" as remote user \"remote\"."};
    EXPECT_EQ(lines, expected);
}

// A user without the privilege of reserved ports (this process gives it up) is told why
// nothing runs, the whole of it inside the list's width, and not that a command finished; the
// service gets no connection from a port it would refuse.
KVT_CHILD_MAIN(request_without_reserved_ports) {
    int server = listen_on(514);
    if (server < 0) return 21;
    if (!netutil_test::give_up_capability(CAP_NET_BIND_SERVICE)) return 20;
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Remote Shell]\nLogToScreen=1\n");
    if (!WinSockStartup() || !rsh::create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL))
        return 22;
    HWND form = rsh::client().form;
    SetDlgItemTextA(form, IDC_HOST, "127.0.0.1");
    SetDlgItemTextA(form, IDC_COMMAND, "who");
    SetDlgItemTextA(form, IDC_USER, "remote");
    rsh::execute();
    HWND list = rsh::client().list;
    RECT inside{};
    GetClientRect(list, &inside);
    HDC dc = GetDC(list);
    SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
    std::vector<std::string> lines;
    std::string joined;
    int failed = 0;
    for (int i = 0; i < int(SendMessageA(list, LB_GETCOUNT, 0, 0)); ++i) {
        std::string line(size_t(SendMessageA(list, LB_GETTEXTLEN, WPARAM(i), 0)), '\0');
        SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(line.data()));
        lines.push_back(line);
        joined += (joined.empty() ? "" : " ") + line;
        SIZE size{};
        GetTextExtentPoint32A(dc, line.c_str(), int(line.size()), &size);
        if (size.cx > inside.right) failed = 25; // wider than the list: clipped
    }
    ReleaseDC(list, dc);
    if (lines.size() < 2 ||
        joined != "Only the administrator can send from a reserved local port (512 to 1023), "
                  "which the remote shell service requires.") {
        for (const std::string& line : lines) std::fprintf(stderr, "listed: %s\n", line.c_str());
        failed = 23;
    }
    pollfd waiting{server, POLLIN, 0};
    if (::poll(&waiting, 1, 0) > 0) failed = 24; // a connection came
    DestroyWindow(rsh::client().window);
    ::close(server);
    return failed;
}

TEST_F(RemoteShell, WithoutThePrivilegeOfReservedPortsTheUserIsTold) {
    EXPECT_EQ(kvt::testing::run_child("request_without_reserved_ports"), 0);
}

// A host that cannot be reached runs nothing: the reason is the only line.
TEST_F(RemoteShell, UnreachableHostAndMissingUser) {
    auto lines = execute("127.0.0.1", "who", "remote");
    EXPECT_EQ(lines, std::vector<std::string>{"Unable to connect to host: 127.0.0.1"});
    lines = execute("no-such-host.invalid", "who", "remote");
    EXPECT_EQ(lines, std::vector<std::string>{"Unknown host: no-such-host.invalid"});
}

// F1 held while a menu is open chooses the highlighted item for its help: the Edit commands'
// topic, the Options dialogs' topic, and the program's own for the rest; the command itself
// does not run. Keys go in as the display delivers them; a menu left open is closed after a
// bound, so that a build without the help choice fails instead of waiting.
TEST_F(RemoteShell, F1HeldInAMenuShowsTheHighlightedItemsHelp) {
    constexpr unsigned key_alt = kvt::testing::x_key_left_alt, key_f1 = 67, key_down = 116;
    const struct Case {
        unsigned mnemonic; // X keycode of the popup's letter: E, O, H
        int downs;         // from the popup's first item
        ULONG_PTR topic;
    } cases[] = {
        {26, 0, 65600}, // Copy
        {26, 1, 65600}, // Paste
        {26, 2, 65600}, // Clear Window
        {32, 0, 65601}, // Display Options
        {32, 1, 65601}, // Local User Setup
        {43, 0, 65538}, // Using Remote Shell
    };
    kvt::testing::write_root_file("c/WINDOWS/rmtshl32.hlp", "");
    HWND list = rsh::client().list;
    SendMessageA(list, LB_ADDSTRING, 0, LPARAM("an output line"));
    static bool menu_left_open;
    for (const Case& c : cases) {
        SCOPED_TRACE("popup key " + std::to_string(c.mnemonic) + ", " + std::to_string(c.downs) +
                     " down");
        // Every Edit command is enabled: a line selected, text on the clipboard.
        SendMessageA(list, LB_SETSEL, TRUE, 0);
        if (OpenClipboard(rsh::client().window)) {
            EmptyClipboard();
            HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
            std::memcpy(GlobalLock(text), "paste", 6);
            GlobalUnlock(text);
            SetClipboardData(CF_TEXT, text);
            CloseClipboard();
        }
        kvt::testing::clear_stand_in_records();
        kvt::testing::clear_dialog_answers();
        menu_left_open = false;
        const UINT_PTR bound = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
            menu_left_open = true;
            for (int i = 0; i < 2; ++i) kvt::testing::tap_key(9); // Escape
        });
        kvt::testing::inject_key(key_alt, true);
        kvt::testing::tap_key(c.mnemonic);
        kvt::testing::inject_key(key_alt, false);
        for (int i = 0; i < c.downs; ++i) kvt::testing::tap_key(key_down);
        kvt::testing::inject_key(key_f1, true);
        kvt::testing::pump_messages();
        kvt::testing::inject_key(key_f1, false);
        kvt::testing::pump_messages();
        KillTimer(nullptr, bound);
        EXPECT_FALSE(menu_left_open) << "F1 chose nothing";
        const auto asked = kvt::testing::help_requests();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].command, UINT(HELP_CONTEXT));
        EXPECT_EQ(asked[0].data, c.topic);
        EXPECT_TRUE(kvt::testing::shown_dialogs().empty()) << "the command ran";
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1) << "the command ran";
    }
}

// The program's own loop: accelerators and form first, as the main loop runs them.
void run_program_loop() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (rsh::translate_client_message(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The F1 held for a menu item's help goes on repeating once the menu has closed: the repeats
// ask for no other topic (F1 outside a menu is the program's), while the next press of F1,
// once it was let go, does.
TEST_F(RemoteShell, RepeatsOfTheF1HeldForAMenuItemsHelpAskForNothingMore) {
    constexpr unsigned key_alt = kvt::testing::x_key_left_alt, key_f1 = 67, key_o = 32;
    kvt::testing::write_root_file("c/WINDOWS/rmtshl32.hlp", "");
    kvt::testing::clear_stand_in_records();
    kvt::testing::inject_key(key_alt, true);
    kvt::testing::tap_key(key_o);
    kvt::testing::inject_key(key_alt, false);
    kvt::testing::inject_key(key_f1, true);
    run_program_loop();
    for (int i = 0; i < 3; ++i) kvt::testing::inject_key(key_f1, true); // the server's repeats
    run_program_loop();
    auto asked = kvt::testing::help_requests();
    ASSERT_EQ(asked.size(), 1u) << "the repeats asked for help again";
    EXPECT_EQ(asked[0].data, 65601u);
    kvt::testing::inject_key(key_f1, false);
    kvt::testing::tap_key(key_f1);
    run_program_loop();
    asked = kvt::testing::help_requests();
    ASSERT_EQ(asked.size(), 2u) << "a new press of F1 asked for no help";
    EXPECT_EQ(asked[1].data, 65538u);
}

// A peer on port 514 that reads one request and answers with `answer`.
class ScriptedShell {
  public:
    explicit ScriptedShell(std::string answer) : server_(listen_on(514)) {
        if (server_ < 0) return;
        peer_ = std::thread([this, answer] {
            int connection = ::accept(server_, nullptr, nullptr);
            char buffer[256];
            while (std::count(request_.begin(), request_.end(), '\0') < 4) {
                ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request_.append(buffer, size_t(got));
            }
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(connection);
        });
    }
    ~ScriptedShell() {
        if (peer_.joinable()) peer_.join();
        if (server_ >= 0) ::close(server_);
    }
    bool listening() const { return server_ >= 0; }
    // The request as received, once the exchange is over.
    const std::string& request() {
        if (peer_.joinable()) peer_.join();
        return request_;
    }

  private:
    int server_;
    std::string request_;
    std::thread peer_;
};

std::vector<std::string> options_menu_items() {
    HMENU options = GetSubMenu(rsh::client().menu, 1);
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(options); ++i) {
        char text[64] = "";
        GetMenuStringA(options, UINT(i), text, sizeof text, MF_BYPOSITION);
        items.push_back(text);
    }
    return items;
}

TEST_F(RemoteShell, NoCodeSetLibraryNoCharacterSetMenuNoConversion) {
    EXPECT_EQ(options_menu_items(),
              (std::vector<std::string>{"&Display Options...", "&Local User Setup..."}));
    EXPECT_FALSE(rsh::client().code_sets.converting());
    ScriptedShell peer(std::string("\0Mixed Case\n", 12));
    ASSERT_TRUE(peer.listening());
    rsh::client().local_user = "local";
    const auto lines = execute("127.0.0.1", "who", "remote");
    EXPECT_EQ(peer.request(), std::string("0\0local\0remote\0who\0", 19));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "Mixed Case");
}

// The list draws PC 437 (its OEM font's characters): the typed command (ANSI code page, UTF-8)
// is put in it before it goes out, and a line copied from the list reaches the clipboard in
// the ANSI code page again.
TEST_F(RemoteShell, CommandAndCopiedLinesCrossBetweenTheListsCharactersAndTheAnsiCodePage) {
    ScriptedShell peer(std::string("\0caf\x82 cr\x8Ame\n", 12));
    ASSERT_TRUE(peer.listening());
    rsh::client().local_user = "local";
    const auto lines = execute("127.0.0.1", "echo caf\xC3\xA9", "remote");
    EXPECT_EQ(peer.request(), std::string("0\0local\0remote\0echo caf\x82\0", 25));
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    SendMessageA(rsh::client().list, LB_SETSEL, TRUE, 1);
    SendMessageA(rsh::client().window, WM_COMMAND, IDM_COPY, 0);
    std::string copied;
    ASSERT_TRUE(OpenClipboard(rsh::client().window));
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        copied = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(copied, "caf\xC3\xA9 cr\xC3\xA8me\r\n");
}

// At the window's first size (the settings' default rectangle) every field and button of the
// form lies inside the client area.
TEST_F(RemoteShell, FormFitsTheWindow) {
    RECT client_rect{};
    GetClientRect(rsh::client().window, &client_rect);
    MapWindowPoints(rsh::client().window, nullptr, reinterpret_cast<POINT*>(&client_rect), 2);
    for (int id : {IDC_HOST, IDC_COMMAND, IDC_USER, IDOK, IDCANCEL}) {
        SCOPED_TRACE(id);
        RECT control{};
        ASSERT_TRUE(GetWindowRect(GetDlgItem(rsh::client().form, id), &control));
        EXPECT_GE(control.left, client_rect.left);
        EXPECT_LE(control.right, client_rect.right);
        EXPECT_LE(control.bottom, client_rect.bottom);
    }
}

// Output beyond the list's bound pushes the oldest lines out; the newest stay, in order.
TEST_F(RemoteShell, ListKeepsTheNewestLines) {
    std::string answer(1, '\0');
    const int output_lines = rsh::kept_list_lines + 2000;
    for (int i = 1; i <= output_lines; ++i) answer += "line " + std::to_string(i) + "\n";
    ScriptedShell peer(answer);
    ASSERT_TRUE(peer.listening());
    rsh::client().local_user = "local";
    const auto lines = execute("127.0.0.1", "yes", "remote");
    ASSERT_EQ(lines.size(), size_t(rsh::kept_list_lines));
    // Of the status line, the output and the closing status line, the last ones are kept.
    const int first_kept = output_lines + 2 - rsh::kept_list_lines;
    EXPECT_EQ(lines.front(), "line " + std::to_string(first_kept));
    EXPECT_EQ(lines[lines.size() - 2], "line " + std::to_string(output_lines));
    EXPECT_EQ(lines.back(), "Finished remote shell command");
}

// The stand-in code-set library on the library path: its code set 2 has only capitals, so text
// goes out in capitals and comes back in small letters.
class RemoteShellWithCodeSets : public RemoteShell {
  protected:
    RemoteShellWithCodeSets() {
        setenv("KVT_LIBPATH", NETUTIL_STAND_IN_DIR, 1);
        settings_ += "CharacterSet=Host Capitals\n";
    }
    ~RemoteShellWithCodeSets() override { unsetenv("KVT_LIBPATH"); }
};

TEST_F(RemoteShellWithCodeSets, CharacterSetMenuFollowsTheSettingAndIsWrittenBack) {
    ASSERT_TRUE(rsh::client().code_sets.converting());
    const auto items = options_menu_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2], "&Character Set");
    HMENU popup = GetSubMenu(GetSubMenu(rsh::client().menu, 1), 2);
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(GetMenuItemCount(popup), 2);
    EXPECT_EQ(GetMenuItemID(popup, 0), UINT(IDM_DISPLAY_OPTIONS + 1));
    EXPECT_EQ(GetMenuItemID(popup, 1), UINT(IDM_DISPLAY_OPTIONS + 2));
    EXPECT_EQ(GetMenuState(popup, IDM_DISPLAY_OPTIONS + 2, MF_BYCOMMAND) & MF_CHECKED,
              UINT(MF_CHECKED));
    // Choosing the Windows code set moves the check mark and is what the exit step keeps.
    SendMessageA(rsh::client().window, WM_COMMAND, IDM_DISPLAY_OPTIONS + 1, 0);
    EXPECT_EQ(GetMenuState(popup, IDM_DISPLAY_OPTIONS + 1, MF_BYCOMMAND) & MF_CHECKED,
              UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuState(popup, IDM_DISPLAY_OPTIONS + 2, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyWindow(rsh::client().window);
    char saved[64] = "";
    GetProfileStringKVT("Remote Shell", "CharacterSet", "", saved, sizeof saved, 0, 0);
    EXPECT_STREQ(saved, "Windows Latin");
    EXPECT_FALSE(rsh::client().code_sets.converting());
}

TEST_F(RemoteShellWithCodeSets, RequestAndOutputAreConvertedStatusLinesAreNot) {
    rsh::client().local_user = "local";
    {
        ScriptedShell peer(std::string("\0MIXED Case\n", 12));
        ASSERT_TRUE(peer.listening());
        const auto lines = execute("127.0.0.1", "who", "remote");
        EXPECT_EQ(peer.request(), std::string("0\0LOCAL\0REMOTE\0WHO\0", 19));
        EXPECT_EQ(lines, (std::vector<std::string>{"Started remote shell command request",
                                                   "mixed case", "Finished remote shell command"}));
    }
    // With the Windows code set chosen, nothing is converted.
    SendMessageA(rsh::client().window, WM_COMMAND, IDM_DISPLAY_OPTIONS + 1, 0);
    ScriptedShell peer(std::string("\0MIXED Case\n", 12));
    ASSERT_TRUE(peer.listening());
    const auto lines = execute("127.0.0.1", "who", "remote");
    EXPECT_EQ(peer.request(), std::string("0\0local\0remote\0who\0", 19));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "MIXED Case");
}

// Debian's in.rshd as root: root's home is a private directory (a mount namespace of the test's
// own) whose .rhosts trusts root from the loopback.
TEST_F(RemoteShell, DebianRshdRunsACommandWithLongOutputAndErrors) {
    if (::access("/usr/sbin/in.rshd", X_OK) != 0 || ::access("/usr/bin/socat", X_OK) != 0)
        GTEST_SKIP() << "rsh-server or socat is not installed";
    if (::geteuid() != 0) GTEST_SKIP() << "in.rshd runs as root";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
        GTEST_SKIP() << "mount namespaces are not allowed here";
    char pattern[] = "/tmp/kvt-rsh-home-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string home = pattern;
    std::ofstream(home + "/.rhosts") << "127.0.0.1 root\nlocalhost root\n";
    std::filesystem::permissions(home + "/.rhosts", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    ASSERT_EQ(::mount(home.c_str(), "/root", nullptr, MS_BIND, nullptr), 0);
    pid_t socat = ::fork();
    if (socat == 0) {
        // in.rshd expects the connection as its standard input, output and error.
        ::execl("/usr/bin/socat", "socat", "TCP-LISTEN:514,bind=127.0.0.1,reuseaddr,fork",
                "EXEC:/usr/sbin/in.rshd,nofork,stderr", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(netutil_test::wait_tcp_listening(514));
    const std::string log = kvt::testing::root_dir() + "/c/rsh.log";
    rsh::client().settings.to_file = true;
    rsh::client().settings.log_file = "C:\\rsh.log";
    rsh::client().local_user = "root";
    const auto lines = execute(
        "127.0.0.1", "echo hello; echo trouble >&2; printf 'a\\tb\\r\\n'; seq 1 3000", "root");
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
    ::umount("/root");
    std::filesystem::remove_all(home);
    ASSERT_EQ(lines.size(), 3005u) << (lines.size() > 1 ? lines[1] : "");
    EXPECT_EQ(lines[0], "Started remote shell command request");
    EXPECT_EQ(lines[1], "hello");
    EXPECT_EQ(lines[2], "trouble");
    EXPECT_EQ(lines[3], "a b");
    EXPECT_EQ(lines[4], "1");
    EXPECT_EQ(lines[3003], "3000");
    EXPECT_EQ(lines[3004], "Finished remote shell command");
    // The log file holds the output lines, without the status lines.
    std::ifstream in(log, std::ios::binary);
    std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(logged.rfind("hello\r\ntrouble\r\na b\r\n1\r\n2\r\n", 0), 0u) << logged.substr(0, 80);
    EXPECT_EQ(logged.size() - logged.rfind("3000\r\n"), 6u);
}

} // namespace
