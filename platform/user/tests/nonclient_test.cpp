// The non-client area: what WM_NCHITTEST reports for each part of a frame, the frame drawn in
// the caption colours of the active and inactive window, mouse presses on window scroll bars
// becoming WM_VSCROLL codes, and the scroll-bar calls for SB_CTL reaching the control.
#include "recorder.h"
#include "testing/user_input.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using namespace kvt::user::tests;
using namespace std::chrono_literals;

namespace {

HWND make_window(DWORD style, int x, int y, int cx, int cy, const char* title = "Frame") {
    register_recording_class();
    HWND hwnd = CreateWindowExA(0, "Recording", title, style | WS_VISIBLE, x, y, cx, cy, nullptr,
                                nullptr, nullptr, nullptr);
    EXPECT_NE(hwnd, nullptr);
    kvt::testing::pump_messages();
    return hwnd;
}

COLORREF window_pixel(HWND hwnd, int x, int y) {
    HDC dc = GetWindowDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

POINT on_screen(HWND hwnd, POINT window_point) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return {r.left + window_point.x, r.top + window_point.y};
}

int count_of(UINT message) {
    int n = 0;
    for (const Seen& s : recorder().seen) n += s.message == message;
    return n;
}

// ---- Hit testing ------------------------------------------------------------------------

struct HitCase {
    const char* where;
    POINT at;         // window coordinates; negative from the right or bottom edge
    bool from_client; // `at` is relative to the client rectangle's corner instead
    LRESULT expected;
};

TEST(NonClientHitTest, EveryPartOfASizableFrameWithMenuAndScrollBars) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 100, 100, 300, 220);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&File");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    RECT client;
    GetClientRect(hwnd, &client);
    POINT client_origin{0, 0};
    ClientToScreen(hwnd, &client_origin);
    RECT window;
    GetWindowRect(hwnd, &window);
    int cw = client.right, ch = client.bottom;
    int frame = GetSystemMetrics(SM_CXFRAME);
    int caption_mid = frame + GetSystemMetrics(SM_CYCAPTION) / 2;
    const HitCase cases[] = {
        {"top-left corner", {1, 1}, false, HTTOPLEFT},
        {"top edge", {150, 1}, false, HTTOP},
        {"top-right corner", {-2, 1}, false, HTTOPRIGHT},
        {"left edge", {1, 110}, false, HTLEFT},
        {"right edge", {-2, 110}, false, HTRIGHT},
        {"bottom-left corner", {1, -2}, false, HTBOTTOMLEFT},
        {"bottom edge", {150, -2}, false, HTBOTTOM},
        {"bottom-right corner", {-2, -2}, false, HTBOTTOMRIGHT},
        {"left edge near the top", {1, 10}, false, HTTOPLEFT},
        {"system menu button", {frame + 8, caption_mid}, false, HTSYSMENU},
        {"caption", {120, caption_mid}, false, HTCAPTION},
        {"close button", {-(frame + 10), caption_mid}, false, HTCLOSE},
        {"maximize button", {-(frame + 28), caption_mid}, false, HTMAXBUTTON},
        {"minimize button", {-(frame + 44), caption_mid}, false, HTMINBUTTON},
        {"menu bar", {5, -3}, true, HTMENU},
        {"client area", {cw / 2, ch / 2}, true, HTCLIENT},
        {"vertical scroll bar", {cw + 3, 20}, true, HTVSCROLL},
        {"horizontal scroll bar", {20, ch + 3}, true, HTHSCROLL},
        {"size box", {cw + 3, ch + 3}, true, HTSIZE},
        {"outside, above and left", {-350, -270}, false, HTNOWHERE},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.where);
        POINT p;
        if (c.from_client) {
            p = {client_origin.x + c.at.x, client_origin.y + c.at.y};
        } else {
            p.x = c.at.x >= 0 ? window.left + c.at.x : window.right + c.at.x;
            p.y = c.at.y >= 0 ? window.top + c.at.y : window.bottom + c.at.y;
        }
        EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), c.expected);
    }
}

TEST(NonClientHitTest, FixedFramesReportBordersNotSizingEdges) {
    struct Case {
        const char* kind;
        DWORD style;
    } kinds[] = {{"dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU},
                 {"thin border", WS_POPUP | WS_BORDER}};
    for (const Case& k : kinds) {
        SCOPED_TRACE(k.kind);
        HWND hwnd = make_window(k.style, 50, 50, 200, 150);
        RECT w;
        GetWindowRect(hwnd, &w);
        for (POINT p : {POINT{w.left, w.top + 70}, POINT{w.right - 1, w.bottom - 1},
                        POINT{w.left + 100, w.bottom - 1}})
            EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTBORDER);
        DestroyWindow(hwnd);
    }
}

