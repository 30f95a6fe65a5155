// A program started just as the last program on the X server ends shows its window: the server,
// left without clients, resets and refuses connections for a moment, and a program that opened
// its display in that moment ran on without a window. A program whose first connection the
// server closes at once, as a resetting server does, shows its window once the server takes
// connections; and programs started in a row, each a program of its own on a fresh root and
// desktop right after the last one ended, all show theirs (KVT_START_COUNT starts, default 10).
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
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

// A program of the test's own (show_window_when_told), started on a fresh root and desktop
// with the given variables set for it alone; it waits to be told to make its window.
class ToldProgram {
  public:
    explicit ToldProgram(const std::vector<std::pair<std::string, std::string>>& variables)
        : root_("start-root"), desktop_("start-desktop") {
        if (::pipe(ready_) != 0 || ::pipe(go_) != 0) return;
        std::vector<std::pair<std::string, std::string>> all = {{"KVT_ROOT", root_.path()},
                                                                {"KVT_DESKTOP", desktop_.path()}};
        all.insert(all.end(), variables.begin(), variables.end());
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
        for (const auto& [name, value] : all) {
            const char* now = std::getenv(name.c_str());
            saved.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        pid_ = kvt::testing::spawn_child("show_window_when_told",
                                         {std::to_string(ready_[1]), std::to_string(go_[0])});
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ::close(ready_[1]);
        ::close(go_[0]);
    }
    ~ToldProgram() {
        ::close(ready_[0]);
        ::close(go_[1]);
    }
    ToldProgram(const ToldProgram&) = delete;
    ToldProgram& operator=(const ToldProgram&) = delete;

    // Waits until the program is loaded and waiting; false when it never got there.
    bool ready() {
        char byte = 0;
        return pid_ > 0 && ::read(ready_[0], &byte, 1) == 1;
    }
    bool tell() {
        const char byte = 1;
        return ::write(go_[1], &byte, 1) == 1;
    }
    // Its exit code: 0 shown, 1 without an X window, else another failure (a signal that
    // ended it as 1000 + its number; -1 when it did not end in time and was ended).
    int result() {
        if (pid_ <= 0) return -1;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kvt::testing::stop_process(pid_);
                return -1;
            }
            std::this_thread::sleep_for(5ms);
        }
        if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    kvt::testing::FreshDirectory root_, desktop_;
    int ready_[2] = {-1, -1}, go_[2] = {-1, -1};
    pid_t pid_ = -1;
};

int start_count() {
    const char* count = std::getenv("KVT_START_COUNT");
    const int n = count ? std::atoi(count) : 0;
    return n > 0 ? n : 10;
}

// Programs started in a row, each on a fresh root and desktop right after the one before it
// ended, with nothing else on the server: each end leaves the server without clients, and it
// resets just as the next program opens its display.
TEST(X11Start, ProgramsStartedInARowEachShowTheirWindow) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    const int count = start_count();
    int without_window = 0, failed = 0;
    std::string codes;
    for (int i = 0; i < count; ++i) {
        ToldProgram program({});
        const bool told = program.ready() && program.tell();
        const int code = program.result();
        if (!told || code != 0) {
            ++failed;
            codes += " " + std::to_string(i) + ":" + std::to_string(code);
        }
        if (code == 1) ++without_window;
    }
    EXPECT_EQ(without_window, 0) << "of " << count << " starts ran without a window";
    EXPECT_EQ(failed, 0) << "of " << count << " starts (start:code" << codes << ")";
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

    ToldProgram program({{"DISPLAY", ":" + std::to_string(number)}, {"KVT_DISPLAY", "x11"}});
    ASSERT_TRUE(program.ready());
    ASSERT_TRUE(program.tell());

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
    const int code = program.result();
    kvt::testing::stop_process(server);
    EXPECT_EQ(code, 0) << (code == 1 ? "the program runs without a window" : "");
}

} // namespace
