// A memory DC on a colour bitmap for drawing tests, with pixel read-back.
#pragma once

#include "win/gdi.h"

#include <gtest/gtest.h>

// Gives each drawing test a fresh white 32 by 32 surface and reads the result back pixel by pixel.
// SetUp creates the DC and the bitmap, selects one into the other and fills it; the drawing under
// test goes to dc, and painted() and count() then scan the whole bitmap. The operators at the end
// let gtest compare and print RECT values.
class MemoryDcTest : public ::testing::Test {
  protected:
    static constexpr int width = 32;
    static constexpr int height = 32;

    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        bitmap = CreateBitmap(width, height, 1, 32, nullptr);
        ASSERT_NE(bitmap, nullptr);
        old_bitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    void TearDown() override {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first.
        SelectObject(dc, old_bitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    // The set pixels' bounding box: pixels that differ from `background`.
    RECT painted(COLORREF background = RGB(255, 255, 255)) const {
        // Starts inverted so that the first differing pixel sets all four sides; an untouched
        // surface returns {32,32,0,0}.
        RECT box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixel(dc, x, y) != background) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    int count(COLORREF color) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += GetPixel(dc, x, y) == color;
        return n;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old_bitmap = nullptr;
};

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
