// The remote shell as a user meets it: the built program started from a fresh root and desktop
// with the README's command line on a private X server, with and without a window manager, in
// a network of the test's own (port 514 and the reserved ports are free there) against Debian's
// in.rshd run per connection by socat. The host, command and user are typed into their fields
// with real keys and Execute is clicked; the command's effect is read on the server's side,
// and its output line is selected in the list, copied through the Edit menu and read back
// from the X clipboard. An ordinary user (nobody) is told that the service's reserved ports
// need privilege. A host code set chosen in Options > Character Set makes a Latin-1 host's
// output (in.rshd) and an EBCDIC host's request and output (a scripted server) read right.
#include "net_namespace.h"
#include "program_runner.h"
#include "walk_support.h"

#include "testing/desktop_walk.h"
#include "testing/drawn_words.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef RMTSHL32_PROGRAM
#error "RMTSHL32_PROGRAM names the built program"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;

// Where things are at the window's first size, from its top-left corner (the layer draws the
// frame also under a manager): the three fields (their text from field_left on), Execute, the Edit
// menu and its Copy item, and the list's second line (the first is the status line).
constexpr int field_left = 95, field_width = 320;
constexpr int host_x = 225, host_y = 57;
constexpr int command_x = 255, command_y = 83;
constexpr int user_x = 225, user_y = 109;
constexpr int execute_x = 467, execute_y = 58;
constexpr int edit_menu_x = 22, edit_menu_y = 31, options_menu_x = 70;
constexpr int copy_item_x = 40, copy_item_y = 50;
constexpr int output_line_x = 100, output_line_y = 157, first_line_y = 146;
constexpr ScreenRect output_list{10, 140, 520, 290};
constexpr ScreenRect cancel_button{424, 74, 87, 22};

using kvt::testing::file_text;

