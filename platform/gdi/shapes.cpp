// Lines, rectangles, polygons, pixels and region paints, drawn by the software raster
// with Win32's pixel rules (right and bottom edges excluded, end points not drawn).
#include "dc.h"
#include "gdi_objects.h"
#include "raster.h"
#include "system_colours.h"
#include "vector_shapes.h"
#include "win/kernel/errors.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

using namespace kvt::gdi;

namespace kvt::gdi {
namespace {

// Orders the edges, so {10, 2, 4, 8} becomes {4, 2, 10, 8}. Rectangle and DrawFocusRect accept
// corners in either order through it; FillRect and FrameRect treat a reversed rectangle as empty
// instead.
RECT normalized(RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// A brush handle, or a system colour index plus one as window classes and FillRect take.
std::shared_ptr<Brush> resolve_brush(HBRUSH handle) {
    auto value = reinterpret_cast<uintptr_t>(handle);
    // Values 1 to 31 stand for colour indexes 0 to 30, so 6 asks for index 5. Zero is no such
    // value and goes on to find_brush.
    if (value > 0 && value <= 31) {
        COLORREF colour;
        if (!system_colour(int(value - 1), colour)) return nullptr;
        // This brush has no handle; the returned pointer is its only owner and must be held until
        // painting ends.
        return std::make_shared<Brush>(LOGBRUSH{BS_SOLID, colour, 0});
    }
    return find_brush(handle);
}

// Draws one segment between two surface points with the DC's pen and raster operation. Thin pens
// hand phase to draw_line by reference, so a caller that keeps one counter across joined segments
// lets dashes run on round the corners. Wide pens leave it unchanged and are filled solid whatever
// their style.
void pen_segment(DeviceContext& dc, const Canvas& canvas, POINT a, POINT b, int& phase) {
    auto* pen = dc.state.pen.as<Pen>();
    int style = pen->style();
    if (style == PS_NULL) return;
    uint32_t color = dc.device_pixel(pen->log.lopnColor);
    int width = pen->width();
    if (width <= 1) {
        draw_line(canvas, dc.clip(), a, b, color, dc.state.rop2,
                  style == PS_INSIDEFRAME ? PS_SOLID : style, phase);
        return;
    }
    // A wide pen covers a band of its width around the segment.
    double dx = b.x - a.x, dy = b.y - a.y;
    double length = std::hypot(dx, dy);
    // Without a length there is no direction, and the divisions below would be by zero.
    if (length == 0) return;
    // (nx, ny) is half the width across the line, (ex, ey) half the width along it, which carries
    // the band past both ends. For (10,10) to (20,10) with width 4 they are (0,2) and (2,0); from
    // the pixel centres and after rounding, the corners span (9,9) to (23,13).
    double nx = -dy / length * width / 2.0, ny = dx / length * width / 2.0;
    double ex = dx / length * (width / 2.0), ey = dy / length * (width / 2.0);
    auto pt = [](double x, double y) { return POINT{LONG(std::lround(x)), LONG(std::lround(y))}; };
    double ax = a.x + 0.5 - ex, ay = a.y + 0.5 - ey, bx = b.x + 0.5 + ex, by = b.y + 0.5 + ey;
    POINT quad[4] = {pt(ax + nx, ay + ny), pt(bx + nx, by + ny), pt(bx - nx, by - ny),
                     pt(ax - nx, ay - ny)};
    PaintSource source;
    source.color = color;
    fill_region(canvas, dc.clip(), Region::from_polygon(quad, Region::FillMode::winding), source,
                dc.state.rop2);
}

// Paints an area given in surface coordinates, within the DC's clip. A brush that yields no paint
// source leaves the pixels alone and still counts as success, so FillRgn can return the result
// directly.
bool fill_with_brush(DeviceContext& dc, const Canvas& canvas, const Region& area,
                     const Brush& brush, int rop2) {
    PaintSource source;
    if (!brush_source(dc, brush, source)) return true;
    fill_region(canvas, dc.clip(), area, source, rop2);
    return true;
}

// Paints a frame w pixels thick, wholly inside r and without touching a pixel twice.
// DrawFocusRect's XOR depends on that: a pixel hit twice would go back to its old colour.
void frame_edges(DeviceContext& dc, const Canvas& canvas, RECT r, int w, const PaintSource& source,
                 int rop2) {
    const Region& clip = dc.clip();
    // Opposite strips would meet or overlap here, so r is filled in one go; with w = 1 that means
    // a width or height of 2 or less.
    if (r.right - r.left <= 2 * w || r.bottom - r.top <= 2 * w) {
        fill_rect(canvas, clip, r, source, rop2);
        return;
    }
    fill_rect(canvas, clip, RECT{r.left, r.top, r.right, r.top + w}, source, rop2);
    fill_rect(canvas, clip, RECT{r.left, r.bottom - w, r.right, r.bottom}, source, rop2);
    // The side strips skip the rows already painted. For {4, 4, 12, 10} and w = 1 this makes two
    // rows of 8 and two columns of 4, 24 pixels in all.
    fill_rect(canvas, clip, RECT{r.left, r.top + w, r.left + w, r.bottom - w}, source, rop2);
    fill_rect(canvas, clip, RECT{r.right - w, r.top + w, r.right, r.bottom - w}, source, rop2);
}

// What lines through these points can reach with the DC's pen (surface coordinates).
RECT pen_reach(const DeviceContext& dc, std::span<const POINT> points) {
    if (points.empty()) return RECT{};
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points)
        box = RECT{std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x),
                   std::max(box.bottom, p.y)};
    // The margin covers the pen's half width, its overrun at the ends, rounding and the excluded
    // right and bottom edges. Width 4 gives 5, so (10,10) to (20,10) reports {5, 5, 25, 15}.
    const LONG spread = std::max(1, dc.state.pen.as<Pen>()->width()) + 1;
    return RECT{box.left - spread, box.top - spread, box.right + spread, box.bottom + spread};
}

RECT bounds_of(const Region& region) {
    return region.empty() ? RECT{} : region.bounds();
}

Region logical_region_on_surface(DeviceContext& dc, const Region& region) {
    POINT zero = dc.to_surface(0, 0);
    return region.offsetted(zero.x, zero.y);
}

} // namespace
} // namespace kvt::gdi

