// PatBlt, BitBlt and StretchBlt: ternary raster operations between the destination, a
// source (stretched by nearest neighbour, converted between colour and monochrome) and
// the destination's brush.
#include "blit_rop.h"
#include "blit_copy.h"
#include "vector_shapes.h"

#include "win/kernel/errors.h"

#include <algorithm>
#include <cstring>

namespace kvt::gdi {

// Combines destination pixels with an optional source rectangle and the DC's brush, one pixel at a
// time, as the raster operation's index directs. The exported calls below all end in this
// function: PatBlt passes no source, while BitBlt and StretchBlt first resolve a source DC into a
// BlitSource. Extents are normalised first, then a vector target takes a converted snapshot and
// returns. For raster targets the clipped area is tried as a direct row copy, and only when that
// declines does the per-pixel loop run on a snapshot, so a DC can be blitted onto itself.
BOOL blit(DeviceContext& dest, int x, int y, int width, int height, const BlitSource* source,
          int sx, int sy, int swidth, int sheight, DWORD rop) {
    uint8_t index = rop3_index(rop);
    bool uses_source = rop_uses_source(index);
    bool uses_pattern = rop_uses_pattern(index);
    if (uses_source && !source) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (width == 0 || height == 0) return TRUE;
    PaintSource pattern;
    if (uses_pattern && !brush_source(dest, *dest.state.brush.as<Brush>(), pattern))
        uses_pattern = false, pattern.color = 0;

    // Mirroring: a negative extent on one side flips the copy.
    bool flip_x = uses_source && ((width < 0) != (swidth < 0));
    // Both flips must be worked out before the extents below lose their signs. Two negative
    // extents cancel out, so only differing signs mirror.
    bool flip_y = uses_source && ((height < 0) != (sheight < 0));
    // Moves the origin to the low edge: x = 10 with width = -4 becomes x = 6 with width = 4,
    // covering columns 6 to 9.
    if (width < 0) x += width, width = -width;
    if (height < 0) y += height, height = -height;
    if (swidth < 0) sx += swidth, swidth = -swidth;
    if (sheight < 0) sy += sheight, sheight = -sheight;
    if (uses_source && (swidth == 0 || sheight == 0)) return TRUE;

    bool mono_to_color = uses_source && source->monochrome && !dest.monochrome();
    bool color_to_mono = uses_source && !source->monochrome && dest.monochrome();
    bool plain_copy = index == 0xCC && !flip_x && !flip_y && swidth == width && sheight == height;

    // The general path reads the source first: it may be the destination itself (scrolling).
    auto snapshot_source = [&] {
        std::vector<uint32_t> copy;
        if (!uses_source) return copy;
        // Zero-filled because source positions outside the canvas are skipped below; they stay
        // black and are not mapped through the text or background colour.
        copy.resize(size_t(swidth) * size_t(sheight), 0);
        uint32_t text = dest.device_pixel(dest.state.text_color);
        uint32_t back = dest.device_pixel(dest.state.bk_color);
        uint32_t source_back = pixel_from_colorref(source->background & 0xFFFFFF);
        const Canvas& c = source->pixels;
        for (int row = 0; row < sheight; ++row) {
            int syy = sy + row;
            if (syy < 0 || syy >= c.height) continue;
            const uint32_t* src = c.row(syy);
            uint32_t* out = copy.data() + size_t(row) * size_t(swidth);
            for (int col = 0; col < swidth; ++col) {
                int sxx = sx + col;
                if (sxx < 0 || sxx >= c.width) continue;
                uint32_t p = src[sxx] & 0xFFFFFF;
                // A monochrome source gives the destination's text colour for 0 bits and its
                // background colour for the rest. The other way round, only an exact match with
                // the source's background colour turns white.
                if (mono_to_color)
                    p = p ? back : text;
                else if (color_to_mono)
                    p = p == source_back ? 0xFFFFFFu : 0u;
                out[col] = p;
            }
        }
        return copy;
    };

    if (vector_target(dest))
        return vector_blit(dest, x, y, width, height, snapshot_source(), swidth, sheight, flip_x,
                           flip_y, index);
    PixelAccess access(dest);
    if (!access.ok()) return TRUE;
    POINT origin = dest.to_surface(x, y);
    RECT target{origin.x, origin.y, origin.x + width, origin.y + height};
    Region area = dest.clip().intersected(target).intersected(
        Region(0, 0, access.canvas.width, access.canvas.height));
    // Reported even when clipping leaves nothing, as an empty rectangle.
    access.drawn(area.empty() ? RECT{} : area.bounds());
    if (area.empty()) return TRUE;
    // A plain copy between pixels of one kind is a row copy (a scroll on the same pixels).
    if (plain_copy && !mono_to_color && !color_to_mono &&
        copy_canvas_rows(access.canvas, source->pixels, area, int(sx - target.left),
                         int(sy - target.top)))
        return TRUE;
    // Reached for every other operation, and also for a plain copy that the row copy refused
    // because it reads outside the source or scrolls a region of several rectangles.
    std::vector<uint32_t> copy = snapshot_source();
    for (const RECT& r : area.rects()) {
        for (LONG dy = r.top; dy < r.bottom; ++dy) {
            uint32_t* row = access.canvas.row(int(dy));
            LONG ty = dy - target.top;
            const uint32_t* src_row = nullptr;
            if (uses_source) {
                // Nearest neighbour by integer division: 2 source rows over 4 destination rows
                // give 0, 0, 1, 1, or 1, 1, 0, 0 when flipped.
                LONG srow = ty * sheight / height;
                if (flip_y) srow = sheight - 1 - srow;
                src_row = copy.data() + size_t(srow) * size_t(swidth);
            }
            if (plain_copy) {
                for (LONG dx = r.left; dx < r.right; ++dx)
                    row[dx] = src_row[dx - target.left] | 0xFF000000u;
                continue;
            }
            for (LONG dx = r.left; dx < r.right; ++dx) {
                uint32_t s = 0;
                if (src_row) {
                    LONG tx = dx - target.left;
                    LONG scol = tx * swidth / width;
                    if (flip_x) scol = swidth - 1 - scol;
                    s = src_row[scol];
                }
                uint32_t p = 0;
                // Where the pattern yields no pixel, the destination keeps its old value.
                if (uses_pattern && !pattern.at(int(dx), int(dy), p)) continue;
                uint32_t d = row[dx] & 0xFFFFFF;
                uint32_t result = apply_rop3(index, p, s, d);
                // An operation can mix bits into other colours, and a monochrome bitmap may hold
                // only black and white.
                if (dest.monochrome()) result = to_monochrome(result);
                row[dx] = result | 0xFF000000u;
            }
        }
    }
    return TRUE;
}

} // namespace kvt::gdi

