// Window DCs end to end: what WM_ERASEBKGND and WM_PAINT draw through BeginPaint's DC lands
// on the window's surface inside the update region only, at the window's client origin, in
// the class brush's colour; GetDC/ReleaseDC bookkeeping, the screen's DC included.
#include "recorder.h"
#include "testing/user_input.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

using namespace kvt::user::tests;

namespace {

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF green = RGB(0, 255, 0);

COLORREF pixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

class WindowDc : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = "RedBackground";
        wc.hbrBackground = CreateSolidBrush(red);
        ASSERT_TRUE(RegisterClassA(&wc));
        hwnd = CreateWindowExA(0, "RedBackground", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        kvt::testing::pump_messages();
    }
    HWND hwnd = nullptr;
};

TEST_F(WindowDc, EraseUsesAnyClassBrushAndPaintIsClippedToTheUpdateRegion) {
    EXPECT_EQ(pixel(hwnd, 30, 20), red); // the first paint erased with the class brush

    // Paint everything blue: only the invalidated part may change.
    recorder().hook = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT all{0, 0, 1000, 1000};
        HBRUSH brush = CreateSolidBrush(blue);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        EndPaint(h, &ps);
        return 0;
    };
    RECT part{10, 5, 20, 15};
    InvalidateRect(hwnd, &part, FALSE);
    kvt::testing::pump_messages();
    EXPECT_EQ(pixel(hwnd, 10, 5), blue);
    EXPECT_EQ(pixel(hwnd, 19, 14), blue);
    EXPECT_EQ(pixel(hwnd, 20, 14), red);
    EXPECT_EQ(pixel(hwnd, 9, 5), red);
    EXPECT_EQ(pixel(hwnd, 10, 15), red);
}

TEST_F(WindowDc, ChildDrawsAtItsClientOriginWithinItsOwnArea) {
    HWND child = CreateWindowExA(0, "RedBackground", "", WS_CHILD | WS_VISIBLE, 20, 10, 10, 10,
                                 hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    kvt::testing::pump_messages();
    HDC dc = GetDC(child);
    HBRUSH brush = CreateSolidBrush(green);
    RECT wide{0, 0, 100, 100};
    FillRect(dc, &wide, brush);
    DeleteObject(brush);
    EXPECT_EQ(ReleaseDC(child, dc), 1);
    EXPECT_EQ(pixel(hwnd, 20, 10), green);
    EXPECT_EQ(pixel(hwnd, 29, 19), green);
    EXPECT_EQ(pixel(hwnd, 30, 19), red);
    EXPECT_EQ(pixel(hwnd, 19, 10), red);
    EXPECT_EQ(pixel(child, 0, 0), green);
}

TEST_F(WindowDc, ReleaseDcCountsEveryDcOnceTheScreensToo) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
    HDC dc = GetDC(hwnd);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
    EXPECT_EQ(ReleaseDC(hwnd, dc), 0);
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(ReleaseDC(hwnd, memory), 0); // not a window's DC
    DeleteDC(memory);
}

} // namespace
