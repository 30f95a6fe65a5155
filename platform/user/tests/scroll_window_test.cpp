// ScrollWindowEx, ScrollWindow and ScrollDC: pixels move on the surface, the uncovered part
// is reported (and invalidated when asked), the clip rectangle bounds what changes, children
// and the caret move along.
#include "recorder.h"
#include "testing/user_input.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;

namespace {

// Row y of the window is painted in colour RGB(y, 0, 0): where a pixel came from shows.
COLORREF row_colour(int y) {
    return RGB(y * 4, 0, 0);
}

class Scrolling : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recording_class();
        hwnd = CreateWindowExA(0, "Recording", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        kvt::testing::pump_messages();
        HDC dc = GetDC(hwnd);
        for (int y = 0; y < 40; ++y) {
            HBRUSH brush = CreateSolidBrush(row_colour(y));
            RECT r{0, y, 40, y + 1};
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
        ReleaseDC(hwnd, dc);
    }
    COLORREF at(int x, int y) {
        HDC dc = GetDC(hwnd);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return c;
    }
    HWND hwnd = nullptr;
};

TEST_F(Scrolling, ScrollWindowExMovesPixelsAndReportsTheUncoveredPart) {
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT uncovered{};
    EXPECT_EQ(ScrollWindowEx(hwnd, 0, -10, nullptr, nullptr, update, &uncovered, 0), SIMPLEREGION);
    EXPECT_EQ(at(5, 0), row_colour(10));
    EXPECT_EQ(at(5, 29), row_colour(39));
    EXPECT_TRUE(EqualRect(&uncovered, std::array{RECT{0, 30, 40, 40}}.data()));
    RECT box;
    GetRgnBox(update, &box);
    EXPECT_TRUE(EqualRect(&box, &uncovered));
    // Without SW_INVALIDATE nothing waits to be painted.
    EXPECT_FALSE(GetUpdateRect(hwnd, &box, FALSE));
    DeleteObject(update);
}

TEST_F(Scrolling, InvalidateAddsTheUncoveredPartAndMovesWhatWaited) {
    RECT waiting{0, 20, 10, 25};
    InvalidateRect(hwnd, &waiting, FALSE);
    ScrollWindowEx(hwnd, 0, 10, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    EXPECT_EQ(at(5, 10), row_colour(0));
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd, region, FALSE);
    EXPECT_TRUE(PtInRegion(region, 5, 5));   // uncovered at the top
    EXPECT_TRUE(PtInRegion(region, 5, 32));  // the waiting part moved down with its pixels
    EXPECT_FALSE(PtInRegion(region, 5, 22)); // and left its old place
    DeleteObject(region);
}

TEST_F(Scrolling, ClipRectangleBoundsWhatChanges) {
    RECT clip{0, 0, 40, 20};
    RECT uncovered;
    ScrollWindowEx(hwnd, 0, -5, nullptr, &clip, nullptr, &uncovered, 0);
    EXPECT_EQ(at(5, 0), row_colour(5));
    EXPECT_EQ(at(5, 19), row_colour(24)); // brought in from outside the clip
    EXPECT_EQ(at(5, 25), row_colour(25)); // outside the clip: untouched
    EXPECT_TRUE(IsRectEmpty(&uncovered));
    RECT scroll{0, 0, 40, 20};
    ScrollWindowEx(hwnd, 0, -5, &scroll, &clip, nullptr, &uncovered, 0);
    EXPECT_TRUE(EqualRect(&uncovered, std::array{RECT{0, 15, 40, 20}}.data()));
}

TEST_F(Scrolling, ScrollWindowMovesChildrenAndTheCaret) {
    HWND child = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 5, 20, 10, 10, hwnd,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 1, 5));
    SetCaretPos(30, 30);
    ASSERT_TRUE(ScrollWindow(hwnd, 3, -10, nullptr, nullptr));
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 10);
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 33);
    EXPECT_EQ(p.y, 20);
    EXPECT_TRUE(GetUpdateRect(hwnd, &r, FALSE)); // ScrollWindow invalidates what it uncovered
    DestroyCaret();
    EXPECT_EQ(ScrollWindowEx(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
}

TEST(ScrollDc, MovesPixelsOfAMemoryDcAndReportsTheUncoveredPart) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(20, 20, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetPixel(dc, 2, 2, RGB(0, 0, 255));
    RECT uncovered;
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    ASSERT_TRUE(ScrollDC(dc, 5, 3, &all, &all, update, &uncovered));
    EXPECT_EQ(GetPixel(dc, 7, 5), RGB(0, 0, 255));
    EXPECT_TRUE(PtInRegion(update, 1, 10));
    EXPECT_TRUE(PtInRegion(update, 10, 1));
    EXPECT_FALSE(PtInRegion(update, 10, 10));
    EXPECT_TRUE(EqualRect(&uncovered, &all));
    EXPECT_FALSE(ScrollDC(nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr));
    DeleteObject(update);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