class RemoteShellUserPath : public kvt::testing::WalkTest {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        if (::access("/usr/sbin/in.rshd", X_OK) != 0 || ::access("/usr/bin/socat", X_OK) != 0)
            GTEST_SKIP() << "rsh-server or socat is not installed";
        if (::geteuid() != 0) GTEST_SKIP() << "in.rshd runs as root";
        const std::string why_not = netutil_test::enter_private_network();
        if (!why_not.empty()) GTEST_SKIP() << why_not;
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "mount namespaces are not allowed here";
        // root's home, private to this mount namespace: a .rhosts that trusts root from the
        // loopback, and where the command run there leaves its mark.
        ASSERT_FALSE(home_.path().empty());
        std::ofstream(home_.path() + "/.rhosts") << "127.0.0.1 root\nlocalhost root\n";
        std::filesystem::permissions(home_.path() + "/.rhosts",
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write);
        ASSERT_EQ(::mount(home_.path().c_str(), "/root", nullptr, MS_BIND, nullptr), 0);
        socat_ = ::fork();
        if (socat_ == 0) {
            // in.rshd expects the connection as its standard input, output and error.
            ::execl("/usr/bin/socat", "socat", "TCP-LISTEN:514,bind=127.0.0.1,reuseaddr,fork",
                    "EXEC:/usr/sbin/in.rshd,nofork,stderr", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_TRUE(netutil_test::wait_tcp_listening(514));
    }
    void TearDown() override {
        kvt::testing::stop_process(second_);
        kvt::testing::stop_process(shell_);
        if (socat_ > 0) {
            ::kill(socat_, SIGTERM);
            ::waitpid(socat_, nullptr, 0);
        }
        ::umount("/root");
    }

    void execute(bool as_nobody, const std::string& command, const std::string& user = "root",
                 int character_set = 0);
    pid_t start_copy(bool as_nobody);
    void type_and_execute(unsigned long window, const std::string& command,
                          const std::string& user = "root", int character_set = 0);
    void choose_character_set(int position);
    std::string copied_line(int line_y, const std::string& wanted);

    kvt::testing::FreshDirectory home_{"rsh-home"};
    kvt::testing::FreshDirectory root_{"rsh-root"}, desktop_{"rsh-desk"};
    pid_t socat_ = -1;
    pid_t shell_ = -1, second_ = -1;
    kvt::testing::XInput* x = nullptr;
    unsigned long window_ = 0;
    ScreenRect area, list;
    std::vector<std::uint32_t> empty_list;
};

// Options > Character Set opened by its keys, and the code set at `position` in it (from 1)
// chosen; the menu has closed again.
void RemoteShellUserPath::choose_character_set(int position) {
    x->move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(window_, 10s)) << "the window did not get the keyboard";
    }
    // The fields' labels, which the Options menu covers, and the top of the list, which the
    // Character Set popup covers; neither holds a blinking caret.
    const ScreenRect labels{area.x + 10, area.y + 45, 80, 70};
    const ScreenRect list_top{area.x + output_list.x + 4, area.y + output_list.y + 4, 300, 80};
    // Read once the window is drawn: the labels show in black and the empty list is white.
    auto share = [&](const ScreenRect& part, std::uint32_t colour) {
        return kvt::testing::share_of(kvt::testing::capture(*x, part),
                                      {0, 0, part.width, part.height}, colour);
    };
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return share(labels, 0x000000) > 0 && share(list_top, 0xFFFFFF) == 1.0; }, 10s))
        << "the window is not drawn";
    const auto labels_closed = kvt::testing::capture(*x, labels).pixels;
    const auto list_closed = kvt::testing::capture(*x, list_top).pixels;
    x->key("o", true);
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, labels).pixels != labels_closed; }, 10s))
        << "Alt+O did not open the Options menu";
    x->key("c");
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, list_top).pixels != list_closed; }, 10s))
        << "C did not open the Character Set menu";
    for (int i = 1; i < position; ++i) x->key("Down");
    x->key("Return");
    // Waited for, not required: a list that takes the focus as the menu ends draws its mark
    // there. A menu left open would take the typing after it, which the checks after see.
    kvt::testing::eventually(
        [&] {
            return kvt::testing::capture(*x, labels).pixels == labels_closed &&
                   kvt::testing::capture(*x, list_top).pixels == list_closed;
        },
        10s);
}

// Starts the program (as nobody when `as_nobody`: an ordinary user, whose root and desktop
// are its own), chooses the host's code set at `character_set` in its menu when one is given,
// types the host, the command and the user into their fields with real keys and clicks Execute;
// the list's part of the screen as it was before the click is kept.
void RemoteShellUserPath::execute(bool as_nobody, const std::string& command,
                                  const std::string& user, int character_set) {
    ASSERT_NO_FATAL_FAILURE(start_display());
    x = &display.input();
    if (as_nobody && kvt::testing::program_on_path("setpriv").empty())
        GTEST_SKIP() << "setpriv is not installed";
    shell_ = start_copy(as_nobody);
    ASSERT_GT(shell_, 0);
    const unsigned long window = x->wait_for_window("Remote Shell", 20s);
    ASSERT_NE(window, 0u) << "the remote shell did not open";
    type_and_execute(window, command, user, character_set);
}

// A copy of the program on the walk's root and desktop.
pid_t RemoteShellUserPath::start_copy(bool as_nobody) {
    std::string program = RMTSHL32_PROGRAM;
    std::vector<std::string> arguments;
    if (as_nobody) {
        program = kvt::testing::program_on_path("setpriv");
        if (program.empty()) return -1;
        arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", RMTSHL32_PROGRAM};
        for (const auto* directory : {&root_, &desktop_})
            if (::chown(directory->path().c_str(), 65534, 65534) != 0) return -1;
    }
    return kvt::testing::start_program(program, arguments, display.display_name(), root_.path(),
                                       desktop_.path());
}

