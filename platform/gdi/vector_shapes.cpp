// Shapes, fills and blits on surfaces without pixels (printer pages), drawn as cairo paths and
// patterns. A vector page cannot combine with what is already on it, so raster operations that
// read the destination are drawn as plain copies: every ROP2 but R2_NOP, R2_BLACK, R2_WHITE and
// R2_NOTCOPYPEN draws as R2_COPYPEN; source blits draw as SRCCOPY (NOTSRCCOPY inverted), pattern
// blits as PATCOPY, and blits that only touch the destination (DSTINVERT) draw nothing.
#include "vector_shapes.h"

#include "win/kernel/errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kvt::gdi {
namespace {

void set_colour(cairo_t* cr, uint32_t pixel) {
    cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                         (pixel & 0xFF) / 255.0);
}

// The colour a ROP2 leaves for a pen or brush colour, or false when it draws nothing.
bool rop2_colour(int rop2, uint32_t colour, uint32_t& out) {
    switch (rop2) {
    case R2_NOP:
        return false;
    case R2_BLACK:
        out = 0;
        return true;
    case R2_WHITE:
        out = 0xFFFFFF;
        return true;
    case R2_NOTCOPYPEN:
        out = ~colour & 0xFFFFFF;
        return true;
    default:
        out = colour;
        return true;
    }
}

// Draws with the clip of the DC and user space in surface units; undoes its state after.
class VectorScope {
  public:
    explicit VectorScope(DeviceContext& dc) : cr_(dc.cairo()) {
        if (!cr_) return;
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    }
    ~VectorScope() {
        if (!cr_) return;
        cairo_new_path(cr_);
        cairo_restore(cr_);
    }
    VectorScope(const VectorScope&) = delete;
    VectorScope& operator=(const VectorScope&) = delete;
    cairo_t* cr() const { return cr_; }

  private:
    cairo_t* cr_;
};

// The brush tile as a repeating pattern aligned to the brush origin; transparent where a hatch
// background is not drawn.
cairo_pattern_t* pattern_for(const PaintSource& source) {
    const BrushPattern& p = *source.pattern;
    int w = std::max(1, p.width), h = std::max(1, p.height);
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(tile);
        return nullptr;
    }
    cairo_surface_flush(tile);
    auto* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < w; ++x) {
            uint32_t pixel = 0;
            row[x] = source.at(int(source.origin.x) + x, int(source.origin.y) + y, pixel)
                         ? (pixel & 0xFFFFFF) | 0xFF000000u
                         : 0u;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -double(source.origin.x), -double(source.origin.y));
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}