// ---- Drawing the frame ------------------------------------------------------------------

TEST(NonClientPaint, CaptionTakesTheActiveThenTheInactiveColour) {
    HWND first = make_window(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, "First");
    ASSERT_EQ(GetActiveWindow(), first);
    EXPECT_GE(count_of(WM_NCPAINT), 1);
    int frame = GetSystemMetrics(SM_CXFRAME);
    POINT in_caption{220, frame + 3}; // right of the title, left of the buttons
    EXPECT_EQ(window_pixel(first, in_caption.x, in_caption.y), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(window_pixel(first, 0, 100), GetSysColor(COLOR_3DLIGHT));

    HWND second = make_window(WS_OVERLAPPEDWINDOW, 400, 10, 300, 200, "Second");
    ASSERT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(window_pixel(first, in_caption.x, in_caption.y), GetSysColor(COLOR_INACTIVECAPTION));
    EXPECT_EQ(window_pixel(second, in_caption.x, in_caption.y), GetSysColor(COLOR_ACTIVECAPTION));
}

// The menu bar reaches from frame to frame, over the vertical scroll bar's column too: the
// corner above the scroll bar was left unpainted (black on a fresh surface).
TEST(NonClientPaint, MenuBarSpansTheVerticalScrollBarsColumn) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW | WS_VSCROLL, 10, 10, 300, 200);
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 1, "&File");
    ASSERT_TRUE(SetMenu(hwnd, bar));
    kvt::testing::pump_messages();
    RECT window, client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int frame = GetSystemMetrics(SM_CXFRAME);
    const int menu_row = origin.y - window.top - 4;
    const int width = window.right - window.left;
    for (int x : {client.right + 2, width - frame - 2})
        EXPECT_EQ(window_pixel(hwnd, x, menu_row), GetSysColor(COLOR_MENU)) << "x " << x;
    // The scroll bar itself starts below the menu bar.
    EXPECT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0,
                           MAKELPARAM(window.left + width - frame - 2, window.top + menu_row)),
              HTMENU);
}

TEST(NonClientPaint, FrameChangesAndRedrawWithFrameSendNcPaint) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    recorder().seen.clear();
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    kvt::testing::pump_messages();
    EXPECT_EQ(count_of(WM_NCPAINT), 1);

    recorder().seen.clear();
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(count_of(WM_NCPAINT), 1); // at once, before RedrawWindow returns

    recorder().seen.clear();
    MoveWindow(hwnd, 10, 10, 320, 240, TRUE);
    kvt::testing::pump_messages();
    EXPECT_EQ(count_of(WM_NCPAINT), 1);
    // Nothing more is owed: no further paint messages keep coming.
    recorder().seen.clear();
    kvt::testing::pump_messages();
    EXPECT_EQ(count_of(WM_NCPAINT), 0);
    EXPECT_EQ(count_of(WM_PAINT), 0);

    // A new title is drawn in the caption at once; a window without a caption has no frame
    // text to redraw.
    recorder().seen.clear();
    SetWindowTextA(hwnd, "Renamed");
    EXPECT_EQ(count_of(WM_NCPAINT), 1);
    HWND bare = make_window(WS_POPUP, 10, 10, 100, 100);
    recorder().seen.clear();
    SetWindowTextA(bare, "Renamed");
    EXPECT_EQ(count_of(WM_NCPAINT), 0);
}

TEST(NonClientMouse, CloseButtonSendsSysCommandClose) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    int frame = GetSystemMetrics(SM_CXFRAME);
    RECT w;
    GetWindowRect(hwnd, &w);
    POINT close{w.right - frame - 10, w.top + frame + 8};
    ASSERT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
    recorder().seen.clear();
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, true, close);
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, false, close);
    kvt::testing::pump_messages();
    bool closed = false;
    for (const Seen& s : recorder().seen)
        closed |= s.message == WM_SYSCOMMAND && (s.wparam & 0xFFF0) == SC_CLOSE;
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsWindow(hwnd));
}

// A window whose system menu lost its Close item cannot be closed from the caption: neither
// by the close button nor by a double click on the system menu button.
TEST(NonClientMouse, WithoutCloseInTheSystemMenuTheCaptionDoesNotClose) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    ASSERT_TRUE(DeleteMenu(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND));
    int frame = GetSystemMetrics(SM_CXFRAME);
    RECT w;
    GetWindowRect(hwnd, &w);
    POINT close{w.right - frame - 10, w.top + frame + 8};
    ASSERT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
    recorder().seen.clear();
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, true, close);
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, false, close);
    kvt::testing::pump_messages();
    SendMessageA(hwnd, WM_NCLBUTTONDBLCLK, HTSYSMENU, 0);
    EXPECT_EQ(count_of(WM_SYSCOMMAND), 0);
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

