// Icons and cursors: images made from RT_ICON/RT_CURSOR bytes drawn through their AND and
// XOR masks or their alpha, the group directory's choice of image, malformed bytes refused,
// the system's shared icons and cursors with their shapes, and GetIconInfo.
#include "icons.h"

#include "win/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Three unequal channels, so a pixel that was inverted, blended or had its colour order swapped
// can't pass for one left alone: inverted, this is (155, 105, 55).
constexpr COLORREF grey = RGB(100, 150, 200);

// Appends the low 16 bits of x in little-endian order, as the fields of a group directory are
// stored. Higher bits are dropped.
void put16(std::vector<BYTE>& v, unsigned x) {
    v.push_back(BYTE(x));
    v.push_back(BYTE(x >> 8));
}

// Builds the start of an icon image: the 40-byte header and then a colour table of four-byte
// entries. The caller appends the colour (XOR) rows and then the AND mask rows. Pass 0 colours for
// 32-bit images, which have no table.
std::vector<BYTE> header(int width, int height, int bits, int colours) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    // The height counts the image and its mask stacked together, so a 4-pixel icon says 8.
    h.biHeight = height * 2;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    std::vector<BYTE> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    for (int i = 0; i < colours; ++i) {
        BYTE c = i ? 0xFF : 0x00; // black, then white
        out.insert(out.end(), {c, c, c, 0});
    }
    return out;
}

// A 4x4 monochrome icon whose top row shows the four mask combinations: white, the screen,
// the screen inverted, black. Rows are stored bottom-up, four bytes a row.
std::vector<BYTE> mask_icon() {
    std::vector<BYTE> d = header(4, 4, 1, 2);
    for (int line = 0; line < 4; ++line) d.insert(d.end(), {BYTE(line == 3 ? 0xA0 : 0), 0, 0, 0});
    // The AND rows, top row 0110. Taken with XOR 1010, the pixels from the left are AND 0 XOR 1
    // (white), 1 and 0 (the screen kept), 1 and 1 (the screen inverted), 0 and 0 (black). The
    // other three rows are zero in both masks and so draw black.
    for (int line = 0; line < 4; ++line) d.insert(d.end(), {BYTE(line == 3 ? 0x60 : 0), 0, 0, 0});
    return d;
}

// Gives each test a 16x16 32-bit memory surface filled with grey, so that a pixel still grey
// afterwards is one the icon left alone.
class IconDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        dc = CreateCompatibleDC(nullptr);
        // A new memory DC holds only a 1x1 monochrome bitmap, so a colour one has to be selected
        // before anything drawn can be read back.
        bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, 16, 16};
        HBRUSH brush = CreateSolidBrush(grey);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    void TearDown() override {
        // The old bitmap goes back first: a bitmap must not be deleted while a DC has it selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(IconDrawing, MasksCombineAsAndThenXor) {
    std::vector<BYTE> bits = mask_icon();
    HICON icon =
        CreateIconFromResourceEx(bits.data(), DWORD(bits.size()), TRUE, 0x00030000, 0, 0, 0);
    ASSERT_NE(icon, nullptr);
    // Width and height 0 without DI_DEFAULTSIZE mean the image's own size, here 4x4, so the top
    // row covers x 2 to 5 at y 3.
    ASSERT_TRUE(DrawIconEx(dc, 2, 3, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 2, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), grey);
    EXPECT_EQ(GetPixel(dc, 4, 3), RGB(255 - 100, 255 - 150, 255 - 200));
    EXPECT_EQ(GetPixel(dc, 5, 3), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 6, 3), grey); // beyond the icon
    // Scaled to twice the size, each pixel covers two.
    ASSERT_TRUE(DrawIconEx(dc, 0, 8, icon, 8, 8, 0, nullptr, DI_NORMAL));
    // Column 1 of row 9 still comes from source pixel (0, 0). Without the vertical doubling, row 9
    // would show the icon's second row, which is black.
    EXPECT_EQ(GetPixel(dc, 1, 9), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 7, 9), RGB(0, 0, 0));
    EXPECT_TRUE(DestroyIcon(icon));
    // The handle is dead after DestroyIcon, and drawing with it must report failure.
    EXPECT_FALSE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST_F(IconDrawing, AlphaImagesBlendOverTheScreen) {
    std::vector<BYTE> d = header(2, 1, 32, 0);
    // Pixels are stored blue, green, red, alpha, with the colour not yet multiplied by its alpha.
    d.insert(d.end(), {0, 0, 255, 255, 0, 255, 0, 128}); // red opaque, green half
    d.insert(d.end(), {0, 0, 0, 0});                     // the AND mask row
    HICON icon = CreateIconFromResourceEx(d.data(), DWORD(d.size()), TRUE, 0x00030000, 0, 0, 0);
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    COLORREF half = GetPixel(dc, 1, 0);
    // Alpha 128 keeps 127/255 of the grey: red 100 becomes about 50, blue 200 about 100, and green
    // is 150 * 127/255 + 128, about 203. The tolerance of 1 allows for different rounding.
    EXPECT_NEAR(GetRValue(half), 50, 1);
    EXPECT_NEAR(GetGValue(half), 203, 1);
    EXPECT_NEAR(GetBValue(half), 100, 1);
    DestroyIcon(icon);
}

