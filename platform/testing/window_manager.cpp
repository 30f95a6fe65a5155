// Starting openbox on a private display and waiting for it to manage the screen.
#include "testing/window_manager.h"

#include "testing/program_runs.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvt::testing {
namespace {

// A manager that follows the extended hints names its check window on the root.
bool manager_present(Display* display) {
    // With False the atom is created when it does not exist yet, so asking before any manager has
    // started is harmless: the property is then just not found.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The call returns Success for a missing property too, so the item count decides. The length
    // of 1 asks for one 32-bit unit, which is exactly one window id.
    bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                    XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                 data && count == 1;
    if (data) XFree(data);
    return found;
}

// The manager names itself before it has finished starting (and may drop what arrives
// meanwhile): it is ready when it frames a window mapped now.
bool frames_a_new_window(Display* display, std::chrono::steady_clock::time_point deadline) {
    ::Window root = DefaultRootWindow(display);
    ::Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    // Without a manager at work the probe stays a child of the root. A manager that frames it puts
    // a window of its own between the two, and the loop below looks for that change of parent.
    XMapWindow(display, probe);
    XSync(display, False);
    bool framed = false;
    for (int round = 1; !framed && std::chrono::steady_clock::now() < deadline; ++round) {
        // Each failed round sleeps 20 ms, so the request is repeated about every 200 ms.
        if (round % 10 == 0) {
            // Asked again: the first request may have been one of those dropped.
            XUnmapWindow(display, probe);
            XMapWindow(display, probe);
            XSync(display, False);
        }
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, probe, &r, &parent, &children, &count)) {
            if (children) XFree(children);
            framed = parent != root;
        }
        if (!framed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Also reached on a timeout, so the probe does not stay on the test's screen.
    XDestroyWindow(display, probe);
    XSync(display, False);
    return framed;
}

} // namespace

bool manager_frames_new_windows(const std::string& display_name, std::chrono::seconds limit) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return false;
    // The limit counts from here, after the connection has been opened.
    const bool framed = frames_a_new_window(display, std::chrono::steady_clock::now() + limit);
    XCloseDisplay(display);
    return framed;
}

std::string WindowManager::program() {
    return program_on_path("openbox");
}

bool WindowManager::start(const std::string& display_name, std::string* why) {
    std::string openbox = program();
    if (openbox.empty()) {
        *why = "openbox is not installed";
        return false;
    }
    // Opened before the fork, so that a failure here leaves no process to end.
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) {
        *why = "cannot open " + display_name;
        return false;
    }
    // Both values are taken before the fork, since in the child getpid and gettid would describe
    // the child.
    const pid_t test_process = ::getpid();
    const bool on_main_thread = ::gettid() == test_process;
    manager_ = ::fork();
    if (manager_ == 0) {
        end_with_test_process(test_process, on_main_thread);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("DISPLAY", display_name.c_str(), 1);
        ::execl(openbox.c_str(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    bool up = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // A failed fork leaves manager_ at -1, which skips the loop and reports failure below.
    while (manager_ > 0 && !up && std::chrono::steady_clock::now() < deadline) {
        up = manager_present(display);
        if (!up) {
            // A manager that has already exited is reaped here. Its pid is dropped, since the
            // system may give it to another process, and the loop ends without using up the
            // deadline.
            if (::waitpid(manager_, nullptr, WNOHANG) == manager_) manager_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Both waits share the one deadline: if the name took 12 of the 15 seconds, 3 are left for the
    // frame.
    up = up && frames_a_new_window(display, deadline);
    XCloseDisplay(display);
    if (!up) {
        stop();
        *why = "openbox did not take the screen";
    }
    return up;
}

void WindowManager::stop() {
    stop_process(manager_);
    manager_ = -1;
}

} // namespace kvt::testing
