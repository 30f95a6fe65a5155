// Text drawn on its own opaque background must come out pixel for pixel as the same text
// blended over a background filled beforehand: the opaque path's shortcuts (shade tables,
// untouched-background writes) may never change what is drawn, overlapping glyphs included.
#include "gdi_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int width = 160;
constexpr int height = 40;

struct Surface {
    Surface() {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(width, height, 1, 32, nullptr);
        old = SelectObject(dc, bitmap);
    }
    ~Surface() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::vector<COLORREF> pixels() const {
        std::vector<COLORREF> out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(GetPixel(dc, x, y));
        return out;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

struct Case {
    const char* face;
    int cell; // advance between characters; narrow cells make neighbouring glyphs overlap
    bool italic;
};

class OpaqueText : public ::testing::TestWithParam<Case> {};

TEST_P(OpaqueText, MatchesTextBlendedOverAFilledBackground) {
    const Case& c = GetParam();
    HFONT font = CreateFontA(18, 0, 0, 0, FW_NORMAL, c.italic, 0, 0, ANSI_CHARSET, 0, 0,
                             ANTIALIASED_QUALITY, 0, c.face);
    const std::string text = "Wavy AV/gj@#%&x";
    std::vector<INT> dx(text.size(), c.cell);
    const COLORREF back = RGB(20, 40, 200), ink = RGB(250, 210, 30);
    RECT cell{3, 4, 3 + c.cell * int(text.size()), 30};

    Surface opaque, blended;
    // Around the cell, something else, so that pixels outside it show any overdraw.
    for (Surface* s : {&opaque, &blended}) {
        RECT all{0, 0, width, height};
        HBRUSH around = CreateSolidBrush(RGB(90, 90, 90));
        FillRect(s->dc, &all, around);
        DeleteObject(around);
        SelectObject(s->dc, font);
        SetTextColor(s->dc, ink);
    }
    SetBkColor(opaque.dc, back);
    ASSERT_TRUE(ExtTextOutA(opaque.dc, 3, 6, ETO_OPAQUE | ETO_CLIPPED, &cell, text.data(),
                            UINT(text.size()), dx.data()));

    HBRUSH fill = CreateSolidBrush(back);
    FillRect(blended.dc, &cell, fill);
    DeleteObject(fill);
    SetBkMode(blended.dc, TRANSPARENT);
    SetBkColor(blended.dc, RGB(1, 2, 3)); // unlike anything on the surface
    ASSERT_TRUE(ExtTextOutA(blended.dc, 3, 6, ETO_CLIPPED, &cell, text.data(), UINT(text.size()),
                            dx.data()));

    std::vector<COLORREF> a = opaque.pixels(), b = blended.pixels();
    int differing = 0, inked = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        differing += a[i] != b[i];
        inked += a[i] != back && a[i] != RGB(90, 90, 90);
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 20); // the text was really drawn
    SelectObject(opaque.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(blended.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

INSTANTIATE_TEST_SUITE_P(Faces, OpaqueText,
                         ::testing::Values(Case{"Host Termora", 9, false},
                                           Case{"Host Termora", 5, false}, Case{nullptr, 10, false},
                                           Case{nullptr, 4, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.face ? "Termora" : "Default") +
                                    std::to_string(info.param.cell) +
                                    (info.param.italic ? "Italic" : "");
                         });

} // namespace
