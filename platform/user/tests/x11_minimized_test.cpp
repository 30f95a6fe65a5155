// A minimised top-level window on a private X server stays within the user's reach: without a
// window manager it shows as a small caption at the bottom of the screen that a double click
// restores; under a real manager (openbox, started by the test) it is iconified and comes back
// when the manager maps it again. Both for a window that starts minimised and for one
// minimised later.
#include <gtest/gtest.h>

#include "display/x11/x11_window.h"
#include "recorder.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "testing/window_manager.h"
#include "testing/xvfb.h"

// Xlib's macros (None, Bool, Status) come last, after every header that could use the names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <vector>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

constexpr int screen_width = 1024;
constexpr int screen_height = 768;

class X11Minimized : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        xvfb.set_screen_size(screen_width, screen_height);
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        if (managed()) {
            ASSERT_TRUE(manager.start(xvfb.display_name(), &why)) << why;
            ASSERT_TRUE(kvt::testing::manager_frames_new_windows(xvfb.display_name(), 10s));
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

    template <typename Condition>
    bool run_until(Condition condition, std::chrono::milliseconds limit = 10s) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            kvt::testing::pump_messages();
            if (condition()) return true;
            XSync(peer, False);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return condition();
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

    // The ICCCM state the manager keeps on the window: 1 normal, 3 iconic, 0 none.
    long wm_state(HWND hwnd) {
        Atom type = XInternAtom(peer, "WM_STATE", False), actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        long state = 0;
        if (XGetWindowProperty(peer, xid(hwnd), type, 0, 2, False, type, &actual, &format, &count,
                               &after, &data) == Success &&
            data && format == 32 && count >= 1)
            state = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        return state;
    }

    // The share of the area's pixels in the active or inactive caption colour, read back from
    // the server.
    double caption_share(const RECT& area) {
        XImage* image = XGetImage(peer, DefaultRootWindow(peer), int(area.left), int(area.top),
                                  unsigned(area.right - area.left),
                                  unsigned(area.bottom - area.top), AllPlanes, ZPixmap);
        if (!image) return 0;
        int caption = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
                if (pixel == 0x000080 || pixel == 0x808080) ++caption;
            }
        double share = double(caption) / double(image->width * image->height);
        XDestroyImage(image);
        return share;
    }

    void double_click_at(int x, int y) {
        XTestFakeMotionEvent(peer, -1, x, y, CurrentTime);
        for (int i = 0; i < 2; ++i) {
            XTestFakeButtonEvent(peer, 1, True, CurrentTime);
            XTestFakeButtonEvent(peer, 1, False, CurrentTime);
        }
        XFlush(peer);
    }

    // A pager's request to the manager to show the window again.
    void activate_from_pager(HWND hwnd) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = xid(hwnd);
        message.xclient.message_type = XInternAtom(peer, "_NET_ACTIVE_WINDOW", False);
        message.xclient.format = 32;
        message.xclient.data.l[0] = 2;
        XSendEvent(peer, DefaultRootWindow(peer), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &message);
        XFlush(peer);
    }

    // The minimised window can be reached, and the user's way back restores it.
    void expect_reachable_and_restored(HWND hwnd, const RECT& normal) {
        EXPECT_TRUE(IsIconic(hwnd));
        if (managed()) {
            EXPECT_TRUE(run_until([&] { return wm_state(hwnd) == IconicState; }))
                << "the manager did not iconify the window";
            activate_from_pager(hwnd);
        } else {
            // A caption of the minimised size, at the bottom left of the screen, painted.
            const int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
            const RECT slot{0, screen_height - cy, cx, screen_height};
            ASSERT_TRUE(run_until([&] {
                RECT r = on_screen(hwnd);
                return is_viewable(hwnd) && EqualRect(&r, &slot);
            })) << "the minimised window is not on the screen";
            // The caption colour around the title and between the buttons.
            EXPECT_TRUE(run_until([&] { return caption_share(slot) > 0.2; }))
                << "the minimised window shows no caption";
            double_click_at(cx / 3, screen_height - cy / 2);
        }
        EXPECT_TRUE(run_until([&] {
            RECT r = on_screen(hwnd);
            return !IsIconic(hwnd) && is_viewable(hwnd) &&
                   r.right - r.left == normal.right - normal.left;
        })) << "the window was not restored";
        if (managed()) {
            EXPECT_EQ(wm_state(hwnd), NormalState);
        }
    }

    kvt::testing::Xvfb xvfb;
    kvt::testing::WindowManager manager;
    Display* peer = nullptr;
};

TEST_P(X11Minimized, StartedOrMadeMinimizedTheWindowIsReachedAndRestored) {
    const RECT normal{100, 100, 500, 400};
    // Shown minimised at its start, or made with WS_MINIMIZE and then shown (as the TFTP
    // server's window is); then, restored, minimised again.
    struct Start {
        const char* how;
        DWORD style;
        int show;
    };
    for (const Start start : {Start{"shown minimised", 0, SW_SHOWMINIMIZED},
                              Start{"made minimised", WS_MINIMIZE, SW_SHOWMINNOACTIVE}}) {
        SCOPED_TRACE(start.how);
        HWND hwnd =
            CreateWindowExA(0, "Recording", "Minimised at start", WS_OVERLAPPEDWINDOW | start.style,
                            normal.left, normal.top, normal.right - normal.left,
                            normal.bottom - normal.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
        ShowWindow(hwnd, start.show);
        expect_reachable_and_restored(hwnd, normal);
        SCOPED_TRACE("minimised when shown");
        ShowWindow(hwnd, SW_MINIMIZE);
        expect_reachable_and_restored(hwnd, normal);
        DestroyWindow(hwnd);
    }
}

// Two minimised windows: side by side along the bottom without a manager, where the first
// one's place is taken again once it is free; both iconified under one.
TEST_P(X11Minimized, MinimizedWindowsLineUpAlongTheBottom) {
    auto minimised = [&](const char* title) {
        HWND hwnd = CreateWindowExA(0, "Recording", title, WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                                    nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(hwnd);
        ShowWindow(hwnd, SW_SHOWMINIMIZED);
        return hwnd;
    };
    HWND first = minimised("First"), second = minimised("Second");
    if (managed()) {
        EXPECT_TRUE(run_until(
            [&] { return wm_state(first) == IconicState && wm_state(second) == IconicState; }));
    } else {
        const int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
        const RECT first_place{0, screen_height - cy, cx, screen_height};
        const RECT second_place{cx, screen_height - cy, 2 * cx, screen_height};
        EXPECT_TRUE(run_until([&] {
            RECT a = on_screen(first), b = on_screen(second);
            return is_viewable(first) && is_viewable(second) && EqualRect(&a, &first_place) &&
                   EqualRect(&b, &second_place);
        })) << "the minimised windows are not side by side at the bottom";
        ShowWindow(first, SW_RESTORE);
        HWND third = minimised("Third");
        EXPECT_TRUE(run_until([&] {
            RECT c = on_screen(third);
            return is_viewable(third) && EqualRect(&c, &first_place);
        })) << "the free place is not taken again";
        DestroyWindow(third);
    }
    DestroyWindow(first);
    DestroyWindow(second);
}

INSTANTIATE_TEST_SUITE_P(Manager, X11Minimized, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "WithWindowManager" : "WithoutWindowManager";
                         });

} // namespace
