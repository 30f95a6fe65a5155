// The server's window as a user meets it on a private X server: with a window manager
// (Debian's openbox) it starts minimised, and once restored its client area shows the window
// colour, read back from the X server's pixels; without one, the minimised window is a small
// caption at the bottom of the screen, and a double click on it restores the window, painted.
#include "tftp_peer.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Status) would rename its declarations.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testing/xvfb.h"

using namespace tftp_test;
using namespace std::chrono_literals;

namespace {

// A window that goes or changes state between a look and a request is an error reply, which
// Xlib's default handler would answer by ending the test's process.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

bool poll_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    for (auto deadline = std::chrono::steady_clock::now() + limit;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// The 32-bit items of a window's property, empty when it has none.
std::vector<long> property(Display* d, Window w, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> items;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 16, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        items.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    if (data) XFree(data);
    return items;
}

// The window titled `title` (managed: with WM_STATE), searched through the whole tree.
Window find_client(Display* d, Window from, const std::string& title, bool managed = true) {
    char* name = nullptr;
    if (XFetchName(d, from, &name) && name) {
        const bool match = title == name && (!managed || !property(d, from, "WM_STATE").empty());
        XFree(name);
        if (match) return from;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(d, from, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = find_client(d, children[i], title, managed);
        if (children) XFree(children);
    }
    return found;
}

long wm_state(Display* d, Window w) {
    auto state = property(d, w, "WM_STATE");
    return state.empty() ? -1 : state[0];
}

// Points across the lower part of the window, all inside its client area, show the window
// colour (white) once painted; never the black of an unpainted area.
void expect_client_area_painted(Display* d, Window window) {
    XWindowAttributes attributes{};
    auto client_pixels = [&] {
        std::vector<unsigned long> pixels;
        if (!XGetWindowAttributes(d, window, &attributes) || attributes.map_state != IsViewable)
            return pixels;
        for (int i = 1; i <= 4; ++i) {
            const int x = attributes.width * i / 5, y = attributes.height * (i + 4) / 10;
            if (XImage* image = XGetImage(d, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
                pixels.push_back(XGetPixel(image, 0, 0) & 0xFFFFFF);
                XDestroyImage(image);
            }
        }
        return pixels;
    };
    const std::vector<unsigned long> white(4, 0xFFFFFF);
    std::vector<unsigned long> seen;
    EXPECT_TRUE(poll_until([&] { return (seen = client_pixels()) == white; }))
        << "pixels " << std::hex << (seen.empty() ? 0 : seen[0]) << " size " << std::dec
        << attributes.width << "x" << attributes.height;
}

class WindowManager {
  public:
    WindowManager() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl("/usr/bin/openbox", "openbox", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~WindowManager() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

  private:
    pid_t pid_ = -1;
};

TEST(TftpWindow, StartsMinimisedAndPaintsWhenRestored) {
    if (kvt::testing::Xvfb::program().empty() || !tool_present("/usr/bin/openbox"))
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    Display* d = XOpenDisplay(xvfb.display_name().c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(ignore_x_error);
    const Window root = DefaultRootWindow(d);
    {
        WindowManager manager;
        // The manager is at work once it manages a window: a probe of the test's own.
        const Window probe = XCreateSimpleWindow(d, root, 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(d, probe);
        XFlush(d);
        ASSERT_TRUE(poll_until([&] { return wm_state(d, probe) == NormalState; }));
        XDestroyWindow(d, probe);
        XFlush(d);
        const std::string directory = make_served_directory();
        {
            Server server(directory);
            ASSERT_TRUE(server.wait_listening());
            Window window = 0;
            ASSERT_TRUE(
                poll_until([&] { return (window = find_client(d, root, "Serving TFTP")); }));
            EXPECT_TRUE(poll_until([&] { return wm_state(d, window) == IconicState; }))
                << "state " << wm_state(d, window);

            // Restored as a task list restores it: the manager is asked to activate it.
            XEvent message{};
            message.xclient.type = ClientMessage;
            message.xclient.window = window;
            message.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
            message.xclient.format = 32;
            message.xclient.data.l[0] = 2; // from a pager, for the user
            XSendEvent(d, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &message);
            XFlush(d);
            ASSERT_TRUE(poll_until([&] { return wm_state(d, window) == NormalState; }));

            expect_client_area_painted(d, window);
        }
        std::filesystem::remove_all(directory);
    }
    XCloseDisplay(d);
}

TEST(TftpWindow, WithoutAManagerTheMinimisedWindowIsACaptionThatADoubleClickRestores) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    Display* d = XOpenDisplay(xvfb.display_name().c_str());
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(ignore_x_error);
    const std::string directory = make_served_directory();
    {
        Server server(directory);
        // The window is made and shown before the copy listens.
        ASSERT_TRUE(server.wait_listening());
        Window window = 0;
        ASSERT_TRUE(poll_until([&] {
            return (window = find_client(d, DefaultRootWindow(d), "Serving TFTP", false));
        }));
        // Shown at the bottom left of the 1024x768 screen, no higher than a caption.
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        auto on_screen = [&] {
            Window child;
            return XGetWindowAttributes(d, window, &attributes) &&
                   XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child) &&
                   attributes.map_state == IsViewable;
        };
        ASSERT_TRUE(poll_until([&] {
            return on_screen() && x == 0 && y + attributes.height == 768 && attributes.height < 40;
        })) << "at "
            << x << "," << y << " " << attributes.width << "x" << attributes.height << " state "
            << attributes.map_state;

        // The user's double click on the caption.
        XTestFakeMotionEvent(d, -1, attributes.width / 3, 768 - attributes.height / 2, CurrentTime);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
        }
        XFlush(d);
        EXPECT_TRUE(poll_until([&] { return on_screen() && attributes.height > 100; }))
            << "not restored: " << attributes.width << "x" << attributes.height;
        expect_client_area_painted(d, window);
    }
    std::filesystem::remove_all(directory);
    XCloseDisplay(d);
}

} // namespace
