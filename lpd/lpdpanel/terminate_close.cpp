// The signal handler only writes a byte to a pipe (all a handler may safely do); a thread waiting
// on the pipe posts the close to the frame, whose own thread then runs the ordinary close.
#include "terminate_close.h"

#include "win/user.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace lpdpanel {
namespace {

int wake_pipe[2] = {-1, -1};

void on_terminate(int) {
    const char byte = 1;
    const int saved = errno;
    if (write(wake_pipe[1], &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

void close_on_terminate(HWND frame) {
    if (wake_pipe[0] >= 0 || pipe2(wake_pipe, O_CLOEXEC) != 0) return;
    std::thread([frame] {
        char byte;
        while (read(wake_pipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        PostMessageA(frame, WM_CLOSE, 0, 0);
    }).detach();
    struct sigaction action {};
    action.sa_handler = on_terminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace lpdpanel
