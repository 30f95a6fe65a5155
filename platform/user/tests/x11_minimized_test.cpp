// A minimised top-level window on a private X server stays within the user's reach: without a
// window manager it shows as a small caption at the bottom of the screen that a double click
// restores; under a real manager (openbox, started by the test) it is iconified and comes back
// when the manager maps it again. Both for a window that starts minimised and for one
// minimised later.
#include "x11_desktop_fixture.h"

#include "win/gdi.h"

#include <X11/Xatom.h>

#include <vector>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

class X11Minimized : public X11DesktopFixture {
  protected:
    static constexpr int screen_width = 1024, screen_height = 768;

    X11Minimized() : X11DesktopFixture(screen_width, screen_height, 10s) {}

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

    // The minimised window can be reached, and the user's way back restores it.
    void expect_reachable_and_restored(HWND hwnd, const RECT& normal) {
        EXPECT_TRUE(IsIconic(hwnd));
        if (managed()) {
            EXPECT_TRUE(run_until([&] { return wm_state(hwnd) == IconicState; }))
                << "the manager did not iconify the window";
            ask_manager_to_activate(xid(hwnd));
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
        // The manager notes the state on the window once it has mapped it.
        if (managed()) {
            EXPECT_TRUE(run_until([&] { return wm_state(hwnd) == NormalState; }));
        }
    }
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

// A window taken down and put up again by another client, not iconified (a manager that
// manages it afresh does the same), stays a normal window: what it draws still reaches the
// screen. The unmap used to be taken for an iconify, and the map that followed came before the
// minimise it asked for was carried out, which then left the window minimised in the program,
// drawing nothing, while it stayed on the screen.
TEST_P(X11Minimized, AWindowUnmappedAndMappedAgainWithoutAnIconifyStaysNormal) {
    HWND hwnd = CreateWindowExA(0, "Recording", "Mapped again", WS_OVERLAPPEDWINDOW, 100, 100, 400,
                                300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(run_until(
        [&] { return is_viewable(hwnd) && (!managed() || wm_state(hwnd) == NormalState); }));
    XUnmapWindow(peer, xid(hwnd));
    XMapWindow(peer, xid(hwnd));
    XSync(peer, False);
    auto drawn_on_screen = [&] {
        RECT client;
        GetClientRect(hwnd, &client);
        HDC dc = GetDC(hwnd);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &client, red);
        DeleteObject(red);
        ReleaseDC(hwnd, dc);
        if (IsIconic(hwnd) || !is_viewable(hwnd)) return false;
        POINT middle{client.right / 2, client.bottom / 2};
        ClientToScreen(hwnd, &middle);
        XImage* image = XGetImage(peer, DefaultRootWindow(peer), int(middle.x), int(middle.y), 1, 1,
                                  AllPlanes, ZPixmap);
        if (!image) return false;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel == 0xFF0000;
    };
    EXPECT_TRUE(run_until(drawn_on_screen)) << "the window no longer shows what it draws";
    DestroyWindow(hwnd);
}

// The test itself stands in for a manager that notes a window's iconic state only after it took
// the window down (openbox notes it before): the unmap alone reads as a reframing, and the state
// noted after it must still minimise the window in the program.
class X11LateIconicState : public X11Minimized {
  protected:
    // Announces the stand-in manager and takes its pings' answers, sent to the root.
    void stand_in_for_a_manager() {
        check_ = XCreateSimpleWindow(peer, DefaultRootWindow(peer), 0, 0, 1, 1, 0, 0, 0);
        Atom supporting = XInternAtom(peer, "_NET_SUPPORTING_WM_CHECK", False);
        XChangeProperty(peer, DefaultRootWindow(peer), supporting, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&check_), 1);
        XSelectInput(peer, DefaultRootWindow(peer), SubstructureNotifyMask);
        XSync(peer, False);
    }

    // Pings the window and waits for its answer: every event the server sent the program
    // before the ping has then been handled.
    bool handled_so_far(HWND hwnd) {
        const long stamp = ++pings_;
        XClientMessageEvent ping{};
        ping.type = ClientMessage;
        ping.window = xid(hwnd);
        ping.message_type = XInternAtom(peer, "WM_PROTOCOLS", False);
        ping.format = 32;
        ping.data.l[0] = long(XInternAtom(peer, "_NET_WM_PING", False));
        ping.data.l[1] = stamp;
        ping.data.l[2] = long(xid(hwnd));
        XSendEvent(peer, xid(hwnd), False, NoEventMask, reinterpret_cast<XEvent*>(&ping));
        XSync(peer, False);
        return run_until([&] {
            while (XPending(peer)) {
                XEvent event;
                XNextEvent(peer, &event);
                if (event.type == ClientMessage && event.xclient.data.l[1] == stamp) return true;
            }
            return false;
        });
    }

    void set_wm_state(HWND hwnd, long state) {
        Atom wm_state = XInternAtom(peer, "WM_STATE", False);
        long value[2] = {state, 0};
        XChangeProperty(peer, xid(hwnd), wm_state, wm_state, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(value), 2);
        XSync(peer, False);
    }

    ::Window check_ = 0;
    long pings_ = 0;
};

TEST_P(X11LateIconicState, AnIconicStateNotedAfterTheUnmapMinimizesTheWindow) {
    stand_in_for_a_manager();
    HWND hwnd = CreateWindowExA(0, "Recording", "Iconified late", WS_OVERLAPPEDWINDOW, 100, 100,
                                400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    ASSERT_TRUE(run_until([&] { return is_viewable(hwnd); }));
    set_wm_state(hwnd, NormalState);
    XUnmapWindow(peer, xid(hwnd));
    XSync(peer, False);
    ASSERT_TRUE(handled_so_far(hwnd)) << "the window did not answer a ping";
    EXPECT_FALSE(IsIconic(hwnd)) << "an unmap without an iconic state is no minimise";
    set_wm_state(hwnd, IconicState);
    EXPECT_TRUE(run_until([&] { return IsIconic(hwnd); }))
        << "the iconic state noted after the unmap went unseen";
    DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(StandInManager, X11LateIconicState, ::testing::Values(false));

INSTANTIATE_TEST_SUITE_P(Manager, X11Minimized, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "WithWindowManager" : "WithoutWindowManager";
                         });

} // namespace
