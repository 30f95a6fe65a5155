// Software raster: binary and ternary raster operations, span fills through a clip
// region, and cosmetic lines with Win32's end-point rule and pen-style dashes.
#include "raster.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace kvt::gdi {
namespace {

// The raster operations work on the low 24 bits; this is ORed into the pixels written by fills and
// lines so that an ARGB surface stays fully opaque.
constexpr uint32_t opaque = 0xFF000000u;

// Disjoint inputs give a rectangle with left >= right or top >= bottom, so callers test for that
// before using the result.
RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Paints [x0, x1) of one row. The caller must already have clipped the span to the canvas, as
// nothing is checked here. A plain copy of a solid colour takes the fast path; other cases go
// pixel by pixel because the result depends on the pattern or on what is already there.
void fill_span(const Canvas& canvas, int y, int x0, int x1, const PaintSource& source, int rop2) {
    uint32_t* row = canvas.row(y);
    if (!source.pattern && rop2 == R2_COPYPEN) {
        if (x1 > x0) fill_pixels(row + x0, size_t(x1 - x0), source.color | opaque);
        return;
    }
    for (int x = x0; x < x1; ++x) {
        uint32_t pen;
        // A transparent background pixel is left exactly as it was, whatever the raster operation.
        if (!source.at(x, y, pen)) continue;
        row[x] = apply_rop2(rop2, pen, row[x]) | opaque;
    }
}

// Dash patterns of the cosmetic pen styles, in pixels on and off.
struct Dashes {
    std::array<int, 6> lengths;
    int count;
};
// Indexed by pen style, PS_SOLID (0) to PS_DASHDOTDOT (4), so the order of the rows matters.
constexpr std::array<Dashes, 5> pen_dashes = {{
    {{1, 0, 0, 0, 0, 0}, 1},  // solid
    {{18, 6, 0, 0, 0, 0}, 2}, // dash
    {{3, 3, 0, 0, 0, 0}, 2},  // dot
    {{9, 6, 3, 6, 0, 0}, 4},  // dash dot
    {{9, 3, 3, 3, 3, 3}, 6},  // dash dot dot
}};

// Tells whether the pixel at this distance along the line is drawn, by walking the on and off runs
// of one period. For dash dot the period is 24: phase 16 passes the 9 on and the 6 off, leaving 1,
// which falls in the third run (index 2, even), so it is drawn. Styles outside the table draw
// solid.
bool dash_on(int style, int phase) {
    if (style <= PS_SOLID || style >= int(pen_dashes.size())) return true;
    const Dashes& d = pen_dashes[size_t(style)];
    int period = 0;
    for (int i = 0; i < d.count; ++i) period += d.lengths[size_t(i)];
    int p = phase % period;
    for (int i = 0; i < d.count; ++i) {
        if (p < d.lengths[size_t(i)]) return i % 2 == 0;
        p -= d.lengths[size_t(i)];
    }
    return true;
}

} // namespace

// Built for wide vector stores where the processor has them: this is a terminal's whole
// background, and the stores are the cost.
__attribute__((target_clones("avx2", "default"))) void fill_pixels(uint32_t* pixels, size_t count,
                                                                   uint32_t value) {
    // Eight pixels a store; memcpy keeps the unaligned vector store well defined.
    typedef uint32_t octet __attribute__((vector_size(32)));
    octet v = {value, value, value, value, value, value, value, value};
    size_t i = 0;
    // With a count of 19, two stores cover 16 pixels and the loop below writes the last 3.
    for (; i + 8 <= count; i += 8) std::memcpy(pixels + i, &v, sizeof v);
    for (; i < count; ++i) pixels[i] = value;
}

bool PaintSource::at(int x, int y, uint32_t& out) const {
    if (!pattern) {
        out = color;
        return true;
    }
    // The remainder is taken twice because % keeps the sign of its left operand: with width 8, an
    // x 3 left of the origin gives -3, then 5, which is the right column of the tile to the left.
    int px = ((x - origin.x) % pattern->width + pattern->width) % pattern->width;
    int py = ((y - origin.y) % pattern->height + pattern->height) % pattern->height;
    size_t i = size_t(py) * size_t(pattern->width) + size_t(px);
    if (pattern->monochrome) {
        if (pattern->mask[i]) {
            out = foreground;
            return true;
        }
        if (transparent_background) return false;
        out = background;
        return true;
    }
    out = pattern->pixels[i];
    return true;
}