void RemoteShellUserPath::type_and_execute(unsigned long window, const std::string& command,
                                           const std::string& user, int character_set) {
    window_ = window;
    area = x->area(window);
    ASSERT_EQ(area.width, 545) << "the places below assume the window's first size";
    if (character_set > 0) {
        ASSERT_NO_FATAL_FAILURE(choose_character_set(character_set));
    }
    // Each field takes the keyboard from a click on it; its text shows as it is typed. Keys
    // wait until the field shows its caret: a manager that sees the click first (openbox's
    // click-to-focus grab) lets keys sent at once overtake it.
    auto type_into = [&](int field_x, int field_y, const std::string& text) {
        const ScreenRect field{area.x + field_left, area.y + field_y - 8, field_width, 16};
        // A window just opened may still be painting the field: its look is taken once settled.
        auto before = kvt::testing::capture(*x, field).pixels;
        kvt::testing::eventually(
            [&] {
                auto now = kvt::testing::capture(*x, field).pixels;
                const bool settled = now == before;
                before = std::move(now);
                return settled;
            },
            10s);
        x->click(area.x + field_x, area.y + field_y);
        // The click gives the window the X focus too, which the keys must wait for: sent at once
        // they could still reach the window that had it (the first copy's, say).
        x->wait_for_focus(window, 10s);
        kvt::testing::eventually([&] { return kvt::testing::capture(*x, field).pixels != before; },
                                 10s);
        x->type(text, &field);
    };
    type_into(host_x, host_y, "127.0.0.1");
    type_into(command_x, command_y, command);
    // The field starts with the local user (the login name): the typed name replaces it.
    type_into(user_x, user_y, "");
    x->key("End");
    for (int i = 0; i < 16; ++i) x->key("BackSpace");
    x->type(user);
    list = {area.x + output_list.x, area.y + output_list.y, output_list.width, output_list.height};
    empty_list = kvt::testing::capture(*x, list).pixels;
    x->click(area.x + execute_x, area.y + execute_y);
}

// The list's line at `line_y` in the window, selected and copied through the Edit menu, as the
// clipboard then holds it (up to its first line end) once it holds `wanted`, else as it holds.
std::string RemoteShellUserPath::copied_line(int line_y, const std::string& wanted) {
    std::string copied;
    kvt::testing::eventually([&] {
        x->click(area.x + output_line_x, area.y + line_y);
        x->click(area.x + edit_menu_x, area.y + edit_menu_y);
        x->click(area.x + copy_item_x, area.y + copy_item_y);
        copied = kvt::testing::clipboard_text(display.display_name(), 2s);
        return copied.find(wanted) != std::string::npos;
    });
    return copied.substr(0, copied.find_first_of("\r\n"));
}

TEST_P(RemoteShellUserPath, ACommandTypedAndExecutedShowsItsOutput) {
    ASSERT_NO_FATAL_FAILURE(execute(false, "echo walked-$((6*7)); echo marked > walk-marker"));
    kvt::testing::XInput& x = *this->x;

    // The server's side: the command ran in root's home there.
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return file_text(home_.path() + "/walk-marker") == "marked\n"; }, 20s))
        << "the command did not run on the server";
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::capture(x, list).pixels != empty_list;
    })) << "the list shows nothing";

    // The output line, selected and copied through the Edit menu, is what the command printed.
    EXPECT_EQ(copied_line(output_line_y, "walked-42"), "walked-42")
        << "Edit > Copy did not copy the output line";

    // The look is read once the last click's repaint has settled, or at the bound.
    kvt::testing::Screenshot shot;
    kvt::testing::eventually([&] {
        shot = kvt::testing::capture(x, area);
        return kvt::testing::faults_of_look(shot, true).empty() &&
               kvt::testing::shows_raised_edge(shot, cancel_button);
    });
    for (const std::string& fault : kvt::testing::faults_of_look(shot, true))
        ADD_FAILURE() << fault;
    EXPECT_TRUE(kvt::testing::shows_raised_edge(shot, cancel_button)) << "a flat Cancel button";
    if (HasFailure())
        kvt::testing::capture(x, {0, 0, 1024, 768})
            .save_ppm(std::string(RSH_TEST_OUTPUT_DIR) + "/remote_shell_user_path.ppm");

    // Its About box names the program.
    EXPECT_EQ(netutil_test::about_box_fault(x, "About Remote Shell", with_window_manager()), "");
}