extern "C" {

KVT_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT previous) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    // The position is kept in logical coordinates and converted only when a line is drawn, so a
    // change of origin in between shifts the start point too.
    if (previous) *previous = dc->state.position;
    dc->state.position = POINT{x, y};
    return TRUE;
}

KVT_API BOOL WINAPI LineTo(HDC hdc, int x, int y) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    POINT from = dc->state.position;
    // Updated before the target is examined, so the position advances even when there are no
    // pixels to draw on.
    dc->state.position = POINT{x, y};
    if (vector_target(*dc)) {
        POINT line[2] = {dc->to_surface(int(from.x), int(from.y)), dc->to_surface(x, y)};
        vector_polyline(*dc, line, false);
        return TRUE;
    }
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    int phase = 0;
    const POINT ends[2] = {dc->to_surface(int(from.x), int(from.y)), dc->to_surface(x, y)};
    access.drawn(pen_reach(*dc, ends));
    pen_segment(*dc, access.canvas, ends[0], ends[1], phase);
    return TRUE;
}

KVT_API BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (!points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (vector_target(*dc)) {
        std::vector<POINT> line;
        for (int i = 0; i < count; ++i)
            line.push_back(dc->to_surface(int(points[i].x), int(points[i].y)));
        vector_polyline(*dc, line, false);
        return TRUE;
    }
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    std::vector<POINT> on_surface;
    for (int i = 0; i < count; ++i)
        on_surface.push_back(dc->to_surface(int(points[i].x), int(points[i].y)));
    access.drawn(pen_reach(*dc, on_surface));
    int phase = 0;
    for (size_t i = 0; i + 1 < on_surface.size(); ++i)
        pen_segment(*dc, access.canvas, on_surface[i], on_surface[i + 1], phase);
    return TRUE;
}