// Each case spoils one thing in a good image and must give a null handle with ERROR_INVALID_DATA.
// The unspoilt bytes then serve for the version check and as a cursor's image.
TEST(IconResources, MalformedImagesAreRefused) {
    std::vector<BYTE> good = mask_icon();
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        DWORD version;
    };
    // One byte short of the 80 that the header promises: 40 of header, 8 of colour table and 16
    // for each mask.
    std::vector<BYTE> truncated(good.begin(), good.end() - 1);
    std::vector<BYTE> odd = good;
    // Offset 8 is the low byte of biHeight, after biSize and biWidth. It was 8; an odd 7 can't be
    // halved into two equal parts.
    odd[8] = 7; // biHeight: not an image and its mask
    std::vector<BYTE> huge = good;
    huge[4] = 0;
    huge[5] = 0x10; // 4096 wide
    std::vector<BYTE> tiny(good.begin(), good.begin() + 10);
    const Case cases[] = {{"truncated mask", truncated, 0x00030000},
                          {"odd height", odd, 0x00030000},
                          {"too wide", huge, 0x00030000},
                          {"no header", tiny, 0x00030000}};
    for (const Case& c : cases) {
        // The function takes a pointer to non-const bytes, and the cases are const, so it gets a
        // copy.
        std::vector<BYTE> bytes = c.bytes;
        // Cleared so that the error left by the case before can't satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(
            CreateIconFromResourceEx(bytes.data(), DWORD(bytes.size()), TRUE, c.version, 0, 0, 0),
            nullptr)
            << c.what;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.what;
    }
    EXPECT_EQ(CreateIconFromResourceEx(good.data(), DWORD(good.size()), TRUE, 0x00010000, 0, 0, 0),
              nullptr);
    // A cursor's bytes start with its hot spot, which must leave room for the image.
    std::vector<BYTE> cursor{3, 0, 1, 0};
    cursor.insert(cursor.end(), good.begin(), good.end());
    HCURSOR made =
        CreateIconFromResourceEx(cursor.data(), DWORD(cursor.size()), FALSE, 0x00030000, 0, 0, 0);
    ASSERT_NE(made, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(made, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 1u);
    BITMAP bm{};
    GetObjectA(info.hbmMask, sizeof bm, &bm);
    // A width of 4 shows that the header was read from after the four hot spot bytes.
    EXPECT_EQ(bm.bmWidth, 4);
    // GetIconInfo hands out bitmaps that belong to the caller, so they are deleted apart from the
    // cursor.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_TRUE(DestroyCursor(made));
}

TEST(IconResources, DirectoryLookupPicksTheNearestSizeThenTheDeepestColour) {
    struct Entry {
        int size, bits, id;
    };
    const Entry entries[] = {{16, 4, 1}, {32, 4, 2}, {32, 8, 3}, {48, 32, 4}};
    std::vector<BYTE> dir;
    // The directory's head: a reserved 0, type 1 for icons, then the number of entries, which must
    // match the array above.
    put16(dir, 0);
    put16(dir, 1);
    put16(dir, 4);
    for (const Entry& e : entries) {
        // A 14-byte entry: width, height, colour count and a reserved byte, then planes, bits per
        // pixel, a four-byte image size (here 256) and the id that the lookup returns.
        dir.insert(dir.end(), {BYTE(e.size), BYTE(e.size), 0, 0});
        put16(dir, 1);
        put16(dir, unsigned(e.bits));
        dir.insert(dir.end(), {0, 1, 0, 0});
        put16(dir, unsigned(e.id));
    }
    struct Want {
        int cx, id;
    };
    // Size decides before depth: 32 matches two entries and the 8-bit one wins, 20 is 4 away from
    // 16 but 12 from 32, and 64 takes 48 as the nearest.
    for (Want w : {Want{32, 3}, Want{16, 1}, Want{20, 1}, Want{64, 4}})
        EXPECT_EQ(LookupIconIdFromDirectoryEx(dir.data(), TRUE, w.cx, w.cx, 0), w.id) << w.cx;
    EXPECT_EQ(LookupIconIdFromDirectoryEx(dir.data(), FALSE, 32, 32, 0), 0); // not cursors
}