using namespace kvt::gdi;

namespace {

BOOL blit_from_dc(HDC hdest, int x, int y, int width, int height, HDC hsource, int sx, int sy,
                  int swidth, int sheight, DWORD rop) {
    auto dest = find_dc(hdest);
    if (!dest) return FALSE;
    // Without a source operand the source handle is never looked up, so it may be null.
    if (!rop_uses_source(rop3_index(rop)))
        return blit(*dest, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
    auto src = find_dc(hsource);
    if (!src) return FALSE;
    // Must outlive the blit call, since the BlitSource's canvas points at the pixels it gives
    // access to.
    PixelAccess read(*src, false);
    if (!read.ok()) return TRUE;
    BlitSource source;
    source.pixels = read.canvas;
    source.monochrome = src->monochrome();
    source.background = src->state.bk_color;
    POINT s = src->to_surface(sx, sy);
    return blit(*dest, x, y, width, height, &source, int(s.x), int(s.y), swidth, sheight, rop);
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    if (rop_uses_source(rop3_index(rop))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    return blit(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop);
}

KVT_API BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx,
                           int sy, DWORD rop) {
    // Passing the same extents for both sides means BitBlt neither stretches nor mirrors, even
    // when they are negative.
    return blit_from_dc(dest, x, y, width, height, source, sx, sy, width, height, rop);
}

KVT_API BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx,
                               int sy, int swidth, int sheight, DWORD rop) {
    return blit_from_dc(dest, x, y, width, height, source, sx, sy, swidth, sheight, rop);
}

} // extern "C"