// The host's code set, ISO 8859-1, chosen in the menu (its second entry): the command's
// Latin-1 output reads right in the list, as Edit > Copy gives it.
TEST_P(RemoteShellUserPath, ALatin1HostsOutputReadsRightInTheCharacterSetChosen) {
    ASSERT_NO_FATAL_FAILURE(execute(false, "printf 'caf\\351 cr\\350me\\n'", "root", 2));
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::capture(*x, list).pixels != empty_list;
    })) << "the list shows nothing";
    EXPECT_EQ(copied_line(output_line_y, "caf\xC3\xA9"), "caf\xC3\xA9 cr\xC3\xA8me");
}

// A server of the test's own in place of in.rshd, on the service's port: it takes one request,
// keeps what it received and answers with `answer` after the status byte.
class ScriptedShellServer {
  public:
    explicit ScriptedShellServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(514);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening_ =
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listener_, 1) == 0;
        if (listening_) serving_ = std::thread([this] { serve(); });
    }
    ~ScriptedShellServer() {
        if (serving_.joinable()) serving_.join();
        ::close(listener_);
    }
    bool listening() const { return listening_; }
    // What the request carried, once the server has answered (empty when no request came).
    std::string received() {
        if (serving_.joinable()) serving_.join();
        return received_;
    }

  private:
    void serve() {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 30000) != 1) return;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        // The request is four strings, each ended by its NUL.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string got;
        while (std::count(got.begin(), got.end(), '\0') < 4 &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 1000) != 1) continue;
            char block[256];
            const ssize_t n = ::recv(connection, block, sizeof block, 0);
            if (n <= 0) break;
            got.append(block, size_t(n));
        }
        received_ = got;
        const std::string reply = std::string(1, '\0') + answer_;
        (void)!::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(connection);
    }

    std::string answer_;
    int listener_ = -1;
    bool listening_ = false;
    std::string received_;
    std::thread serving_;
};

// An EBCDIC 037 host (the menu's sixth entry): the request goes out in EBCDIC and the host's
// EBCDIC answer, accents included, reads right in the list.
TEST_P(RemoteShellUserPath, AnEbcdicHostIsReadAndWrittenInTheCharacterSetChosen) {
    ::kill(socat_, SIGTERM);
    ::waitpid(socat_, nullptr, 0);
    socat_ = -1;
    // "Grüße, café" and a line end in EBCDIC 037.
    ScriptedShellServer server("\xC7\x99\xDC\x59\x85\x6B\x40\x83\x81\x86\x51\x25");
    ASSERT_TRUE(server.listening()) << "the service's port is taken";
    ASSERT_NO_FATAL_FAILURE(execute(false, "echo ebcdic", "root", 6));
    const std::string request = server.received();
    // "0", then the users, then "echo ebcdic", each in EBCDIC and ended by its NUL.
    EXPECT_EQ(request.substr(0, 2), std::string("\xF0\0", 2)) << ::testing::PrintToString(request);
    const std::string command("\x85\x83\x88\x96\x40\x85\x82\x83\x84\x89\x83\0", 12);
    EXPECT_TRUE(request.size() > command.size() &&
                request.substr(request.size() - command.size()) == command)
        << ::testing::PrintToString(request);
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::capture(*x, list).pixels != empty_list;
    })) << "the list shows nothing";
    EXPECT_EQ(copied_line(output_line_y, "caf\xC3\xA9"), "Gr\xC3\xBC\xC3\x9F"
                                                         "e, caf\xC3\xA9");
}