// Makes the brush the source of `cr`; false when nothing is to be drawn (NULL brush, R2_NOP).
bool set_brush(DeviceContext& dc, cairo_t* cr, const Brush& brush, int rop2) {
    PaintSource source;
    if (!brush_source(dc, brush, source)) return false;
    uint32_t colour = 0;
    if (!source.pattern) {
        if (!rop2_colour(rop2, source.color, colour)) return false;
        set_colour(cr, colour);
        return true;
    }
    if (rop2 == R2_NOP) return false;
    if (rop2 == R2_BLACK || rop2 == R2_WHITE) {
        rop2_colour(rop2, 0, colour);
        set_colour(cr, colour);
        return true;
    }
    if (rop2 == R2_NOTCOPYPEN) {
        source.foreground = ~source.foreground & 0xFFFFFF;
        source.background = ~source.background & 0xFFFFFF;
    }
    cairo_pattern_t* pattern = pattern_for(source);
    if (!pattern) return false;
    cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

void add_region(cairo_t* cr, const Region& area) {
    for (const RECT& r : area.rects())
        cairo_rectangle(cr, double(r.left), double(r.top), double(r.right - r.left),
                        double(r.bottom - r.top));
}

// Sets the pen up on `cr` (colour, width, dashes, caps); false when it draws nothing.
bool set_pen(DeviceContext& dc, cairo_t* cr) {
    auto* pen = dc.state.pen.as<Pen>();
    int style = pen->style();
    if (style == PS_NULL) return false;
    uint32_t colour = 0;
    if (!rop2_colour(dc.state.rop2, dc.device_pixel(pen->log.lopnColor), colour)) return false;
    set_colour(cr, colour);
    int width = pen->width();
    cairo_set_line_width(cr, double(width));
    // Wide pens are solid with round ends and joins; one-unit pens keep their dash styles.
    cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    static constexpr std::array<double, 2> dash{18, 6};
    static constexpr std::array<double, 2> dot{3, 3};
    static constexpr std::array<double, 4> dash_dot{9, 6, 3, 6};
    static constexpr std::array<double, 6> dash_dot_dot{9, 3, 3, 3, 3, 3};
    std::span<const double> pattern;
    if (width <= 1) {
        switch (style) {
        case PS_DASH:
            pattern = dash;
            break;
        case PS_DOT:
            pattern = dot;
            break;
        case PS_DASHDOT:
            pattern = dash_dot;
            break;
        case PS_DASHDOTDOT:
            pattern = dash_dot_dot;
            break;
        default:
            break;
        }
    }
    if (!pattern.empty()) {
        cairo_set_dash(cr, pattern.data(), int(pattern.size()), 0);
    } else {
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    return true;
}

} // namespace

bool vector_target(const DeviceContext& dc) {
    cairo_surface_t* surface = dc.surface();
    return surface && cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE;
}

void vector_polyline(DeviceContext& dc, std::span<const POINT> points, bool closed) {
    if (points.size() < 2) return;
    VectorScope scope(dc);
    cairo_t* cr = scope.cr();
    if (!cr || !set_pen(dc, cr)) return;
    // Lines run through pixel centres; a one-unit pen ends flat at the last point's centre,
    // as near Win32's excluded end point as a vector page gets.
    for (size_t i = 0; i < points.size(); ++i) {
        double px = double(points[i].x) + 0.5, py = double(points[i].y) + 0.5;
        if (i == 0)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    if (closed) cairo_close_path(cr);
    cairo_stroke(cr);
}

void vector_polygon(DeviceContext& dc, std::span<const POINT> points) {
    if (points.size() < 2) return;
    {
        VectorScope scope(dc);
        cairo_t* cr = scope.cr();
        if (!cr) return;
        if (set_brush(dc, cr, *dc.state.brush.as<Brush>(), dc.state.rop2)) {
            for (size_t i = 0; i < points.size(); ++i) {
                if (i == 0)
                    cairo_move_to(cr, double(points[i].x), double(points[i].y));
                else
                    cairo_line_to(cr, double(points[i].x), double(points[i].y));
            }
            cairo_close_path(cr);
            cairo_set_fill_rule(cr, dc.state.poly_fill_mode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                                       : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
        }
    }
    vector_polyline(dc, points, true);
}

void vector_rectangle(DeviceContext& dc, RECT r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    auto* pen = dc.state.pen.as<Pen>();
    int rop2 = dc.state.rop2;
    VectorScope scope(dc);
    cairo_t* cr = scope.cr();
    if (!cr) return;
    if (pen->style() == PS_NULL) {
        // Without a pen the filled area is one unit smaller each way, as on Win32.
        if (set_brush(dc, cr, *dc.state.brush.as<Brush>(), rop2)) {
            add_region(cr, Region(r.left, r.top, r.right - 1, r.bottom - 1));
            cairo_fill(cr);
        }
        return;
    }
    int w = pen->width();
    Region inner(r.left + w, r.top + w, r.right - w, r.bottom - w);
    if (set_brush(dc, cr, *dc.state.brush.as<Brush>(), rop2)) {
        add_region(cr, inner);
        cairo_fill(cr);
    }
    if (w == 1 && pen->style() != PS_SOLID && pen->style() != PS_INSIDEFRAME) {
        POINT corners[4] = {{r.left, r.top},
                            {r.right - 1, r.top},
                            {r.right - 1, r.bottom - 1},
                            {r.left, r.bottom - 1}};
        cairo_new_path(cr);
        if (!set_pen(dc, cr)) return;
        cairo_move_to(cr, corners[0].x + 0.5, corners[0].y + 0.5);
        for (int i = 1; i < 4; ++i) cairo_line_to(cr, corners[i].x + 0.5, corners[i].y + 0.5);
        cairo_close_path(cr);
        cairo_stroke(cr);
        return;
    }
    uint32_t colour = 0;
    if (!rop2_colour(rop2, dc.device_pixel(pen->log.lopnColor), colour)) return;
    cairo_new_path(cr);
    set_colour(cr, colour);
    add_region(cr, Region(r).subtracted(inner));
    cairo_fill(cr);
}

void vector_fill(DeviceContext& dc, const Region& area, const Brush& brush) {
    if (area.empty()) return;
    VectorScope scope(dc);
    cairo_t* cr = scope.cr();
    if (!cr || !set_brush(dc, cr, brush, R2_COPYPEN)) return;
    add_region(cr, area);
    cairo_fill(cr);
}

void vector_frame(DeviceContext& dc, RECT r, const Brush& brush) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    Region whole(r);
    vector_fill(dc, whole.subtracted(Region(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1)),
                brush);
}

BOOL vector_blit(DeviceContext& dc, int x, int y, int width, int height,
                 std::span<const uint32_t> source, int swidth, int sheight, bool flip_x,
                 bool flip_y, uint8_t rop3) {
    POINT o = dc.to_surface(x, y);
    RECT target{o.x, o.y, o.x + width, o.y + height};
    if (rop3 == 0x00 || rop3 == 0xFF) {
        auto brush = std::make_shared<Brush>(
            LOGBRUSH{BS_SOLID, rop3 ? RGB(255, 255, 255) : RGB(0, 0, 0), 0});
        vector_fill(dc, Region(target), *brush);
        return TRUE;
    }
    if (!rop_uses_source(rop3)) {
        if (rop_uses_pattern(rop3)) vector_fill(dc, Region(target), *dc.state.brush.as<Brush>());
        return TRUE;
    }
    if (swidth <= 0 || sheight <= 0 || source.size() < size_t(swidth) * size_t(sheight))
        return TRUE;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, swidth, sheight);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    cairo_surface_flush(image);
    auto* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    bool invert = rop3 == 0x33; // NOTSRCCOPY
    for (int row = 0; row < sheight; ++row) {
        auto* out = reinterpret_cast<uint32_t*>(data + size_t(row) * size_t(stride));
        const uint32_t* in = source.data() + size_t(row) * size_t(swidth);
        for (int col = 0; col < swidth; ++col)
            out[col] = ((invert ? ~in[col] : in[col]) & 0xFFFFFF) | 0xFF000000u;
    }
    cairo_surface_mark_dirty(image);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_surface_destroy(image);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // Pattern space from user space: scale the target onto the source, mirrored when asked.
    double scale_x = double(swidth) / width, scale_y = double(sheight) / height;
    cairo_matrix_t m;
    cairo_matrix_init(&m, flip_x ? -scale_x : scale_x, 0, 0, flip_y ? -scale_y : scale_y,
                      flip_x ? swidth + o.x * scale_x : -o.x * scale_x,
                      flip_y ? sheight + o.y * scale_y : -o.y * scale_y);
    cairo_pattern_set_matrix(pattern, &m);
    {
        VectorScope scope(dc);
        if (cairo_t* cr = scope.cr()) {
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, double(o.x), double(o.y), double(width), double(height));
            cairo_fill(cr);
        }
    }
    cairo_pattern_destroy(pattern);
    return TRUE;
}

} // namespace kvt::gdi
