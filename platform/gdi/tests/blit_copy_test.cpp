// Plain copies (BitBlt SRCCOPY) within one bitmap and between two, checked pixel by pixel
// against a model of the blit: scrolls in every direction, clip regions, origins, and
// sources that reach past the bitmap; and the surface move the window core scrolls with.
#include "blit_copy.h"
#include "gdi_test_support.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int W = 48;
constexpr int H = 40;

// A bitmap whose every pixel differs from its neighbours, so that a misplaced row or column shows.
HBITMAP patterned_bitmap(uint32_t seed) {
    std::vector<uint32_t> bits(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            bits[size_t(y) * W + size_t(x)] = ((uint32_t(x) * 5 + seed) & 0xFF) << 16 |
                                              (uint32_t(y) * 6 & 0xFF) << 8 |
                                              ((uint32_t(x * y) + seed * 7) & 0xFF);
    return CreateBitmap(W, H, 1, 32, bits.data());
}

std::vector<COLORREF> read_pixels(HDC dc) {
    std::vector<COLORREF> out(size_t(W) * H);
    // Read without the DC's clip or origins getting in the way.
    int saved = SaveDC(dc);
    SelectClipRgn(dc, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) out[size_t(y) * W + size_t(x)] = GetPixel(dc, x, y);
    RestoreDC(dc, saved);
    return out;
}

struct BlitCase {
    const char* name;
    POINT window_org;
    POINT viewport_org;
    RECT dest; // logical: left, top, width, height
    POINT source;
    std::vector<RECT> clip; // device coordinates; none when empty
};

bool inside(const std::vector<RECT>& rects, int x, int y) {
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

// What a SRCCOPY must leave: inside the clipped destination each pixel from its source
// (black where the source lies off the bitmap), everything else as it was.
std::vector<COLORREF> model(const BlitCase& c, const std::vector<COLORREF>& dest,
                            const std::vector<COLORREF>& source) {
    std::vector<COLORREF> out = dest;
    POINT shift{c.viewport_org.x - c.window_org.x, c.viewport_org.y - c.window_org.y};
    LONG left = c.dest.left + shift.x, top = c.dest.top + shift.y;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (x < left || x >= left + c.dest.right || y < top || y >= top + c.dest.bottom)
                continue;
            if (!c.clip.empty() && !inside(c.clip, x, y)) continue;
            LONG sx = c.source.x + shift.x + (x - left), sy = c.source.y + shift.y + (y - top);
            bool on = sx >= 0 && sx < W && sy >= 0 && sy < H;
            out[size_t(y) * W + size_t(x)] = on ? source[size_t(sy) * W + size_t(sx)] : 0;
        }
    return out;
}

const std::vector<BlitCase>& blit_cases() {
    static const std::vector<BlitCase> cases = {
        {"scroll up", {0, 0}, {0, 0}, {0, 0, W, H - 7}, {0, 7}, {}},
        {"scroll down", {0, 0}, {0, 0}, {0, 7, W, H - 7}, {0, 0}, {}},
        {"scroll left", {0, 0}, {0, 0}, {0, 0, W - 3, H}, {3, 0}, {}},
        {"scroll right", {0, 0}, {0, 0}, {3, 0, W - 3, H}, {0, 0}, {}},
        {"diagonal overlap", {0, 0}, {0, 0}, {2, 3, 30, 25}, {5, 1}, {}},
        {"clipped destination", {0, 0}, {0, 0}, {0, 0, W, H - 4}, {0, 4}, {{4, 6, 40, 30}}},
        {"two-rectangle clip",
         {0, 0},
         {0, 0},
         {0, 4, W, H - 4},
         {0, 0},
         {{0, 0, 20, H}, {30, 0, W, H}}},
        {"window and viewport origins", {10, 5}, {3, 2}, {12, 8, 20, 20}, {14, 3}, {}},
        {"destination past the edge", {0, 0}, {0, 0}, {30, 25, 40, 40}, {0, 0}, {}},
        {"source past the edge", {0, 0}, {0, 0}, {0, 0, 20, 20}, {-4, 30}, {}},
    };
    return cases;
}

void apply(const BlitCase& c, HDC dest, HDC source) {
    SetWindowOrgEx(dest, int(c.window_org.x), int(c.window_org.y), nullptr);
    SetViewportOrgEx(dest, int(c.viewport_org.x), int(c.viewport_org.y), nullptr);
    if (source != dest) {
        SetWindowOrgEx(source, int(c.window_org.x), int(c.window_org.y), nullptr);
        SetViewportOrgEx(source, int(c.viewport_org.x), int(c.viewport_org.y), nullptr);
    }
    if (!c.clip.empty()) {
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : c.clip) {
            HRGN part = CreateRectRgn(int(r.left), int(r.top), int(r.right), int(r.bottom));
            CombineRgn(clip, clip, part, RGN_OR);
            DeleteObject(part);
        }
        SelectClipRgn(dest, clip);
        DeleteObject(clip);
    }
    EXPECT_TRUE(BitBlt(dest, int(c.dest.left), int(c.dest.top), int(c.dest.right),
                       int(c.dest.bottom), source, int(c.source.x), int(c.source.y), SRCCOPY));
}

