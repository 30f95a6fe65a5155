// The frame of the X11 backend's desktop tests: a private X server of the test's size with or
// without a real window manager (openbox: the parameter), the test's own connection to it as
// another client, and the recording class for the windows the test makes.
#pragma once

#include <gtest/gtest.h>

#include "display/x11/x11_window.h"
#include "recorder.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "testing/window_manager.h"
#include "testing/xvfb.h"
#include "x11_pump.h"

// Xlib's macros (None, Bool, Status) come last, after every header that could use the names;
// with the X headers the desktop tests all use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <string>

namespace kvt::user::tests {

class X11DesktopFixture : public ::testing::TestWithParam<bool> {
  protected:
    // `wait_limit`: how long run_until waits unless told.
    X11DesktopFixture(int width, int height, std::chrono::milliseconds wait_limit)
        : screen_width_(width), screen_height_(height), wait_limit_(wait_limit) {}

    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        xvfb.set_screen_size(screen_width_, screen_height_);
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        if (managed()) {
            ASSERT_TRUE(manager.start(xvfb.display_name(), &why)) << why;
        }
        peer = XOpenDisplay(xvfb.display_name().c_str());
        ASSERT_TRUE(peer);
        register_recording_class();
    }

    void TearDown() override {
        if (peer) XCloseDisplay(peer);
        manager.stop();
        xvfb.stop();
    }

    bool managed() const { return GetParam(); }

    // Pumps this thread's messages until the condition holds or the limit passes.
    template <typename Condition> bool run_until(Condition condition) {
        return run_until(condition, wait_limit_);
    }
    template <typename Condition>
    bool run_until(Condition condition, std::chrono::milliseconds limit) {
        return pump_x11_until(peer, condition, limit);
    }

    ::Window xid(HWND hwnd) { return ::Window(kvt::display::x11::x11_window_of(hwnd)); }

    bool is_viewable(HWND hwnd) {
        XWindowAttributes a{};
        return xid(hwnd) && XGetWindowAttributes(peer, xid(hwnd), &a) && a.map_state == IsViewable;
    }

    // Where the server shows the window, in root coordinates.
    RECT on_screen(HWND hwnd) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(peer, xid(hwnd), &a)) return {};
        int x = 0, y = 0;
        ::Window child;
        XTranslateCoordinates(peer, xid(hwnd), DefaultRootWindow(peer), 0, 0, &x, &y, &child);
        return {x, y, x + a.width, y + a.height};
    }

    // A pager's request to the manager to activate (and so show) the window: the user's own.
    void ask_manager_to_activate(::Window w) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = w;
        message.xclient.message_type = XInternAtom(peer, "_NET_ACTIVE_WINDOW", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = 2;
        XSendEvent(peer, DefaultRootWindow(peer), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &message);
        XFlush(peer);
    }

    kvt::testing::Xvfb xvfb;
    kvt::testing::WindowManager manager;
    Display* peer = nullptr;

  private:
    int screen_width_, screen_height_;
    std::chrono::milliseconds wait_limit_;
};

} // namespace kvt::user::tests
