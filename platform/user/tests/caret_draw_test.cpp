// The caret on the surface: drawn inverted when shown, blinking at GetCaretBlinkTime on the
// fake clock, nested HideCaret/ShowCaret counts, off the surface while its window paints,
// and restored pixels when it is moved or destroyed.
#include "recorder.h"
#include "testing/user_input.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;
using std::chrono::milliseconds;

namespace {

// Without a background brush of its own white, the tests could not tell the caret from the window:
// inverting white gives black, so these two colours say whether the caret is on the surface.
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);

class CaretDrawing : public ::testing::Test {
  protected:
    // The fake clock comes first, so that the caret's blinking is timed by it. Messages are pumped
    // before CreateCaret so that the window's first paint is over and the surface is white when
    // the caret arrives.
    void SetUp() override {
        kvt::testing::use_fake_clock();
        WNDCLASSA wc{};
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = "White";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        ASSERT_TRUE(RegisterClassA(&wc));
        hwnd = CreateWindowExA(0, "White", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 30, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        kvt::testing::pump_messages();
        // Two wide and ten high at (5, 5), the caret covers x 5 to 6 and y 5 to 14. So (6, 14) is
        // its last pixel, while (7, 5) and (5, 15) lie just outside.
        ASSERT_TRUE(CreateCaret(hwnd, nullptr, 2, 10));
        ASSERT_TRUE(SetCaretPos(5, 5));
    }
    void TearDown() override { DestroyCaret(); }
    COLORREF at(int x, int y) {
        HDC dc = GetDC(hwnd);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return c;
    }
    // Advancing the clock only makes the blink due; pumping lets it happen. Both steps are needed
    // for one change of phase.
    void blink_period() {
        kvt::testing::advance_clock(milliseconds(GetCaretBlinkTime()));
        kvt::testing::pump_messages();
    }
    HWND hwnd = nullptr;
};

TEST_F(CaretDrawing, ShownCaretIsInvertedAndBlinks) {
    EXPECT_EQ(GetCaretBlinkTime(), 500u);
    EXPECT_EQ(at(5, 5), white); // a new caret starts hidden
    ASSERT_TRUE(ShowCaret(hwnd));
    EXPECT_EQ(at(5, 5), black);
    EXPECT_EQ(at(6, 14), black);
    EXPECT_EQ(at(7, 5), white);
    EXPECT_EQ(at(5, 15), white);
    blink_period();
    EXPECT_EQ(at(5, 5), white);
    blink_period();
    EXPECT_EQ(at(5, 5), black);
}

// The hide count runs 1 when created, 0 after the first show, still 0 after the refused one, then
// 1, 2, 1 and 0. The caret is drawn only at 0, so the first show after two hides changes nothing.
TEST_F(CaretDrawing, HideCaretNestsAndShowWithoutHideFails) {
    ASSERT_TRUE(ShowCaret(hwnd));
    EXPECT_FALSE(ShowCaret(hwnd)); // already shown: the count does not go below zero
    ASSERT_TRUE(HideCaret(hwnd));
    ASSERT_TRUE(HideCaret(hwnd));
    EXPECT_EQ(at(5, 5), white);
    ASSERT_TRUE(ShowCaret(hwnd));
    EXPECT_EQ(at(5, 5), white);
    blink_period(); // hidden carets do not blink back
    EXPECT_EQ(at(5, 5), white);
    ASSERT_TRUE(ShowCaret(hwnd));
    EXPECT_EQ(at(5, 5), black);
    HWND other =
        CreateWindowExA(0, "White", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(HideCaret(other)); // not the caret's window
}

TEST_F(CaretDrawing, PaintingHidesTheCaretAndMovingKeepsPixels) {
    ASSERT_TRUE(ShowCaret(hwnd));
    // Black to begin with, so the later check for white fails if the hook never sees a WM_PAINT.
    COLORREF during_paint = black;
    recorder().hook = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        during_paint = GetPixel(dc, 5, 5);
        EndPaint(h, &ps);
        return 0;
    };
    // No erase is asked for: white at (5, 5) during the paint must come from taking the caret off,
    // not from the background brush.
    InvalidateRect(hwnd, nullptr, FALSE);
    kvt::testing::pump_messages();
    EXPECT_EQ(during_paint, white);
    EXPECT_EQ(at(5, 5), black);

    ASSERT_TRUE(SetCaretPos(20, 10));
    EXPECT_EQ(at(5, 5), white);
    EXPECT_EQ(at(20, 10), black);
    POINT p;
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 20);
    ASSERT_TRUE(DestroyCaret());
    EXPECT_EQ(at(20, 10), white);
    EXPECT_FALSE(SetCaretPos(1, 1));
    EXPECT_FALSE(DestroyCaret());
}

} // namespace