TEST(NonClientMouse, DraggingTheCaptionMovesTheWindow) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    POINT grip = on_screen(hwnd, {120, GetSystemMetrics(SM_CXFRAME) + 8});
    ASSERT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCAPTION);
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, true, grip);
    kvt::testing::inject_mouse_move({grip.x + 30, grip.y + 20});
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, false,
                                      {grip.x + 30, grip.y + 20});
    kvt::testing::pump_messages();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Motions run together while the program is busy leave the release as the only news of where
// the drag ended: the frame follows it there.
TEST(NonClientMouse, ASizingDragEndsWhereTheButtonIsReleased) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    const POINT corner{frame.right - 2, frame.bottom - 2};
    ASSERT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, true, corner);
    kvt::testing::inject_mouse_move({corner.x - 10, corner.y - 10});
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, false,
                                      {corner.x - 40, corner.y - 30});
    kvt::testing::pump_messages();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 260);
    EXPECT_EQ(r.bottom - r.top, 170);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A busy program reads the mouse late: the first press of a double click on the caption has
// started the move loop, and the release and the second press come in together while the loop
// still holds the mouse. The second press belongs to the caption, where it was made, once the
// release has ended the loop: it is the double click that maximises the window.
TEST(NonClientMouse, ADoubleClickOnTheCaptionReadLateMaximises) {
    HWND hwnd = make_window(WS_OVERLAPPEDWINDOW, 10, 10, 300, 200);
    static POINT grip;
    grip = on_screen(hwnd, {120, GetSystemMetrics(SM_CXFRAME) + 8});
    ASSERT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCAPTION);
    // Runs inside the move loop, which dispatches the timer while it waits for the release.
    static UINT_PTR timer;
    timer = SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
        KillTimer(nullptr, timer);
        kvt::testing::inject_mouse_button(kvt::testing::Button::left, false, grip);
        kvt::testing::inject_mouse_button(kvt::testing::Button::left, true, grip);
        kvt::testing::inject_mouse_button(kvt::testing::Button::left, false, grip);
    });
    recorder().seen.clear();
    kvt::testing::inject_mouse_button(kvt::testing::Button::left, true, grip);
    kvt::testing::pump_messages();
    EXPECT_EQ(count_of(WM_ENTERSIZEMOVE), 1) << "the first press started no move loop";
    EXPECT_EQ(count_of(WM_NCLBUTTONDBLCLK), 1);
    EXPECT_EQ(count_of(WM_LBUTTONDOWN), 0) << "the second press went to the client area";
    EXPECT_TRUE(IsZoomed(hwnd));
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(hwnd);
}

// ---- Window scroll bars -------------------------------------------------------------------

// A 200x200 popup with a vertical bar at x 184..200: arrows 16 high, the thumb 16 high at
// position 50 of 0..100, so it lies at y 92..108.
class WindowScrollBar : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::use_fake_clock();
        hwnd = make_window(WS_POPUP | WS_VSCROLL, 0, 0, 200, 200);
        SetScrollRange(hwnd, SB_VERT, 0, 100, FALSE);
        SetScrollPos(hwnd, SB_VERT, 50, TRUE);
        // Like an application: the arrows and pages move the position, the thumb too.
        recorder().hook = [this](HWND, UINT message, WPARAM wparam,
                                 LPARAM) -> std::optional<LRESULT> {
            if (message != WM_VSCROLL) return std::nullopt;
            codes.push_back(LOWORD(wparam));
            positions.push_back(short(HIWORD(wparam)));
            int pos = GetScrollPos(hwnd, SB_VERT);
            switch (LOWORD(wparam)) {
            case SB_LINEUP:
                pos -= 1;
                break;
            case SB_LINEDOWN:
                pos += 1;
                break;
            case SB_PAGEUP:
                pos -= 10;
                break;
            case SB_PAGEDOWN:
                pos += 10;
                break;
            case SB_THUMBPOSITION:
                pos = short(HIWORD(wparam));
                break;
            default:
                break;
            }
            SetScrollPos(hwnd, SB_VERT, pos, TRUE);
            if (on_scroll) on_scroll(LOWORD(wparam));
            return 0;
        };
    }
    void TearDown() override { recorder().hook = nullptr; }

    void press(POINT window_point) {
        kvt::testing::inject_mouse_button(kvt::testing::Button::left, true,
                                          on_screen(hwnd, window_point));
    }
    void move(POINT window_point) {
        kvt::testing::inject_mouse_move(on_screen(hwnd, window_point));
    }
    void release(POINT window_point) {
        kvt::testing::inject_mouse_button(kvt::testing::Button::left, false,
                                          on_screen(hwnd, window_point));
    }

    HWND hwnd = nullptr;
    std::vector<WORD> codes;
    std::vector<int> positions;
    std::function<void(WORD)> on_scroll;
};