// An ordinary user cannot send from a reserved port, which the service requires: the list
// says so on two lines that fit its width, nothing says a command finished, and nothing runs on
// the server.
TEST_P(RemoteShellUserPath, AnOrdinaryUserIsToldThatReservedPortsNeedPrivilege) {
    ASSERT_NO_FATAL_FAILURE(execute(true, "echo marked > walk-marker"));
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::capture(*x, list).pixels != empty_list;
    })) << "the list shows nothing";
    const std::string first = copied_line(first_line_y, "Only the administrator");
    const std::string second = copied_line(output_line_y, "requires.");
    EXPECT_EQ(first + " " + second,
              "Only the administrator can send from a reserved local port (512 to 1023), which "
              "the remote shell service requires.");
    // Below the two lines the list is empty, and no line runs out of sight on the right.
    const int line_height = output_line_y - first_line_y;
    const kvt::testing::Screenshot shot = kvt::testing::capture(*x, list);
    const ScreenRect third_line{0, output_line_y + line_height - output_list.y - line_height / 2,
                                list.width - 20, line_height};
    EXPECT_EQ(kvt::testing::share_of(shot, third_line, 0xFFFFFF), 1.0)
        << "a line follows the refusal";
    EXPECT_FALSE(std::filesystem::exists(home_.path() + "/walk-marker"))
        << "the command ran on the server";
}

// With no user name in the settings the local user is the login name of the user running the
// program (root here); a remote user that does not trust it is refused by the service, and the
// list says which local and remote names the request asked for, below the service's reason.
TEST_P(RemoteShellUserPath, ARefusalNamesTheLocalAndRemoteUsers) {
    ASSERT_NO_FATAL_FAILURE(execute(false, "echo marked > walk-marker", "daemon"));
    const int line_height = output_line_y - first_line_y;
    EXPECT_EQ(copied_line(output_line_y, "denied"), "Permission denied.");
    EXPECT_EQ(copied_line(output_line_y + line_height, "refused"),
              "The host refused local user \"root\" as remote user \"daemon\".");
    EXPECT_FALSE(std::filesystem::exists(home_.path() + "/walk-marker"))
        << "the command ran on the server";
}