KVT_API BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (!points || count < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<POINT> surface_points;
    for (int i = 0; i < count; ++i)
        surface_points.push_back(dc->to_surface(int(points[i].x), int(points[i].y)));
    if (vector_target(*dc)) {
        vector_polygon(*dc, surface_points);
        return TRUE;
    }
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    access.drawn(pen_reach(*dc, surface_points));
    auto mode = dc->state.poly_fill_mode == WINDING ? Region::FillMode::winding
                                                    : Region::FillMode::alternate;
    // The interior goes first, so that the outline is drawn over its border pixels.
    fill_with_brush(*dc, access.canvas, Region::from_polygon(surface_points, mode),
                    *dc->state.brush.as<Brush>(), dc->state.rop2);
    int phase = 0;
    // The modulo closes the figure: with 4 points the last segment runs from point 3 to point 0. A
    // thin segment omits its end point, which the next one draws as its start.
    for (int i = 0; i < count; ++i)
        pen_segment(*dc, access.canvas, surface_points[size_t(i)],
                    surface_points[size_t((i + 1) % count)], phase);
    return TRUE;
}

KVT_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (vector_target(*dc)) {
        vector_rectangle(*dc, normalized(dc->to_surface(RECT{left, top, right, bottom})));
        return TRUE;
    }
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    RECT r = normalized(dc->to_surface(RECT{left, top, right, bottom}));
    // The outline grows inwards from r, so r bounds the changed pixels without pen_reach's margin.
    access.drawn(r);
    auto* pen = dc->state.pen.as<Pen>();
    auto* brush = dc->state.brush.as<Brush>();
    int rop2 = dc->state.rop2;
    if (pen->style() == PS_NULL) {
        // Without a pen the filled area is one pixel smaller each way, as on Win32.
        fill_with_brush(*dc, access.canvas, Region(r.left, r.top, r.right - 1, r.bottom - 1),
                        *brush, rop2);
        return TRUE;
    }
    int w = pen->width();
    // The fill stops where the frame begins: {4, 4, 12, 10} with w = 1 leaves {5, 5, 11, 9}, 6 by
    // 4 pixels.
    fill_with_brush(*dc, access.canvas, Region(r.left + w, r.top + w, r.right - w, r.bottom - w),
                    *brush, rop2);
    if (w == 1 && pen->style() != PS_SOLID && pen->style() != PS_INSIDEFRAME) {
        int phase = 0;
        // Lines run through pixels, so the corners sit on the last included ones, at right - 1 and
        // bottom - 1. For {4, 4, 12, 10} the segments cover 7 + 5 + 7 + 5 = 24 pixels, as many as
        // the solid frame.
        POINT corners[5] = {{r.left, r.top},
                            {r.right - 1, r.top},
                            {r.right - 1, r.bottom - 1},
                            {r.left, r.bottom - 1},
                            {r.left, r.top}};
        for (int i = 0; i < 4; ++i)
            pen_segment(*dc, access.canvas, corners[i], corners[i + 1], phase);
        return TRUE;
    }
    PaintSource source;
    source.color = dc->device_pixel(pen->log.lopnColor);
    frame_edges(*dc, access.canvas, r, w, source, rop2);
    return TRUE;
}

KVT_API COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = find_dc(hdc);
    if (!dc) return COLORREF(-1);
    PixelAccess access(*dc);
    POINT p = dc->to_surface(x, y);
    access.drawn(RECT{p.x, p.y, p.x + 1, p.y + 1});
    // The clip test has to come before the row lookup, because p is used as an index with no
    // further check.
    if (!access.ok() || !dc->clip().contains(p)) return COLORREF(-1);
    uint32_t pixel = dc->device_pixel(color);
    // The top byte makes the stored pixel opaque. The return value is the colour after conversion
    // for the device, which may differ from the one asked for.
    access.canvas.row(int(p.y))[p.x] = pixel | 0xFF000000u;
    return colorref_from_pixel(pixel);
}

