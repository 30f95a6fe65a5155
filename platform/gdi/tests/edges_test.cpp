// DrawEdge and DrawFrameControl on a memory DC whose system colours are told apart by their
// index: which colour each line of an edge takes, what BF_ADJUST and BF_MIDDLE do, and the
// shapes of the check box, the radio button and the arrow glyphs.
#include "gdi_test_support.h"
#include "system_colours.h"
#include "win/kernel/errors.h"
#include "win/user.h"

namespace {

// Every system colour distinct and none white, so a pixel names the index that drew it.
DWORD colour_of_index(int index) {
    return RGB(10 + index, 20, 30);
}
constexpr int untouched = -1;

class Edges : public MemoryDcTest {
  protected:
    void SetUp() override {
        MemoryDcTest::SetUp();
        kvt::gdi::set_system_colour_provider(colour_of_index);
    }
    void TearDown() override {
        kvt::gdi::set_system_colour_provider(nullptr);
        MemoryDcTest::TearDown();
    }
    int index_at(int x, int y) const {
        COLORREF c = GetPixel(dc, x, y);
        return c == RGB(255, 255, 255) ? untouched : int(GetRValue(c)) - 10;
    }
};

TEST_F(Edges, EachKindOfEdgeTakesItsColoursOutsideThenInside) {
    struct Case {
        const char* what;
        UINT edge;
        UINT flags;
        // The outermost pixel's colour and the next one in; an edge of a single line draws
        // it outermost and leaves the next pixel alone.
        int outer_top_left, inner_top_left, inner_bottom_right, outer_bottom_right;
    };
    const Case cases[] = {
        {"raised", EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DHILIGHT, COLOR_3DSHADOW,
         COLOR_3DDKSHADOW},
        {"sunken", EDGE_SUNKEN, BF_RECT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
         COLOR_3DHILIGHT},
        {"etched", EDGE_ETCHED, BF_RECT, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW,
         COLOR_3DHILIGHT},
        {"bump", EDGE_BUMP, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
         COLOR_3DDKSHADOW},
        {"soft raised", EDGE_RAISED, BF_RECT | BF_SOFT, COLOR_3DHILIGHT, COLOR_3DLIGHT,
         COLOR_3DSHADOW, COLOR_3DDKSHADOW},
        {"flat", EDGE_SUNKEN, BF_RECT | BF_FLAT, COLOR_3DSHADOW, COLOR_3DFACE, COLOR_3DFACE,
         COLOR_3DSHADOW},
        {"mono", EDGE_RAISED, BF_RECT | BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOW, COLOR_WINDOW,
         COLOR_WINDOWFRAME},
        {"outer line only", BDR_RAISEDOUTER, BF_RECT, COLOR_3DLIGHT, untouched, untouched,
         COLOR_3DDKSHADOW},
        {"inner line only", BDR_SUNKENINNER, BF_RECT, COLOR_3DDKSHADOW, untouched, untouched,
         COLOR_3DLIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT r{4, 4, 20, 16};
        ASSERT_TRUE(DrawEdge(dc, &r, c.edge, c.flags));
        EXPECT_EQ(index_at(4, 10), c.outer_top_left);
        EXPECT_EQ(index_at(10, 4), index_at(4, 10)); // the top takes the left's colour
        EXPECT_EQ(index_at(5, 10), c.inner_top_left);
        EXPECT_EQ(index_at(18, 10), c.inner_bottom_right);
        EXPECT_EQ(index_at(19, 10), c.outer_bottom_right);
        EXPECT_EQ(index_at(10, 15), c.outer_bottom_right);
        // The far corners belong to the bottom and right sides.
        EXPECT_EQ(index_at(19, 4), c.outer_bottom_right);
        EXPECT_EQ(index_at(4, 15), c.outer_bottom_right);
        EXPECT_EQ(index_at(10, 10), untouched);
        EXPECT_EQ(index_at(3, 3), untouched);
        EXPECT_EQ(index_at(20, 16), untouched);
        EXPECT_TRUE(r == (RECT{4, 4, 20, 16})); // unchanged without BF_ADJUST
    }
}

TEST_F(Edges, SidesMiddleAndAdjust) {
    RECT r{2, 2, 12, 12};
    ASSERT_TRUE(DrawEdge(dc, &r, EDGE_SUNKEN, BF_TOP | BF_LEFT | BF_MIDDLE | BF_ADJUST));
    EXPECT_TRUE(r == (RECT{4, 4, 12, 12}));
    EXPECT_EQ(index_at(2, 6), COLOR_3DSHADOW);
    EXPECT_EQ(index_at(3, 6), COLOR_3DDKSHADOW);
    EXPECT_EQ(index_at(11, 11), COLOR_3DFACE); // the middle reaches the undrawn sides
    EXPECT_EQ(index_at(12, 6), untouched);

    RECT mono{20, 2, 30, 12};
    ASSERT_TRUE(DrawEdge(dc, &mono, BDR_RAISEDOUTER, BF_RECT | BF_MONO | BF_MIDDLE));
    EXPECT_EQ(index_at(25, 7), COLOR_WINDOW);

    RECT slanted{0, 20, 10, 30};
    SetLastError(0);
    EXPECT_FALSE(DrawEdge(dc, &slanted, EDGE_RAISED, BF_DIAGONAL | BF_TOP | BF_RIGHT));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_FALSE(DrawEdge(dc, nullptr, EDGE_RAISED, BF_RECT));
}

TEST_F(Edges, RadioButtonsAreRoundAndCheckBoxesSquare) {
    RECT check{2, 2, 15, 15};
    RECT radio{17, 2, 29, 14};
    ASSERT_TRUE(DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
    ASSERT_TRUE(DrawFrameControl(dc, &radio, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
    // The box's corners are its sunken edge; the ring leaves the corners to the background.
    EXPECT_EQ(index_at(2, 2), COLOR_3DSHADOW);
    EXPECT_EQ(index_at(14, 14), COLOR_3DHILIGHT);
    EXPECT_EQ(index_at(17, 2), untouched);
    EXPECT_EQ(index_at(28, 13), untouched);
    // The ring: shadow at the top, light at the bottom, field inside.
    EXPECT_EQ(index_at(22, 2), COLOR_3DSHADOW);
    EXPECT_EQ(index_at(22, 3), COLOR_3DDKSHADOW);
    EXPECT_EQ(index_at(23, 13), COLOR_3DHILIGHT);
    EXPECT_EQ(index_at(23, 12), COLOR_3DLIGHT);
    EXPECT_EQ(index_at(20, 5), COLOR_WINDOW);
    EXPECT_EQ(index_at(22, 7), COLOR_WINDOWTEXT); // the dot
    // The tick: its low point left of the middle, the field above it.
    EXPECT_EQ(index_at(6, 10), COLOR_WINDOWTEXT);
    EXPECT_EQ(index_at(6, 5), COLOR_WINDOW);
    EXPECT_EQ(index_at(10, 6), COLOR_WINDOWTEXT);

    // Unchecked: the field alone; pressed: the face colour.
    ASSERT_TRUE(DrawFrameControl(dc, &check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_PUSHED));
    ASSERT_TRUE(DrawFrameControl(dc, &radio, DFC_BUTTON, DFCS_BUTTONRADIO));
    EXPECT_EQ(index_at(6, 10), COLOR_3DFACE);
    EXPECT_EQ(index_at(22, 7), COLOR_WINDOW);
}

TEST_F(Edges, PushButtonsRaiseAndSinkWhenPressed) {
    RECT up{2, 2, 20, 14};
    ASSERT_TRUE(DrawFrameControl(dc, &up, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
    EXPECT_TRUE(up == (RECT{4, 4, 18, 12}));
    EXPECT_EQ(index_at(2, 5), COLOR_3DHILIGHT);
    EXPECT_EQ(index_at(19, 5), COLOR_3DDKSHADOW);
    EXPECT_EQ(index_at(10, 8), COLOR_3DFACE);
    RECT down{2, 16, 20, 28};
    ASSERT_TRUE(DrawFrameControl(dc, &down, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED));
    EXPECT_EQ(index_at(2, 20), COLOR_3DSHADOW);
    EXPECT_EQ(index_at(3, 20), COLOR_3DDKSHADOW);
    EXPECT_EQ(index_at(19, 20), COLOR_3DHILIGHT);
}

TEST_F(Edges, ArrowGlyphsPointTheirWay) {
    struct Case {
        UINT part;
        POINT tip, base; // a pixel of the glyph's tip row and of its widest row
        POINT beside_tip;
    };
    // 16-pixel buttons at (0,0); the glyph's middle is near (7,7).
    const Case cases[] = {
        {DFCS_SCROLLUP, {7, 5}, {4, 8}, {6, 5}},       {DFCS_SCROLLDOWN, {7, 9}, {4, 6}, {6, 9}},
        {DFCS_SCROLLCOMBOBOX, {7, 9}, {4, 6}, {6, 9}}, {DFCS_SCROLLLEFT, {5, 7}, {8, 4}, {5, 6}},
        {DFCS_SCROLLRIGHT, {9, 7}, {6, 4}, {9, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        RECT button{0, 0, 16, 16};
        ASSERT_TRUE(DrawFrameControl(dc, &button, DFC_SCROLL, c.part));
        EXPECT_EQ(index_at(c.tip.x, c.tip.y), COLOR_BTNTEXT);
        EXPECT_EQ(index_at(c.base.x, c.base.y), COLOR_BTNTEXT);
        EXPECT_EQ(index_at(c.beside_tip.x, c.beside_tip.y), COLOR_3DFACE);
        EXPECT_EQ(index_at(0, 8), COLOR_3DHILIGHT);
        EXPECT_EQ(index_at(15, 8), COLOR_3DDKSHADOW);
    }
    RECT button{0, 0, 16, 16};
    ASSERT_TRUE(DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE));
    EXPECT_EQ(index_at(7, 5), COLOR_3DSHADOW);
    EXPECT_EQ(index_at(8, 6), COLOR_3DSHADOW); // the shadow copy covers most of the light one
    EXPECT_EQ(index_at(11, 9), COLOR_3DHILIGHT);
    EXPECT_FALSE(DrawFrameControl(dc, &button, DFC_SCROLL, 0x42));
}

} // namespace
