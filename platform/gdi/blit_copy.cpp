// Row copies for plain SRCCOPY: overlap-safe row moves, ordered so that a canvas can scroll
// onto itself, leaving the alpha byte opaque as every raster path does.
#include "blit_copy.h"
#include "surface_dc.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kvt::gdi {
namespace {

constexpr uint32_t opaque = 0xFF000000u;

bool same_pixels(const Canvas& a, const Canvas& b) {
    return a.data == b.data;
}

bool source_inside(const Canvas& source, const RECT& r, int sdx, int sdy) {
    return r.left + sdx >= 0 && r.top + sdy >= 0 && r.right + sdx <= source.width &&
           r.bottom + sdy <= source.height;
}

// One row: the colour bits copied, the alpha byte made opaque, in one pass of wide loads and
// stores. The copy runs backwards when the destination overlaps the source from the right, so
// that every pixel is read before it is overwritten.
__attribute__((target_clones("avx2", "default"))) void
copy_row_opaque(uint32_t* to, const uint32_t* from, size_t count) {
    typedef uint32_t octet __attribute__((vector_size(32)));
    constexpr size_t lanes = sizeof(octet) / sizeof(uint32_t);
    const octet alpha = {opaque, opaque, opaque, opaque, opaque, opaque, opaque, opaque};
    octet v;
    const auto to_at = reinterpret_cast<uintptr_t>(to);
    const auto from_at = reinterpret_cast<uintptr_t>(from);
    if (to_at <= from_at || to_at >= from_at + count * sizeof(uint32_t)) {
        size_t i = 0;
        for (; i + lanes <= count; i += lanes) {
            std::memcpy(&v, from + i, sizeof v);
            v |= alpha;
            std::memcpy(to + i, &v, sizeof v);
        }
        for (; i < count; ++i) to[i] = from[i] | opaque;
        return;
    }
    size_t i = count;
    for (; i >= lanes; i -= lanes) {
        std::memcpy(&v, from + i - lanes, sizeof v);
        v |= alpha;
        std::memcpy(to + i - lanes, &v, sizeof v);
    }
    for (; i > 0; --i) to[i - 1] = from[i - 1] | opaque;
}

// Copies one rectangle. On a single canvas the rows are visited away from the source, so
// that no row is overwritten before it has been read.
void copy_rect_rows(const Canvas& dest, const Canvas& source, const RECT& r, int sdx, int sdy) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    const size_t count = size_t(r.right - r.left);
    const bool upward = !same_pixels(dest, source) || sdy >= 0;
    const LONG first = upward ? r.top : r.bottom - 1;
    const LONG step = upward ? 1 : -1;
    for (LONG n = 0, y = first; n < r.bottom - r.top; ++n, y += step) {
        uint32_t* to = dest.row(int(y)) + r.left;
        const uint32_t* from = source.row(int(y + sdy)) + (r.left + sdx);
        copy_row_opaque(to, from, count);
    }
}

} // namespace

bool copy_canvas_rows(const Canvas& dest, const Canvas& source, const Region& area, int sdx,
                      int sdy) {
    if (!dest.data || !source.data) return false;
    if (same_pixels(dest, source) && area.rects().size() > 1) return false;
    for (const RECT& r : area.rects())
        if (!source_inside(source, r, sdx, sdy)) return false;
    for (const RECT& r : area.rects()) copy_rect_rows(dest, source, r, sdx, sdy);
    return true;
}

void move_canvas_pixels(const Canvas& canvas, const Region& area, int dx, int dy) {
    const Region inside = area.intersected(Region(0, 0, canvas.width, canvas.height))
                              .intersected(Region(dx, dy, canvas.width + dx, canvas.height + dy));
    if (inside.empty()) return;
    if (copy_canvas_rows(canvas, canvas, inside, -dx, -dy)) return;
    // Several rectangles on one canvas: read every source pixel before writing any.
    const RECT b = inside.bounds();
    const int width = int(b.right - b.left);
    const int height = int(b.bottom - b.top);
    std::vector<uint32_t> snapshot(size_t(width) * size_t(height));
    Canvas copy{snapshot.data(), width, width, height};
    for (int row = 0; row < height; ++row)
        std::memcpy(copy.row(row), canvas.row(int(b.top - dy) + row) + (b.left - dx),
                    size_t(width) * sizeof(uint32_t));
    Region local = inside.offsetted(-b.left, -b.top);
    for (const RECT& r : local.rects()) {
        const RECT target{r.left + b.left, r.top + b.top, r.right + b.left, r.bottom + b.top};
        copy_rect_rows(canvas, copy, target, int(-b.left), int(-b.top));
    }
}

void move_surface_pixels(cairo_surface_t* surface, const Region& moved, int dx, int dy) {
    if (!surface || moved.empty() || (dx == 0 && dy == 0)) return;
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return;
    cairo_surface_flush(surface);
    Canvas canvas{reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                  cairo_image_surface_get_stride(surface) / 4,
                  cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
    if (!canvas.data) return;
    move_canvas_pixels(canvas, moved, dx, dy);
    const RECT b = moved.bounds();
    cairo_surface_mark_dirty_rectangle(surface, int(b.left), int(b.top), int(b.right - b.left),
                                       int(b.bottom - b.top));
}

} // namespace kvt::gdi
