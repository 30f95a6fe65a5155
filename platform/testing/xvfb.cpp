// Starting and ending a private Xvfb server for a test.
#include "testing/xvfb.h"

#include "testing/program_runs.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kvt::testing {
namespace {

// The network namespace the test process started in. A server started in a namespace of a
// test's own would find every display free there and take :0 beside the others, whose compiled
// keymaps in /tmp it then overwrites; in the first namespace the displays are the machine's,
// and clients in any namespace reach it through its socket file.
int starting_network_namespace() {
    static const int namespace_fd = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    return namespace_fd;
}
// Opened as the test starts, before any test leaves the namespace.
[[maybe_unused]] const int opened_at_start = starting_network_namespace();

} // namespace

std::string Xvfb::program() {
    return program_on_path("Xvfb");
}

void Xvfb::set_screen_size(int width, int height) {
    screen_ = std::to_string(width) + "x" + std::to_string(height) + "x24";
}

bool Xvfb::start(std::string* why) {
    std::string xvfb = program();
    if (xvfb.empty()) {
        *why = "Xvfb is not installed";
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *why = "no pipe for Xvfb";
        return false;
    }
    const pid_t test_process = ::getpid();
    const bool on_main_thread = ::gettid() == test_process;
    server_ = ::fork();
    if (server_ < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *why = "fork failed";
        return false;
    }
    if (server_ == 0) {
        end_with_test_process(test_process, on_main_thread);
        // Fails only where the test never left it (no right to enter a namespace).
        if (starting_network_namespace() >= 0) ::setns(starting_network_namespace(), CLONE_NEWNET);
        ::fcntl(fds[1], F_SETFD, 0);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        // -displayfd: the server picks a free display and writes its number when ready.
        ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen_.c_str(),
                "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[16];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, size_t(n));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        stop();
        *why = "Xvfb did not come up";
        return false;
    }
    display_name_ = ":" + number.substr(0, number.find('\n'));
    return true;
}

bool Xvfb::start_as_display(std::string* why) {
    if (!start(why)) return false;
    ::setenv("DISPLAY", display_name_.c_str(), 1);
    ::setenv("KVT_DISPLAY", "x11", 1);
    return true;
}

void Xvfb::stop() {
    stop_process(server_);
    server_ = -1;
}

} // namespace kvt::testing