TEST_F(WindowScrollBar, ClicksOnEachPartSendTheirCodesThenEndScroll) {
    struct Case {
        const char* part;
        POINT at;
        std::vector<WORD> expected;
        int position_after;
    } cases[] = {
        {"up arrow", {192, 8}, {SB_LINEUP, SB_ENDSCROLL}, 49},
        {"down arrow", {192, 192}, {SB_LINEDOWN, SB_ENDSCROLL}, 50},
        {"track above the thumb", {192, 30}, {SB_PAGEUP, SB_ENDSCROLL}, 40},
        {"track below the thumb", {192, 170}, {SB_PAGEDOWN, SB_ENDSCROLL}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        codes.clear();
        press(c.at);
        release(c.at);
        kvt::testing::pump_messages();
        EXPECT_EQ(codes, c.expected);
        EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), c.position_after);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(WindowScrollBar, DraggingTheThumbTracksThenSetsThePosition) {
    press({192, 100});
    move({192, 110});
    move({192, 130});
    release({192, 130});
    kvt::testing::pump_messages();
    ASSERT_EQ(codes,
              (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    EXPECT_GT(positions[0], 50);
    EXPECT_GT(positions[1], positions[0]);
    EXPECT_EQ(positions[2], positions[1]);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), positions[1]);
}

TEST_F(WindowScrollBar, HeldArrowRepeatsOnTheTimerUntilReleased) {
    // The clock moves while the button is held; the third line ends the hold.
    on_scroll = [this](WORD code) {
        if (code != SB_LINEDOWN) return;
        if (std::count(codes.begin(), codes.end(), SB_LINEDOWN) == 3)
            release({192, 192});
        else
            kvt::testing::advance_clock(450ms);
    };
    press({192, 192});
    kvt::testing::pump_messages();
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 53);
}

TEST_F(WindowScrollBar, RedrawMovesTheThumbOnScreen) {
    // The thumb is solid face; the track a checker of face and highlight, as the classic
    // scheme (whose scroll-bar colour is the face colour) draws it.
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto on_track = [&](int x, int y) {
        return window_pixel(hwnd, x, y) != window_pixel(hwnd, x + 1, y) &&
               (window_pixel(hwnd, x, y) == GetSysColor(COLOR_3DHILIGHT) ||
                window_pixel(hwnd, x + 1, y) == GetSysColor(COLOR_3DHILIGHT));
    };
    EXPECT_EQ(window_pixel(hwnd, 192, 100), face);
    EXPECT_FALSE(on_track(192, 100));
    SetScrollPos(hwnd, SB_VERT, 0, TRUE);
    EXPECT_TRUE(on_track(192, 100));
    EXPECT_EQ(window_pixel(hwnd, 192, 24), face);
    // Without bRedraw the screen keeps the old picture.
    SetScrollPos(hwnd, SB_VERT, 100, FALSE);
    EXPECT_EQ(window_pixel(hwnd, 192, 24), face);
}

TEST(WindowScrollInfo, PageLimitsThePositionAndEmptyRangesHideOrDisable) {
    HWND hwnd = make_window(WS_POPUP, 0, 0, 200, 200);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 95, 0};
    EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &si, TRUE), 80); // the last page starts at 80
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &got));
    EXPECT_EQ(got.nPage, 20u);
    EXPECT_EQ(got.nTrackPos, 80);

    SCROLLINFO whole{sizeof whole, SIF_PAGE | SIF_DISABLENOSCROLL, 0, 0, 200, 0, 0};
    SetScrollInfo(hwnd, SB_VERT, &whole, TRUE);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL); // kept, shown disabled
    whole.fMask = SIF_PAGE;
    SetScrollInfo(hwnd, SB_VERT, &whole, TRUE);
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VSCROLL);

    SCROLLINFO wrong{sizeof wrong + 4, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(GetScrollInfo(hwnd, SB_VERT, &wrong));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(WindowScrollInfo, SbCtlCallsReachTheScrollBarControl) {
    HWND parent = make_window(WS_POPUP, 0, 0, 200, 200);
    HWND bar = CreateWindowExA(0, "ScrollBar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 0, 16, 150,
                               parent, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 10, 60, TRUE));
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 60);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 10);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 30, TRUE), 10);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 30);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 500, TRUE), 30);
    EXPECT_EQ(SendMessageA(bar, SBM_GETPOS, 0, 0), 60);
    SCROLLINFO si{sizeof si, SIF_PAGE, 0, 0, 11, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nPage, 11u);
    EXPECT_EQ(got.nPos, 50); // the last page begins at 60 - 11 + 1
    // The parent's own bars are untouched.
    EXPECT_EQ(GetScrollPos(parent, SB_VERT), 0);
}

} // namespace
