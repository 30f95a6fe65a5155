// What an X window shows after presents of damage only, scrolls done as copies on the server
// and presents through shared memory: always the window's surface, pixel for pixel, read
// back from a private Xvfb server by the test's own connection.
#include <gtest/gtest.h>

#include "display/x11/x11_window.h"
#include "testing/user_input.h"
#include "testing/xvfb.h"
#include "user/window.h"
#include "win/gdi.h"

// Xlib's macros come last, after every header that could use the names.
#include "display/x11/x11_shm.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The height is twelve whole bands of paint_bands (192 / 16), so a scroll by a multiple of 16
// moves whole bands. shows_surface also reads exactly this size from the server, so the window has
// to be created with it.
constexpr int kWidth = 320;
constexpr int kHeight = 192;

// Fills only the rectangle to be repainted, so what a test drew outside the invalid part stays on
// the surface.
LRESULT CALLBACK white_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wparam, lparam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
}

class XPresent : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        // TearDown runs even after a skip or a failed assertion here, which is why it tests hwnd
        // and peer before using them.
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
        peer = XOpenDisplay(xvfb.display_name().c_str());
        ASSERT_TRUE(peer);
        WNDCLASSA wc{};
        wc.lpfnWndProc = white_proc;
        wc.lpszClassName = "WhitePresent";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "WhitePresent", "present", WS_POPUP | WS_VISIBLE, 10, 10, kWidth,
                               kHeight, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(hwnd);
        xid = kvt::display::x11::x11_window_of(hwnd);
        ASSERT_NE(xid, 0u);
        // Starts every test from a window whose shown pixels already match its surface, so a later
        // mismatch comes from what the test did.
        ASSERT_TRUE(run_until([&] { return shows_surface(); })) << "first paint";
    }
    // The server stops last: Xlib ends the process by default when a connection it is using
    // breaks.
    void TearDown() override {
        if (hwnd) DestroyWindow(hwnd);
        if (peer) XCloseDisplay(peer);
        xvfb.stop();
    }

    template <typename Condition> bool run_until(Condition condition) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            kvt::testing::pump_messages();
            if (condition()) return true;
            // Wakes on input or after 20 ms, since a change made only on the server brings this
            // thread no message.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        // One more try, for a condition that came true during the last wait.
        return condition();
    }

    // The X window's pixels equal the surface's inside `area` (all of it by default).
    bool shows_surface(RECT area = RECT{0, 0, kWidth, kHeight}) {
        // This round trip covers the test's own connection only. Requests the window's side has
        // not sent yet are not waited for, so callers poll through run_until.
        XSync(peer, False);
        XWindowAttributes a{};
        // XGetImage on a window that is not viewable is a protocol error, which by default ends
        // the process, so the map state is checked first.
        if (!XGetWindowAttributes(peer, xid, &a) || a.map_state != IsViewable) return false;
        XImage* image = XGetImage(peer, xid, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image) return false;
        bool same = true;
        {
            // The lock is held for the whole comparison, and the flush completes cairo's pending
            // drawing before the pixels are read straight from memory.
            std::lock_guard lock(kvt::user::window_lock());
            kvt::user::WindowPtr w = kvt::user::peek_window(hwnd);
            cairo_surface_flush(w->surface);
            const unsigned char* data = cairo_image_surface_get_data(w->surface);
            const int stride = cairo_image_surface_get_stride(w->surface);
            for (LONG y = area.top; same && y < area.bottom; ++y) {
                // The stride counts bytes, so the row offset is added before the cast to 32-bit
                // pixels.
                auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
                for (LONG x = area.left; same && x < area.right; ++x) {
                    // Only the low 24 bits, the colour, are compared. The first difference ends
                    // both loops, so mismatch names the topmost one.
                    same = (row[x] & 0xFFFFFF) == (XGetPixel(image, int(x), int(y)) & 0xFFFFFF);
                    if (!same)
                        mismatch = "at " + std::to_string(x) + "," + std::to_string(y) + " " +
                                   std::to_string(row[x] & 0xFFFFFF) + " shown " +
                                   std::to_string(XGetPixel(image, int(x), int(y)) & 0xFFFFFF);
                }
            }
        }
        XDestroyImage(image);
        return same;
    }

    // Sixteen-pixel bands of different colours down the window.
    void paint_bands(HDC dc) {
        for (int band = 0; band < kHeight / 16; ++band) {
            // Red rises by 20 a band, so no two bands look alike and a band shown at the wrong
            // height is noticed. The last, band 11, is RGB(220, 35, 79), as 847 & 0xFF is 79.
            HBRUSH brush = CreateSolidBrush(RGB(band * 20, 255 - band * 20, (band * 77) & 0xFF));
            RECT r{0, band * 16, kWidth, band * 16 + 16};
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
    }

    kvt::testing::Xvfb xvfb;
    std::string mismatch;
    Display* peer = nullptr;
    HWND hwnd = nullptr;
    unsigned long xid = 0;
};

