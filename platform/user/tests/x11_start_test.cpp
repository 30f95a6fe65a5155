// A program started just as the last program on the X server ends shows its window: the server,
// left without clients, resets and refuses connections for a moment, and a program that opened
// its display in that moment ran on without a window. Each start here is a program of its own on
// a fresh root and desktop; the X client that ends before it (the test's own connection, the
// only one) is closed right before the program opens its display. KVT_START_COUNT sets how many
// starts (default 40). And, every time: a program whose first connection the server closes at
// once, as a resetting server does, shows its window once the server takes connections.
#include "recorder.h"
#include "testing/program_runs.h"
#include "testing/user_input.h"
#include "testing/testing.h"
#include "testing/xvfb.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status) come after every header that could use their names.
#include "display/x11/x11_connection.h"
#include "display/x11/x11_window.h"
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

// Says it is ready on args[0], waits for the word on args[1], then makes and shows its window
// and ends with 0 once the server shows it, 1 when it has no X window, 2 when it never shows.
KVT_CHILD_MAIN(show_window_when_told) {
    const int ready = std::atoi(args.at(0).c_str()), go = std::atoi(args.at(1).c_str());
    register_recording_class();
    char byte = 1;
    if (::write(ready, &byte, 1) != 1 || ::read(go, &byte, 1) != 1) return 20;
    HWND hwnd = CreateWindowExA(0, "Recording", "Started", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd) return 21;
    ShowWindow(hwnd, SW_SHOW);
    const ::Window xid = ::Window(kvt::display::x11::x11_window_of(hwnd));
    kvt::display::x11::Connection* connection = kvt::display::x11::Connection::opened();
    if (!xid || !connection) return 1;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < deadline) {
        kvt::testing::pump_messages();
        XWindowAttributes attributes{};
        XLockDisplay(connection->display());
        const bool viewable = XGetWindowAttributes(connection->display(), xid, &attributes) &&
                              attributes.map_state == IsViewable;
        XUnlockDisplay(connection->display());
        if (viewable) return 0;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return 2;
}

// Waits, bounded, until the server left without clients refuses a connection, as it does while
// it resets: the program is told to open its display then. A connection made before the reset
// begins makes the server a client's again and is ended at once to let it reset.
void resetting_server(const std::string& display_name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Display* probe = XOpenDisplay(display_name.c_str());
        if (!probe) return;
        XSync(probe, False);
        XCloseDisplay(probe);
    }
}

int start_count() {
    const char* count = std::getenv("KVT_START_COUNT");
    const int n = count ? std::atoi(count) : 0;
    return n > 0 ? n : 40;
}

TEST(X11Start, AProgramStartedAsTheLastClientEndsShowsItsWindow) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    const int count = start_count();
    int without_window = 0, failed = 0;
    for (int i = 0; i < count; ++i) {
        kvt::testing::FreshDirectory root("start-root"), desktop("start-desktop");
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        const std::string own_root = kvt::testing::root_dir(),
                          own_desktop = kvt::testing::desktop_dir();
        ::setenv("KVT_ROOT", root.path().c_str(), 1);
        ::setenv("KVT_DESKTOP", desktop.path().c_str(), 1);
        // The test's connection is the one client until the program is ready to open its own.
        Display* last = XOpenDisplay(xvfb.display_name().c_str());
        ASSERT_TRUE(last);
        const pid_t child = kvt::testing::spawn_child(
            "show_window_when_told", {std::to_string(ready[1]), std::to_string(go[0])});
        ::setenv("KVT_ROOT", own_root.c_str(), 1);
        ::setenv("KVT_DESKTOP", own_desktop.c_str(), 1);
        ::close(ready[1]);
        ::close(go[0]);
        char byte = 0;
        const bool child_ready = ::read(ready[0], &byte, 1) == 1;
        XSync(last, False);
        XCloseDisplay(last);
        resetting_server(xvfb.display_name());
        const bool told = child_ready && ::write(go[1], &byte, 1) == 1;
        ::close(ready[0]);
        ::close(go[1]);
        const int code = kvt::testing::wait_child(child, 30s);
        if (!told || code != 0) ++failed;
        if (code == 1) ++without_window;
    }
    EXPECT_EQ(without_window, 0) << "of " << count << " starts ran without a window";
    EXPECT_EQ(failed, 0) << "of " << count << " starts";
}

// A display number no server uses: far above those a server picks for itself.
int unused_display_number() {
    for (int n = 600 + int(::getpid() % 300);; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return n;
    }
}

// Listens where a client looks for display `n` first (the abstract socket), for the test to
// answer the first connection as a resetting server does: by closing it.
int listen_as_display(int n) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    std::copy(name.begin(), name.end(), address.sun_path + 1); // sun_path[0] 0: abstract
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, 4) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

TEST(X11Start, AProgramWhoseFirstConnectionTheServerClosesShowsItsWindow) {
    const std::string xvfb = kvt::testing::Xvfb::program();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    const int number = unused_display_number();
    const int listener = listen_as_display(number);
    ASSERT_GE(listener, 0);

    kvt::testing::FreshDirectory root("refused-root"), desktop("refused-desktop");
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const std::string own_root = kvt::testing::root_dir(),
                      own_desktop = kvt::testing::desktop_dir();
    const char* display_now = std::getenv("DISPLAY");
    const char* backend_now = std::getenv("KVT_DISPLAY");
    const std::string own_display = display_now ? display_now : "",
                      own_backend = backend_now ? backend_now : "";
    ::setenv("KVT_ROOT", root.path().c_str(), 1);
    ::setenv("KVT_DESKTOP", desktop.path().c_str(), 1);
    ::setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
    ::setenv("KVT_DISPLAY", "x11", 1);
    const pid_t child = kvt::testing::spawn_child(
        "show_window_when_told", {std::to_string(ready[1]), std::to_string(go[0])});
    ::setenv("KVT_ROOT", own_root.c_str(), 1);
    ::setenv("KVT_DESKTOP", own_desktop.c_str(), 1);
    for (auto [name, value] :
         {std::pair{"DISPLAY", &own_display}, std::pair{"KVT_DISPLAY", &own_backend}}) {
        if (value->empty())
            ::unsetenv(name);
        else
            ::setenv(name, value->c_str(), 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(::write(go[1], &byte, 1), 1);

    // The program's first connection is closed unanswered; then the real server comes up.
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 15000), 1) << "the program never tried the display";
    const int first = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(first, 0);
    ::close(first);
    ::close(listener);
    const pid_t test_process = ::getpid();
    const pid_t server = ::fork();
    if (server == 0) {
        kvt::testing::end_with_test_process(test_process, true);
        const std::string display = ":" + std::to_string(number);
        ::execl(xvfb.c_str(), "Xvfb", display.c_str(), "-nolisten", "tcp", "-screen", "0",
                "1024x768x24", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const int code = kvt::testing::wait_child(child, 30s);
    kvt::testing::stop_process(server);
    ::close(ready[0]);
    ::close(go[1]);
    EXPECT_EQ(code, 0) << (code == 1 ? "the program runs without a window" : "");
}

} // namespace