TEST(SystemIcons, AreSharedAndCursorsCarryTheirShape) {
    HICON hand = LoadIconA(nullptr, IDI_HAND);
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_HAND), hand);
    EXPECT_TRUE(DestroyIcon(hand)); // shared: stays
    ICONINFO info{};
    // Reading the icon after DestroyIcon proves that the handle is still alive, not just that the
    // call returned true.
    ASSERT_TRUE(GetIconInfo(hand, &info));
    EXPECT_TRUE(info.fIcon);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    for (LPCSTR id : {IDI_APPLICATION, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK})
        EXPECT_NE(LoadIconA(nullptr, id), nullptr);
    // An unknown name and an unknown number both give null, with no default icon in their place.
    EXPECT_EQ(LoadIconA(nullptr, "NOSUCH"), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(1)), nullptr);

    using kvt::user::CursorShape;
    struct Case {
        LPCSTR id;
        CursorShape shape;
    };
    const Case cursors[] = {{IDC_ARROW, CursorShape::arrow},
                            {IDC_IBEAM, CursorShape::ibeam},
                            {IDC_WAIT, CursorShape::wait},
                            {IDC_CROSS, CursorShape::cross},
                            {IDC_SIZEWE, CursorShape::size_we},
                            {IDC_SIZENS, CursorShape::size_ns},
                            {IDC_SIZEALL, CursorShape::size_all},
                            {IDC_NO, CursorShape::no},
                            {IDC_HAND, CursorShape::hand},
                            {IDC_UPARROW, CursorShape::up_arrow},
                            {IDC_SIZENWSE, CursorShape::size_nwse},
                            {IDC_SIZENESW, CursorShape::size_nesw},
                            {IDC_APPSTARTING, CursorShape::app_starting}};
    for (const Case& c : cursors) {
        HCURSOR cursor = LoadCursorA(nullptr, c.id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(kvt::user::cursor_shape(cursor), c.shape);
    }
    SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
    EXPECT_EQ(kvt::user::cursor_shape(GetCursor()), CursorShape::ibeam);
    // No cursor at all counts as the arrow.
    EXPECT_EQ(kvt::user::cursor_shape(nullptr), CursorShape::arrow);
}

TEST_F(IconDrawing, CreateIconAndIconInfoRoundTripDrawAlike) {
    // 8x2, word-aligned rows. The top row in pairs of pixels: the screen, the screen
    // inverted, white, black; the bottom row white.
    const BYTE and_bits[] = {0xF0, 0, 0x00, 0};
    const BYTE xor_bits[] = {0x3C, 0, 0xFF, 0};
    HICON made = CreateIcon(nullptr, 8, 2, 1, 1, and_bits, xor_bits);
    ASSERT_NE(made, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(made, &info));
    HICON again = CreateIconIndirect(&info);
    ASSERT_NE(again, nullptr);
    // Deleted before either icon is drawn, so the second icon has to work from its own copies of
    // the bitmaps.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DrawIconEx(dc, 0, 0, made, 0, 0, 0, nullptr, DI_NORMAL);
    DrawIconEx(dc, 0, 4, again, 0, 0, 0, nullptr, DI_NORMAL);
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF top_row[] = {grey, RGB(255 - 100, 255 - 150, 255 - 200), white, RGB(0, 0, 0)};
    for (int y0 : {0, 4}) {
        // Reads the right-hand pixel of each pair, x = 1, 3, 5 and 7, in the first icon at y 0 and
        // in its copy at y 4.
        for (int pair = 0; pair < 4; ++pair)
            EXPECT_EQ(GetPixel(dc, pair * 2 + 1, y0), top_row[pair]) << y0 << " " << pair;
        EXPECT_EQ(GetPixel(dc, 1, y0 + 1), white) << y0;
        EXPECT_EQ(GetPixel(dc, 8, y0), grey) << y0;
    }
    EXPECT_EQ(CreateIcon(nullptr, 8, 2, 1, 8, and_bits, xor_bits), nullptr); // 8 bits: no
    EXPECT_EQ(CreateIcon(nullptr, 0, 2, 1, 1, and_bits, xor_bits), nullptr);
    DestroyIcon(made);
    DestroyIcon(again);
}

TEST_F(IconDrawing, SystemIconDrawsAtTheIconSize) {
    ASSERT_TRUE(DrawIcon(dc, 0, 0, LoadIconA(nullptr, IDI_HAND)));
    // Row 15 is the last row of the surface; whatever part of the icon lies beyond 16 pixels is
    // clipped.
    EXPECT_EQ(GetPixel(dc, 8, 15), RGB(255, 0, 0)); // inside the red disc
}

} // namespace