TEST_F(XPresent, PresentsGoThroughSharedMemoryWhenTheServerOffersIt) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(peer, &major, &minor, &pixmaps)) GTEST_SKIP() << "no MIT-SHM here";
    HDC dc = GetDC(hwnd);
    paint_bands(dc);
    ReleaseDC(hwnd, dc);
    // The pixels alone would match by any way of presenting; this check ties the result to the
    // shared image.
    EXPECT_TRUE(kvt::display::x11::x11_window_uses_shared_image(hwnd));
    EXPECT_TRUE(run_until([&] { return shows_surface(); }));
}

TEST_F(XPresent, ScrollsCopyOnTheServerAndKeepWhatWaitedToBeShown) {
    HDC dc = GetDC(hwnd);
    paint_bands(dc);
    ReleaseDC(hwnd, dc);
    ASSERT_TRUE(run_until([&] { return shows_surface(); }));

    struct Case {
        int dx, dy;
    };
    for (const Case c : {Case{0, -16}, Case{0, 32}, Case{-8, 0}, Case{24, -16}}) {
        // A cell drawn under a held DC, then the scroll, then more drawing: one present at the
        // end, after the copy.
        HDC held = GetDC(hwnd);
        // Moved by (0, -16) this cell belongs at rows 32 to 48. If it was not shown yet, a copy of
        // the server's pixels alone would lose it.
        RECT cell{40, 48, 48, 64};
        FillRect(held, &cell, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // The bottom band, rows 176 to 192, lies outside both the scrolled area and the clip and
        // has to stay where it is.
        const RECT area{0, 0, kWidth, kHeight - 16};
        RECT uncovered{};
        // Without SW_INVALIDATE the scroll asks for no WM_PAINT, so the test fills the uncovered
        // part itself.
        ScrollWindowEx(hwnd, c.dx, c.dy, &area, &area, nullptr, &uncovered, 0);
        FillRect(held, &uncovered, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        ReleaseDC(hwnd, held);
        EXPECT_TRUE(run_until([&] { return shows_surface(); })) << c.dx << "," << c.dy;
    }
}

TEST_F(XPresent, AScrollUnderACoveringWindowFillsWhatTheCopyCouldNotSee) {
    HDC dc = GetDC(hwnd);
    paint_bands(dc);
    ReleaseDC(hwnd, dc);
    ASSERT_TRUE(run_until([&] { return shows_surface(); }));
    // Another client's window over the lower part of ours, without a window manager to move
    // it: the scroll's source there is not on the screen.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // No band is black, so cover pixels copied into the window by mistake would differ from the
    // surface.
    attributes.background_pixel = BlackPixel(peer, DefaultScreen(peer));
    ::Window cover =
        XCreateWindow(peer, DefaultRootWindow(peer), 10, 10 + 128, kWidth, 64, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(peer, cover);
    // Requests of two connections have no order between them, so the cover must be up on the
    // server before the scroll starts.
    XSync(peer, False);
    const RECT area{0, 0, kWidth, kHeight};
    // Rows 128 to 192, hidden by the cover, are the source for rows 64 to 128. The rows uncovered
    // at the bottom are invalidated and painted white by white_proc.
    ScrollWindowEx(hwnd, 0, -64, &area, &area, nullptr, nullptr, SW_INVALIDATE);
    // The cover goes before the comparison, because reading an obscured part of a window does not
    // reliably give that window's own pixels.
    XUnmapWindow(peer, cover);
    XDestroyWindow(peer, cover);
    XSync(peer, False);
    EXPECT_TRUE(run_until([&] { return shows_surface(); })) << mismatch;
}

} // namespace