// F1 held down while a menu item is highlighted shows that item's help instead of running it,
// on the path a user takes: the Options menu opened with a click, Down onto Display Options...,
// F1 held until the server has repeated it after the menu closed, then let go. The help window
// says which topic it was asked for (the Options dialogs' own), not the program's.
TEST_P(RemoteShellUserPath, F1HeldInAnOpenMenuShowsTheHighlightedItemsHelp) {
    ASSERT_NO_FATAL_FAILURE(start_display());
    x = &display.input();
    std::filesystem::create_directories(root_.path() + "/c/WINDOWS");
    std::ofstream(root_.path() + "/c/WINDOWS/rmtshl32.hlp") << "";
    // The window stands right of where the help opens, so that neither hides the other.
    std::ofstream(root_.path() + "/c/WINDOWS/KVTPRO.INI")
        << "[Remote Shell]\nLeft=460\nTop=5\nRight=1005\nBottom=450\n";
    shell_ = kvt::testing::start_program(RMTSHL32_PROGRAM, {}, display.display_name(), root_.path(),
                                         desktop_.path());
    ASSERT_GT(shell_, 0);
    const unsigned long window = x->wait_for_window("Remote Shell", 20s);
    ASSERT_NE(window, 0u) << "the remote shell did not open";
    area = x->area(window);
    x->move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(window, 10s));
    }
    const ScreenRect below_bar{area.x, area.y + 40, area.width, 80};
    const auto closed = kvt::testing::capture(*x, below_bar).pixels;
    x->click(area.x + options_menu_x, area.y + edit_menu_y);
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, below_bar).pixels != closed; }, 10s))
        << "the click did not open the Options menu";
    const auto opened = kvt::testing::capture(*x, below_bar).pixels;
    x->key("Down");
    ASSERT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, below_bar).pixels != opened; }, 10s))
        << "Down highlighted nothing";
    x->press_key("F1");
    const unsigned long help = x->wait_for_window("rmtshl32.hlp - Help Contents", 10s);
    // A held key goes on: the server repeats it once the menu has closed.
    const bool repeated = help && x->wait_for_repeats({window, help}, 3, 10s);
    x->release_key("F1");
    ASSERT_NE(help, 0u) << "F1 in the open menu showed no help";
    ASSERT_TRUE(repeated) << "the server did not repeat the held F1";
    // The repeats are taken before the input after them: a click on the caption (a manager
    // may have made the help active) and Alt+O, which opens the menu again.
    x->click(area.x + area.width / 2, area.y + 10);
    if (with_window_manager()) {
        ASSERT_TRUE(x->wait_for_focus(window, 10s));
    }
    const ScreenRect options_popup{area.x + options_menu_x - 20, area.y + 42, 90, 30};
    const auto before_reopening = kvt::testing::capture(*x, options_popup).pixels;
    x->key("o", true);
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return kvt::testing::capture(*x, options_popup).pixels != before_reopening; }, 10s))
        << "Alt+O after the help did not open the Options menu";
    EXPECT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::shows_words(kvt::testing::capture(*x, x->area(help)),
                                         "Asked for: context 65601.", RGB(192, 192, 192),
                                         DEFAULT_GUI_FONT);
    })) << "the help was asked for another topic than Display Options'";
    EXPECT_FALSE(x->has_window("Display Options")) << "the menu's command ran";
    if (HasFailure())
        kvt::testing::capture(*x, {0, 0, 1024, 768})
            .save_ppm(std::string(RSH_TEST_OUTPUT_DIR) + "/remote_shell_menu_help.ppm");
}

// Two copies at once: while the first copy's command runs (it waits for the second's mark),
// the second copy's Execute to the same host connects too, from the next reserved port down,
// and both commands run.
TEST_P(RemoteShellUserPath, TwoCopiesRunTheirCommandsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(
        execute(false, "for i in $(seq 300); do [ -e two-marker ] && break; sleep 0.1; done; "
                       "echo one > one-marker"));
    const unsigned long first = x->wait_for_window("Remote Shell", 1s);
    ASSERT_TRUE(kvt::testing::eventually([&] {
        return kvt::testing::capture(*x, list).pixels != empty_list;
    })) << "the first copy's list shows nothing";

    second_ = start_copy(false);
    ASSERT_GT(second_, 0);
    unsigned long second = 0;
    ASSERT_TRUE(kvt::testing::eventually(
        [&] {
            for (unsigned long w : netutil_test::shown_windows(*x, "Remote Shell"))
                if (w != first) second = w;
            return second != 0;
        },
        20s))
        << "the second copy did not open";
    if (with_window_manager()) {
        ASSERT_TRUE(kvt::testing::eventually([&] { return x->area(second).width == 545; }, 10s));
    }
    ASSERT_NO_FATAL_FAILURE(type_and_execute(second, "echo two > two-marker"));

    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return file_text(home_.path() + "/two-marker") == "two\n"; }, 20s))
        << "the second copy's command did not run while the first one's ran";
    EXPECT_TRUE(kvt::testing::eventually(
        [&] { return file_text(home_.path() + "/one-marker") == "one\n"; }, 40s))
        << "the first copy's command did not run";
    if (HasFailure())
        kvt::testing::capture(*x, {0, 0, 1024, 768})
            .save_ppm(std::string(RSH_TEST_OUTPUT_DIR) + "/remote_shell_two_copies.ppm");
}

INSTANTIATE_TEST_SUITE_P(Desktop, RemoteShellUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
