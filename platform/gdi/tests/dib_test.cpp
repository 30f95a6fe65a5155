// Device-independent bitmaps at every depth, DIB sections and BMP files, including
// malformed files.
#include "bmp_file.h"
#include "gdi_test_support.h"
#include "testing/testing.h"
#include "win/kernel/errors.h"

#include <cstring>

namespace {

using Dibs = MemoryDcTest;

// Room for a full 256-entry colour table right behind the header, since BITMAPINFO itself declares
// a single entry. The zeroed members leave biCompression at BI_RGB unless a test sets it.
struct Info {
    BITMAPINFOHEADER header{};
    RGBQUAD colors[256]{};
};

// Four colours in blocks 3 wide and 5 high, few enough to fit the colour table of a 4-bit bitmap
// without loss. At (3,5) the index is (1 + 1) % 4 = 2, red.
void paint_pattern(HDC dc) {
    const COLORREF colors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255)};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) SetPixel(dc, x, y, colors[(x / 3 + y / 5) % 4]);
}

TEST_F(Dibs, RoundTripAtEveryDepth) {
    paint_pattern(dc);
    for (int bits : {32, 24, 16, 8, 4}) {
        for (bool top_down : {false, true}) {
            Info info;
            info.header.biSize = sizeof(BITMAPINFOHEADER);
            info.header.biWidth = width;
            // A negative height asks for rows stored from the top down, a positive one from the
            // bottom up.
            info.header.biHeight = top_down ? -height : height;
            info.header.biPlanes = 1;
            info.header.biBitCount = WORD(bits);
            // DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, rounded up to 4
            // words or 16 bytes.
            std::vector<uint8_t> data(((width * bits + 31) / 32) * 4 * height);
            ASSERT_EQ(GetDIBits(dc, bitmap, 0, height, data.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                      height)
                << bits;
            HBITMAP copy = CreateBitmap(width, height, 1, 32, nullptr);
            // Uses the same info that GetDIBits was given, so at 8 and 4 bits the colour table it
            // filled in is the one the indexes are read with.
            ASSERT_EQ(SetDIBits(dc, copy, 0, height, data.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
                      height);
            HDC other = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(other, copy);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(GetPixel(other, x, y), GetPixel(dc, x, y))
                        << bits << " " << x << "," << y;
            // The copy has to leave the DC first, because a selected bitmap cannot be deleted.
            SelectObject(other, old);
            DeleteDC(other);
            DeleteObject(copy);
        }
    }
}

TEST_F(Dibs, BottomUpRowsComeFirstFromTheBottom) {
    SetPixel(dc, 0, height - 1, RGB(1, 2, 3));
    Info info;
    info.header = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> data(size_t(width * height));
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, 1, data.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS),
              1);
    // A 32-bit DIB pixel holds red above green above blue, the reverse of a COLORREF; the mask
    // drops the unused top byte.
    EXPECT_EQ(data[0] & 0xFFFFFF, 0x010203u);
}

TEST_F(Dibs, DibSectionBitsAndDrawingStayInStep) {
    Info info;
    // An 8 by 8 top-down section at 8 bits, with 2 colour table entries in use.
    info.header = {sizeof(BITMAPINFOHEADER), 8, -8, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    info.colors[0] = {0, 0, 0, 0};
    info.colors[1] = {0, 0, 255, 0}; // red
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                       &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* bytes = static_cast<uint8_t*>(bits);
    // Rows are 8 bytes long and need no padding, so this is byte 19. It is written straight to
    // memory, and GetPixel must see it through the DC.
    bytes[8 * 2 + 3] = 1; // row 2 (top-down), column 3
    HDC other = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(other, section);
    EXPECT_EQ(GetPixel(other, 3, 2), RGB(255, 0, 0));
    RECT r{0, 0, 2, 1};
    // Drawing goes the other way, from DC to memory. White differs from red in two channels and
    // from black in three.
    FillRect(other, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // White is not in the table: the nearest entry is red.
    EXPECT_EQ(bytes[0], 1);
    // The rectangle ends before column 2, so this byte keeps its zero.
    EXPECT_EQ(bytes[2], 0);
    DIBSECTION ds;
    EXPECT_EQ(GetObject(section, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biBitCount, 8);
    SelectObject(other, old);
    DeleteDC(other);
    DeleteObject(section);
}

TEST_F(Dibs, BadDescriptionsAreRefused) {
    Info info;
    info.header = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 7, BI_RGB, 0, 0, 0, 0, 0};
    // Starts out non-null, so that the check below shows the failing call clearing it.
    void* bits = reinterpret_cast<void*>(1);
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                               nullptr, 0),
              nullptr);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    // A valid depth now leaves the compression as the only reason to refuse.
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RLE8; // not read
    uint8_t data[64]{};
    EXPECT_EQ(
        SetDIBits(dc, bitmap, 0, 4, data, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
    EXPECT_EQ(CreateBitmap(0, 5, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(5, 5, 2, 32, nullptr), nullptr);
}

TEST_F(Dibs, BmpFilesRoundTripAndMalformedFilesAreRejected) {
    paint_pattern(dc);
    for (int bits : {24, 8, 4}) {
        HBITMAP loaded = kvt::gdi::decode_bmp(kvt::gdi::encode_bmp(bitmap, bits));
        ASSERT_NE(loaded, nullptr);
        HDC other = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(other, loaded);
        // Samples every third row and column to compare the decoded file with the original.
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; x += 3) ASSERT_EQ(GetPixel(other, x, y), GetPixel(dc, x, y));
        SelectObject(other, old);
        DeleteDC(other);
        DeleteObject(loaded);
    }
    std::vector<uint8_t> good = kvt::gdi::encode_bmp(bitmap, 24);
    ASSERT_FALSE(good.empty());
    // One byte overwritten in a good file, then a cut to truncate bytes unless that is 0. The two
    // truncation rows write the 'B' that is already there, so only the length is wrong.
    struct Damage {
        const char* name;
        size_t offset;
        uint8_t value;
        size_t truncate;
    };
    const Damage damages[] = {
        {"magic", 0, 'X', 0}, {"offset past end", 10, 0xFF, 0}, {"header size", 14, 200, 0},
        {"depth", 28, 13, 0}, {"truncated rows", 0, 'B', 200},  {"header only", 0, 'B', 20},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bad = good;
        bad[d.offset] = d.value;
        // One 0xFF byte would give an offset of only 255, which could still lie inside the file;
        // two give 65535.
        if (d.offset == 10) bad[11] = 0xFF;
        // 200 bytes keep the 54 bytes of headers and 146 bytes of pixel rows; 20 bytes end inside
        // the second header.
        if (d.truncate) bad.resize(d.truncate);
        SetLastError(0);
        EXPECT_EQ(kvt::gdi::decode_bmp(bad), nullptr) << d.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << d.name;
    }
}

} // namespace
