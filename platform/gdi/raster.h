// Software raster operations on 32-bit pixel buffers: cairo has no binary or ternary
// raster operations, so fills, cosmetic lines and blits with ROPs are done here, clipped
// to a region.
#pragma once

#include "gdi_objects.h"
#include "region.h"

#include <cstddef>
#include <cstdint>

namespace kvt::gdi {

// A 32-bit pixel buffer (0x00RRGGBB; the top byte is kept 0xFF for ARGB surfaces).
struct Canvas {
    uint32_t* data = nullptr;
    int stride = 0; // in pixels
    int width = 0;
    int height = 0;
    uint32_t* row(int y) const { return data + size_t(y) * size_t(stride); }
};

// Where a fill's pixels come from: a solid colour or a brush pattern aligned to an origin.
struct PaintSource {
    uint32_t color = 0;
    const BrushPattern* pattern = nullptr;
    uint32_t foreground = 0; // mask pixels of a hatch or monochrome pattern
    uint32_t background = 0;
    bool transparent_background = false;
    POINT origin{0, 0};
    // The pixel at (x, y), or false for a transparent hatch background.
    bool at(int x, int y, uint32_t& out) const;
};

// Stores `count` copies of a pixel: the span fill under every solid fill and text
// background, written so that it stores whole vectors.
void fill_pixels(uint32_t* pixels, size_t count, uint32_t value);

// Applies a binary raster operation (R2_*) to a pen pixel and a destination pixel.
uint32_t apply_rop2(int rop2, uint32_t pen, uint32_t dest);
// Applies the ternary raster operation of a ROP code's index byte.
uint32_t apply_rop3(uint8_t index, uint32_t pattern, uint32_t source, uint32_t dest);
constexpr uint8_t rop3_index(DWORD rop) {
    return uint8_t((rop >> 16) & 0xFF);
}
constexpr bool rop_uses_source(uint8_t i) {
    return ((i >> 2) & 0x33) != (i & 0x33);
}
constexpr bool rop_uses_pattern(uint8_t i) {
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

// Fills the clipped rectangle (surface coordinates) with a source through a ROP2.
void fill_rect(const Canvas& canvas, const Region& clip, RECT rect, const PaintSource& source,
               int rop2);
void fill_region(const Canvas& canvas, const Region& clip, const Region& area,
                 const PaintSource& source, int rop2);

// A cosmetic line from a to b excluding b, with a pen style's dash pattern.
void draw_line(const Canvas& canvas, const Region& clip, POINT a, POINT b, uint32_t color, int rop2,
               int pen_style, int& style_phase);

} // namespace kvt::gdi