KVT_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
    auto dc = find_dc(hdc);
    if (!dc) return CLR_INVALID;
    PixelAccess access(*dc, false);
    POINT p = dc->to_surface(x, y);
    if (!access.ok() || !dc->clip().contains(p)) return CLR_INVALID;
    return colorref_from_pixel(access.canvas.row(int(p.y))[p.x] & 0xFFFFFF);
}

KVT_API int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH handle) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    auto brush = resolve_brush(handle);
    if (!rect || !brush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // An empty or reversed rectangle is valid and paints nothing; a missing rectangle or brush is
    // an error.
    if (rect->left >= rect->right || rect->top >= rect->bottom) return TRUE;
    if (vector_target(*dc)) {
        vector_fill(*dc, Region(dc->to_surface(*rect)), *brush);
        return TRUE;
    }
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    RECT r = dc->to_surface(*rect);
    access.drawn(r);
    // R2_COPYPEN replaces the DC's own raster operation, which Polygon and Rectangle do obey.
    fill_with_brush(*dc, access.canvas, Region(r), *brush, R2_COPYPEN);
    return TRUE;
}

KVT_API int WINAPI FrameRect(HDC hdc, const RECT* rect, HBRUSH handle) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    auto brush = resolve_brush(handle);
    if (!rect || !brush) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (rect->left >= rect->right || rect->top >= rect->bottom) return TRUE;
    if (vector_target(*dc)) {
        vector_frame(*dc, dc->to_surface(*rect), *brush);
        return TRUE;
    }
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    PaintSource source;
    access.drawn(dc->to_surface(*rect));
    if (!brush_source(*dc, *brush, source)) return TRUE;
    frame_edges(*dc, access.canvas, dc->to_surface(*rect), 1, source, R2_COPYPEN);
    return TRUE;
}

KVT_API BOOL WINAPI InvertRect(HDC hdc, const RECT* rect) {
    auto dc = find_dc(hdc);
    if (!dc || !rect) return FALSE;
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    RECT r = dc->to_surface(*rect);
    access.drawn(r);
    if (rect->left >= rect->right || rect->top >= rect->bottom) return TRUE;
    // R2_NOT works on the destination alone, so an empty source is enough, and a second call
    // restores the pixels.
    fill_rect(access.canvas, dc->clip(), r, PaintSource{}, R2_NOT);
    return TRUE;
}

KVT_API BOOL WINAPI DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = find_dc(hdc);
    if (!dc || !rect) return FALSE;
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    // Every other pixel of the frame, inverted: drawing it twice removes it.
    static const BrushPattern dots = [] {
        BrushPattern p;
        p.width = p.height = 2;
        p.monochrome = true;
        p.mask = {1, 0, 0, 1};
        return p;
    }();
    PaintSource source;
    source.pattern = &dots;
    // XOR with white flips the colour bits where the mask is 1; the transparent background leaves
    // the pixels in between alone.
    source.foreground = 0xFFFFFF;
    source.transparent_background = true;
    access.drawn(normalized(dc->to_surface(*rect)));
    frame_edges(*dc, access.canvas, normalized(dc->to_surface(*rect)), 1, source, R2_XORPEN);
    return TRUE;
}

KVT_API BOOL WINAPI FillRgn(HDC hdc, HRGN region, HBRUSH handle) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    auto rgn = find_region(region);
    auto brush = resolve_brush(handle);
    if (!rgn || !brush) {
        // A missing region or brush is reported as a bad handle here, whereas FillRect reports a
        // bad parameter.
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (vector_target(*dc)) {
        vector_fill(*dc, logical_region_on_surface(*dc, rgn->region), *brush);
        return TRUE;
    }
    PixelAccess access(*dc);
    if (!access.ok()) return TRUE;
    const Region area = logical_region_on_surface(*dc, rgn->region);
    access.drawn(bounds_of(area));
    return fill_with_brush(*dc, access.canvas, area, *brush, R2_COPYPEN);
}

} // extern "C"