// Combines the low 24 bits of pen and destination. The shortcuts return early for common codes,
// and some let the top byte through, so fill_span and draw_line set it themselves.
uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dest) {
    switch (rop2) {
    case R2_COPYPEN:
        return pen;
    case R2_NOP:
        return dest;
    case R2_XORPEN:
        return pen ^ dest;
    case R2_NOTXORPEN:
        return ~(pen ^ dest) & 0xFFFFFF;
    case R2_NOT:
        return ~dest & 0xFFFFFF;
    default:
        break;
    }
    // The code less one is the truth table over (pen, dest) bit pairs.
    unsigned table = unsigned(std::clamp(rop2, R2_BLACK, R2_WHITE) - 1);
    // Bit k of the table stands for pen bit k >> 1 and destination bit k & 1. R2_MASKPEN is 9, so
    // the table is 8, just k = 3 is set and the result is pen & dest.
    uint32_t result = 0;
    for (unsigned k = 0; k < 4; ++k) {
        if (!((table >> k) & 1)) continue;
        result |= ((k & 2) ? pen : ~pen) & ((k & 1) ? dest : ~dest);
    }
    return result & 0xFFFFFF;
}

uint32_t apply_rop3(uint8_t index, uint32_t pattern, uint32_t source, uint32_t dest) {
    switch (index) {
    case 0xCC:
        return source;
    case 0xF0:
        return pattern;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFF;
    case 0x55:
        return ~dest & 0xFFFFFF;
    case 0x66:
        return source ^ dest;
    case 0x88:
        return source & dest;
    case 0xEE:
        return source | dest;
    case 0x5A:
        return pattern ^ dest;
    default:
        break;
    }
    // Bit k of the index stands for one combination of pattern (4), source (2) and destination
    // (1). Index 0xC0 has bits 6 and 7 set; together they cover both destination values, which
    // leaves pattern & source.
    uint32_t result = 0;
    for (unsigned k = 0; k < 8; ++k) {
        if (!((index >> k) & 1)) continue;
        result |= ((k & 4) ? pattern : ~pattern) & ((k & 2) ? source : ~source) &
                  ((k & 1) ? dest : ~dest);
    }
    return result & 0xFFFFFF;
}

void fill_rect(const Canvas& canvas, const Region& clip, RECT rect, const PaintSource& source,
               int rop2) {
    if (rop2 == R2_NOP) return;
    rect = intersect(rect, RECT{0, 0, canvas.width, canvas.height});
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    for (const RECT& c : clip.rects()) {
        // Clip rectangles come sorted by top, so no later one can reach the rectangle either.
        if (c.top >= rect.bottom) break;
        RECT r = intersect(rect, c);
        if (r.left >= r.right || r.top >= r.bottom) continue;
        for (LONG y = r.top; y < r.bottom; ++y)
            fill_span(canvas, int(y), int(r.left), int(r.right), source, rop2);
    }
}

void fill_region(const Canvas& canvas, const Region& clip, const Region& area,
                 const PaintSource& source, int rop2) {
    // The two regions are intersected first, giving rectangles that do not overlap. Each pixel is
    // thus painted once, which matters for operations such as XOR that would undo themselves.
    Region pixels = area.intersected(clip);
    RECT bounds{0, 0, canvas.width, canvas.height};
    for (const RECT& r0 : pixels.rects()) {
        RECT r = intersect(r0, bounds);
        for (LONG y = r.top; y < r.bottom; ++y)
            if (r.left < r.right)
                fill_span(canvas, int(y), int(r.left), int(r.right), source, rop2);
    }
}

// Steps along the longer axis with an integer error term, plotting before each move so that b is
// left out. From (0, 0) to (5, 2) it visits (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2). When a
// equals b there are no steps and nothing is drawn.
void draw_line(const Canvas& canvas, const Region& clip, POINT a, POINT b, uint32_t color, int rop2,
               int pen_style, int& style_phase) {
    if (pen_style == PS_NULL) return;
    LONG dx = std::labs(b.x - a.x), dy = std::labs(b.y - a.y);
    LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    LONG steps = std::max(dx, dy);
    LONG err = (dx > dy ? dx : -dy) / 2;
    LONG x = a.x, y = a.y;
    RECT bounds = clip.bounds();
    // For a single rectangle the bounds test is already exact, which saves a region search per
    // pixel.
    bool simple = clip.is_rect();
    for (LONG i = 0; i < steps; ++i) {
        bool inside = x >= 0 && y >= 0 && x < canvas.width && y < canvas.height &&
                      x >= bounds.left && x < bounds.right && y >= bounds.top &&
                      y < bounds.bottom && (simple || clip.contains(x, y));
        if (inside && dash_on(pen_style, style_phase)) {
            uint32_t& p = canvas.row(int(y))[x];
            p = apply_rop2(rop2, color, p) | opaque;
        }
        // The phase advances for clipped and undrawn pixels too, so clipping does not shift the
        // dashes. It belongs to the caller, and passing it on to the next segment continues the
        // pattern round a corner.
        ++style_phase;
        // Both tests use the error from before this step; testing the updated value would change
        // the path.
        LONG e = err;
        if (e > -dx) {
            err -= dy;
            x += sx;
        }
        if (e < dy) {
            err += dx;
            y += sy;
        }
    }
}

} // namespace kvt::gdi