struct DcOnBitmap {
    explicit DcOnBitmap(uint32_t seed)
        : dc(CreateCompatibleDC(nullptr)), bitmap(patterned_bitmap(seed)),
          old(SelectObject(dc, bitmap)) {}
    ~DcOnBitmap() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(PlainCopy, WithinOneBitmapMatchesTheModel) {
    for (const BlitCase& c : blit_cases()) {
        SCOPED_TRACE(c.name);
        DcOnBitmap one(1);
        std::vector<COLORREF> before = read_pixels(one.dc);
        apply(c, one.dc, one.dc);
        EXPECT_EQ(read_pixels(one.dc), model(c, before, before));
    }
}

TEST(PlainCopy, BetweenTwoBitmapsMatchesTheModel) {
    for (const BlitCase& c : blit_cases()) {
        SCOPED_TRACE(c.name);
        DcOnBitmap dest(1), source(2);
        std::vector<COLORREF> dest_before = read_pixels(dest.dc);
        std::vector<COLORREF> source_before = read_pixels(source.dc);
        apply(c, dest.dc, source.dc);
        EXPECT_EQ(read_pixels(dest.dc), model(c, dest_before, source_before));
        EXPECT_EQ(read_pixels(source.dc), source_before);
    }
}

// The window core's scroll: any region, pixels landing at (x, y) from (x - dx, y - dy), alpha
// made opaque; what lies outside the region or would come from off the canvas stays.
TEST(SurfaceMove, MovesEveryRectangleOfTheRegionFromBeforeTheMove) {
    struct Move {
        int dx, dy;
        std::vector<RECT> rects;
    };
    const Move moves[] = {
        {0, -5, {{0, 0, W, H - 5}}},
        {0, 6, {{0, 6, W, H}}},
        {-4, 3, {{0, 3, 20, 30}, {25, 3, 44, 30}, {0, 30, W, H}}},
        {7, 0, {{0, 0, W, 10}, {10, 20, W, H}}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << m.dx << "," << m.dy);
        const int stride = W + 3;
        std::vector<uint32_t> pixels(size_t(stride) * H);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(i * 2654435761u) & 0x7FFFFFFF;
        const std::vector<uint32_t> before = pixels;
        kvt::gdi::Region area = kvt::gdi::Region::from_rects(m.rects);
        kvt::gdi::move_canvas_pixels(kvt::gdi::Canvas{pixels.data(), stride, W, H}, area, m.dx,
                                     m.dy);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < stride; ++x) {
                const int sx = x - m.dx, sy = y - m.dy;
                const bool moved =
                    x < W && area.contains(x, y) && sx >= 0 && sx < W && sy >= 0 && sy < H;
                const uint32_t want = moved
                                          ? (before[size_t(sy) * stride + size_t(sx)] | 0xFF000000u)
                                          : before[size_t(y) * stride + size_t(x)];
                ASSERT_EQ(pixels[size_t(y) * stride + size_t(x)], want) << x << "," << y;
            }
    }
}

} // namespace
