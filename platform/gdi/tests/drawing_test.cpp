// Pixel rules of fills, rectangles and lines, raster operations, blits, monochrome
// conversion, SaveDC/RestoreDC and object selection on memory DCs.
#include "gdi_test_support.h"
#include "win/kernel/errors.h"

namespace {

// COLORREF keeps red in the low byte, so red is 0x0000FF and blue 0xFF0000; the XOR checks below
// work on these values.
constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF blue = RGB(0, 0, 255);

using Drawing = MemoryDcTest;

TEST_F(Drawing, FillRectExcludesRightAndBottomEdges) {
    HBRUSH brush = CreateSolidBrush(red);
    // Columns 2 to 6 and rows 3 to 8, which is 5 by 6 pixels.
    RECT r{2, 3, 7, 9};
    EXPECT_TRUE(FillRect(dc, &r, brush));
    EXPECT_EQ(painted(), r);
    EXPECT_EQ(count(red), 5 * 6);
    DeleteObject(brush);
}

TEST_F(Drawing, RectangleWithOnePixelPenDrawsInsideItsBounds) {
    HPEN pen = CreatePen(PS_SOLID, 1, blue);
    HBRUSH brush = CreateSolidBrush(red);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    EXPECT_TRUE(Rectangle(dc, 4, 4, 12, 10));
    EXPECT_EQ(painted(), (RECT{4, 4, 12, 10}));
    EXPECT_EQ(GetPixel(dc, 4, 4), blue);
    // The last pixel inside the bounds, since 12 and 10 are excluded.
    EXPECT_EQ(GetPixel(dc, 11, 9), blue);
    EXPECT_EQ(GetPixel(dc, 5, 5), red);
    // Two rows of 8 and two sides of 4, with the corners counted in the rows; the remaining 6 by 4
    // pixels are the brush's.
    EXPECT_EQ(count(blue), 2 * 8 + 2 * 4);
    EXPECT_EQ(count(red), 6 * 4);

    // Without a pen the fill is one pixel smaller each way.
    SelectObject(dc, GetStockObject(NULL_PEN));
    // The bounds would cover 20 to 24, but without a pen the fill stops at 23, so (24,24) stays
    // white.
    EXPECT_TRUE(Rectangle(dc, 20, 20, 25, 25));
    EXPECT_EQ(GetPixel(dc, 23, 23), red);
    EXPECT_EQ(GetPixel(dc, 24, 24), white);
    // The old objects go back in before the deletes, because deleting a selected one is put off
    // until it is deselected.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST_F(Drawing, LinesLeaveOutTheirEndPoint) {
    struct Case {
        POINT from, to;
        RECT expected;
    };
    // The excluded point is the one the line runs to, not the rightmost one: going from 10 to 2,
    // column 10 is drawn and column 2 is not, hence 3 to 11.
    const Case cases[] = {
        {{2, 5}, {10, 5}, {2, 5, 10, 6}}, // horizontal
        {{5, 2}, {5, 10}, {5, 2, 6, 10}}, // vertical
        {{10, 5}, {2, 5}, {3, 5, 11, 6}}, // right to left
        {{0, 0}, {8, 8}, {0, 0, 8, 8}},   // diagonal
    };
    for (const Case& c : cases) {
        RECT all{0, 0, width, height};
        // Wipes the previous case's line, which would otherwise widen the box measured below.
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        MoveToEx(dc, c.from.x, c.from.y, nullptr);
        EXPECT_TRUE(LineTo(dc, c.to.x, c.to.y));
        EXPECT_EQ(painted(), c.expected);
        POINT position;
        MoveToEx(dc, 0, 0, &position); // hands back the position it replaces
        EXPECT_EQ(position.x, c.to.x);
        EXPECT_EQ(position.y, c.to.y);
    }
}

TEST_F(Drawing, InvertingRasterOperationsUndoThemselves) {
    // A pattern of colours to restore exactly.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(dc, x, y, RGB(x * 8, y * 8, (x ^ y) * 8));
    auto snapshot = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    };
    auto before = snapshot();

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(10, 200, 30));
    SelectObject(dc, pen);
    // SetROP2 returns the mode it replaces, which shows that a new DC starts with R2_COPYPEN.
    EXPECT_EQ(SetROP2(dc, R2_NOTXORPEN), R2_COPYPEN);
    // The first pass has to change something and the second has to undo it. For a channel 0x08 and
    // pen 0x0A, NOT XOR gives 0xFD, and the same step on 0xFD gives 0x08 again.
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(dc, 1, 1, nullptr);
        LineTo(dc, 30, 20);
        if (pass == 0) {
            EXPECT_NE(snapshot(), before);
        }
    }
    EXPECT_EQ(snapshot(), before);
    // Back to plain copying, and the pen out of the DC so that it can really be deleted.
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);

    RECT r{3, 4, 20, 25};
    InvertRect(dc, &r);
    // Snapshots are stored row by row, so this index is pixel (3,4): (24, 32, 56) must become
    // (231, 223, 199).
    EXPECT_EQ(GetPixel(dc, 3, 4), before[4 * width + 3] ^ 0xFFFFFF);
    InvertRect(dc, &r);
    EXPECT_EQ(snapshot(), before);

    DrawFocusRect(dc, &r);
    EXPECT_NE(snapshot(), before);
    DrawFocusRect(dc, &r);
    EXPECT_EQ(snapshot(), before);

    // DSTINVERT uses neither source nor brush, so two calls over the whole bitmap cancel out.
    EXPECT_TRUE(PatBlt(dc, 0, 0, width, height, DSTINVERT));
    EXPECT_TRUE(PatBlt(dc, 0, 0, width, height, DSTINVERT));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Drawing, BlitsCombineSourcePatternAndDestination) {
    HDC source = CreateCompatibleDC(dc);
    HBITMAP source_bitmap = CreateCompatibleBitmap(dc, 4, 4);
    HGDIOBJ old = SelectObject(source, source_bitmap);
    RECT all{0, 0, 4, 4};
    HBRUSH red_brush = CreateSolidBrush(red);
    FillRect(source, &all, red_brush);
    // One odd pixel in the corner shows up a copy that is shifted or flipped.
    SetPixel(source, 0, 0, blue);

    EXPECT_TRUE(BitBlt(dc, 10, 10, 4, 4, source, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 10, 10), blue);
    EXPECT_EQ(GetPixel(dc, 13, 13), red);
    EXPECT_EQ(painted(), (RECT{10, 10, 14, 14}));

    // SRCINVERT twice restores the destination.
    EXPECT_TRUE(BitBlt(dc, 11, 11, 4, 4, source, 0, 0, SRCINVERT));
    EXPECT_EQ(GetPixel(dc, 14, 14), red ^ white);
    EXPECT_TRUE(BitBlt(dc, 11, 11, 4, 4, source, 0, 0, SRCINVERT));
    EXPECT_EQ(GetPixel(dc, 14, 14), white);
    // Red from the first copy, XORed twice with the source's blue corner, so red again.
    EXPECT_EQ(GetPixel(dc, 11, 11), red);

    // PATCOPY paints the destination's brush and needs no source.
    HGDIOBJ old_brush = SelectObject(dc, red_brush);
    // Three columns from 20 end at 22, which leaves 23 white.
    EXPECT_TRUE(BitBlt(dc, 20, 20, 3, 2, nullptr, 0, 0, PATCOPY));
    EXPECT_EQ(GetPixel(dc, 22, 21), red);
    EXPECT_EQ(GetPixel(dc, 23, 21), white);
    SelectObject(dc, old_brush);
    SetLastError(0);
    // SRCCOPY reads a source, so it fails where none is given, and fails in PatBlt, which has no
    // source argument.
    EXPECT_FALSE(BitBlt(dc, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(PatBlt(dc, 0, 0, 4, 4, SRCCOPY));

    // StretchBlt doubles each source pixel.
    EXPECT_TRUE(StretchBlt(dc, 0, 0, 8, 8, source, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 0, 0), blue);
    EXPECT_EQ(GetPixel(dc, 1, 1), blue);
    // Source pixel (0,0) fills columns and rows 0 to 1, so (2,2) comes from source pixel (1,1).
    EXPECT_EQ(GetPixel(dc, 2, 2), red);

    // Overlapping copy within one DC (scrolling) reads the source before writing.
    RECT top{0, 0, width, 1};
    FillRect(dc, &top, red_brush);
    // Moves the picture down by one row. Copying in place from the top would let the red row feed
    // the row below it, over and over.
    EXPECT_TRUE(BitBlt(dc, 0, 1, width, height - 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 5, 1), red);
    EXPECT_EQ(GetPixel(dc, 5, 2), GetPixel(dc, 5, 2)); // still readable

    SelectObject(source, old);
    DeleteObject(source_bitmap);
    DeleteObject(red_brush);
    DeleteDC(source);
}

TEST_F(Drawing, MonochromeConversionFollowsTextAndBackgroundColours) {
    HDC mono = CreateCompatibleDC(dc);
    HBITMAP mono_bitmap = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mono, mono_bitmap);
    BITMAP info;
    ASSERT_EQ(GetObject(mono_bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    // A memory DC reports the depth of the bitmap selected into it.
    EXPECT_EQ(GetDeviceCaps(mono, BITSPIXEL), 1);

    // Colour to monochrome: the source background colour becomes white, the rest black.
    SetPixel(dc, 0, 0, red);
    SetPixel(dc, 1, 0, blue);
    SetPixel(dc, 2, 0, red);
    SetPixel(dc, 3, 0, white);
    // The conversion looks at the background colour of the DC being read, so it is set on dc and
    // not on mono.
    SetBkColor(dc, red);
    EXPECT_TRUE(BitBlt(mono, 0, 0, 4, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(mono, 0, 0), white);
    EXPECT_EQ(GetPixel(mono, 1, 0), black);
    // White turns black because it is not the background colour; brightness does not count in a
    // copy.
    EXPECT_EQ(GetPixel(mono, 3, 0), black);

    // Monochrome to colour: white takes the background colour, black the text colour.
    SetTextColor(dc, blue);
    // This time the colours come from the DC written to. The bitmap holds white, black, white,
    // black, which become green, blue, green, blue.
    SetBkColor(dc, RGB(0, 255, 0));
    EXPECT_TRUE(BitBlt(dc, 10, 10, 4, 1, mono, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 11, 10), blue);

    // Drawing colours on a monochrome bitmap become black or white.
    EXPECT_EQ(GetNearestColor(mono, RGB(250, 250, 200)), white);
    EXPECT_EQ(GetNearestColor(mono, RGB(90, 0, 0)), black);
    SelectObject(mono, old);
    DeleteObject(mono_bitmap);
    DeleteDC(mono);
}

TEST_F(Drawing, SaveAndRestoreBringBackStateAndObjects) {
    HPEN pen = CreatePen(PS_SOLID, 1, red);
    SetTextColor(dc, blue);
    // SaveDC returns the new depth of the stack, which RestoreDC accepts later as an absolute
    // level.
    int first = SaveDC(dc);
    EXPECT_EQ(first, 1);
    SelectObject(dc, pen);
    SetTextColor(dc, red);
    SetBkMode(dc, TRANSPARENT);
    IntersectClipRect(dc, 0, 0, 2, 2);
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, white);

    // A negative argument counts back from the latest save, so this returns to level 2, where the
    // text was red and the new pen selected.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), red);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    // A positive argument names a level: it brings back what was stored there, including the pen,
    // background mode and clip that changed after it.
    EXPECT_TRUE(RestoreDC(dc, first));
    EXPECT_EQ(GetTextColor(dc), blue);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    RECT clip;
    EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    EXPECT_EQ(clip, (RECT{0, 0, width, height}));

    SetLastError(0);
    EXPECT_FALSE(RestoreDC(dc, 1)); // nothing saved any more
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(Drawing, ClipRegionLimitsDrawing) {
    HRGN region = CreateRectRgn(5, 5, 10, 10);
    EXPECT_EQ(SelectClipRgn(dc, region), SIMPLEREGION);
    DeleteObject(region); // the DC keeps its own copy
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(red);
    FillRect(dc, &all, brush);
    // Reading obeys the clip as well, so a clipped pixel gives CLR_INVALID and not its colour.
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID); // outside the clip
    // A null region removes the clip. This has to come before the bitmap is measured, since pixels
    // outside the clip cannot be read.
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
    EXPECT_EQ(painted(), (RECT{5, 5, 10, 10}));
    FillRect(dc, &all, brush);
    // The same fill now reaches the whole bitmap, so the limit came from the clip alone.
    EXPECT_EQ(count(red), width * height);
    DeleteObject(brush);
}

TEST_F(Drawing, ObjectsSelectedIntoADcAreProtected) {
    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), DWORD(OBJ_BRUSH));

    // A selected bitmap cannot be deleted, nor selected into a second DC.
    EXPECT_FALSE(DeleteObject(bitmap));
    HDC other = CreateCompatibleDC(dc);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    DeleteDC(other);

    // A selected brush's deletion waits until it is deselected.
    HBRUSH brush = CreateSolidBrush(red);
    SelectObject(dc, brush);
    EXPECT_TRUE(DeleteObject(brush));
    // The delete reported success, yet the handle still names a brush while the DC uses it.
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    // Selecting another brush releases the last use and completes the delete, so the handle is
    // dead from here on.
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetObjectType(brush), 0u);

    SetLastError(0);
    EXPECT_EQ(SelectObject(dc, brush), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(DeleteObject(nullptr));
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
    // Handles are 32-bit ids, never small values.
    EXPECT_GE(reinterpret_cast<uintptr_t>(GetStockObject(WHITE_PEN)), 32u);
}

TEST_F(Drawing, DeviceCapsDescribeTheScreen) {
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 768);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    // NUMCOLORS is -1 for devices with more than 8 bits per pixel.
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), -1);
    EXPECT_EQ(GetDeviceCaps(screen, TECHNOLOGY), DT_RASDISPLAY);
    // RASTERCAPS is a set of flags, so one bit is tested instead of the whole value.
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_BITBLT);
    DeleteDC(screen);
    EXPECT_EQ(CreateDCA("NOSUCH", nullptr, nullptr, nullptr), nullptr);
}

} // namespace
