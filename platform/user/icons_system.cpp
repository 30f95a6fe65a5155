// The system's icons (IDI_*) and cursors (IDC_*): shared objects drawn once on first use,
// cursors carrying the shape a display maps to its own.
#include "icons.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <mutex>

namespace kvt::user {
namespace {

// Turns a system ordinal into one shared icon or cursor handle. system_icon and system_cursor
// search their own table and, the first time a row is asked for, hand a drawing callback to
// rendered, which runs it on a cairo surface of this size and copies the pixels into an
// IconObject. insert_icon makes the handle, which is kept in a static array beside the table, so
// later requests get the same one. Both lookups hold one mutex from the search to the return, so
// two threads cannot draw the same row twice. An ordinal outside the table gives null.
constexpr int icon_size = 32;

enum class IconMark { application, hand, question, exclamation, asterisk };

struct SystemIcon {
    WORD ordinal;
    IconMark mark;
};
// A row's position is also its slot in the handle array of system_icon. 32512 and 32517 therefore
// share a picture but are drawn and inserted separately.
constexpr std::array<SystemIcon, 6> system_icons = {{
    {32512, IconMark::application},
    {32513, IconMark::hand},
    {32514, IconMark::question},
    {32515, IconMark::exclamation},
    {32516, IconMark::asterisk},
    {32517, IconMark::application}, // IDI_WINLOGO
}};

struct SystemCursor {
    WORD ordinal;
    CursorShape shape;
    POINT hotspot;
};
// Cursor ordinals overlap the icon ones (32512 is in both tables), so the two kinds need separate
// tables. Hotspots are pixels within the 32 by 32 image: {16, 16} is its centre, {1, 1} the tip
// where the arrow's path starts.
constexpr std::array<SystemCursor, 16> system_cursors = {{
    {32512, CursorShape::arrow, {1, 1}},
    {32513, CursorShape::ibeam, {16, 16}},
    {32514, CursorShape::wait, {16, 16}},
    {32515, CursorShape::cross, {16, 16}},
    {32516, CursorShape::up_arrow, {16, 1}},
    {32640, CursorShape::size_all, {16, 16}}, // IDC_SIZE
    {32641, CursorShape::arrow, {1, 1}},      // IDC_ICON
    {32642, CursorShape::size_nwse, {16, 16}},
    {32643, CursorShape::size_nesw, {16, 16}},
    {32644, CursorShape::size_we, {16, 16}},
    {32645, CursorShape::size_ns, {16, 16}},
    {32646, CursorShape::size_all, {16, 16}},
    {32648, CursorShape::no, {16, 16}},
    {32649, CursorShape::hand, {6, 1}},
    {32650, CursorShape::app_starting, {1, 1}},
    {32651, CursorShape::help, {1, 1}},
}};

// Cairo wants channels from 0.0 to 1.0. The floating divisor matters, since 128 / 255 in integers
// would be 0 instead of about 0.5.
void rgb(cairo_t* cr, int r, int g, int b) {
    cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0);
}

void draw_icon_mark(cairo_t* cr, IconMark mark) {
    cairo_set_line_width(cr, 2);
    switch (mark) {
    case IconMark::application:
        rgb(cr, 255, 255, 255);
        cairo_rectangle(cr, 2, 4, 28, 24);
        // Preserving the path lets the stroke outline the same rectangle. The stroke comes second
        // because half its width lies inside the edge, where the fill would cover it.
        cairo_fill_preserve(cr);
        rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
        rgb(cr, 0, 0, 128);
        // The band fits just inside the border: the left edge at 2 with a 2-pixel line covers 1 to
        // 3, the right edge at 30 covers 29 to 31, and the band runs from 3 to 29.
        cairo_rectangle(cr, 3, 5, 26, 5);
        cairo_fill(cr);
        break;
    case IconMark::hand:
        rgb(cr, 255, 0, 0);
        cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
        cairo_fill(cr);
        rgb(cr, 255, 255, 255);
        cairo_set_line_width(cr, 4);
        cairo_move_to(cr, 10, 10);
        cairo_line_to(cr, 22, 22);
        cairo_move_to(cr, 22, 10);
        cairo_line_to(cr, 10, 22);
        cairo_stroke(cr);
        break;
    case IconMark::question:
    case IconMark::asterisk:
        rgb(cr, 255, 255, 255);
        cairo_arc(cr, 16, 15, 13, 0, 2 * M_PI);
        cairo_fill_preserve(cr);
        rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
        rgb(cr, 0, 0, 255);
        if (mark == IconMark::question) {
            cairo_set_line_width(cr, 4);
            // Angles grow clockwise on screen, so the arc starts at the left, passes over the top
            // and ends 72 degrees past the right-hand side. The line then joins that end to the
            // stem at (16, 19).
            cairo_arc(cr, 16, 11, 5, M_PI, 2.4 * M_PI);
            cairo_line_to(cr, 16, 19);
            cairo_stroke(cr);
            cairo_rectangle(cr, 14, 22, 4, 4);
        } else {
            cairo_rectangle(cr, 14, 7, 4, 4);
            cairo_rectangle(cr, 14, 13, 4, 12);
        }
        cairo_fill(cr);
        break;
    case IconMark::exclamation:
        rgb(cr, 255, 255, 0);
        cairo_move_to(cr, 16, 2);
        cairo_line_to(cr, 30, 29);
        cairo_line_to(cr, 2, 29);
        cairo_close_path(cr);
        cairo_fill_preserve(cr);
        rgb(cr, 0, 0, 0);
        cairo_stroke(cr);
        cairo_rectangle(cr, 14, 10, 4, 11);
        cairo_rectangle(cr, 14, 23, 4, 4);
        cairo_fill(cr);
        break;
    }
}

// Only adds a separate segment to the current path. Nothing is painted until the caller strokes,
// so several calls can share one stroke.
void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

// Cursor images for DrawIcon and for displays without the shape: white outlined in black.
void draw_cursor_shape(cairo_t* cr, CursorShape shape) {
    cairo_set_line_width(cr, 2);
    switch (shape) {
    case CursorShape::ibeam:
        line(cr, 16, 6, 16, 26);
        line(cr, 12, 6, 20, 6);
        line(cr, 12, 26, 20, 26);
        break;
    case CursorShape::cross:
        line(cr, 16, 4, 16, 28);
        line(cr, 4, 16, 28, 16);
        break;
    case CursorShape::size_we:
        line(cr, 4, 16, 28, 16);
        break;
    case CursorShape::size_ns:
    case CursorShape::up_arrow:
        line(cr, 16, 2, 16, 28);
        break;
    case CursorShape::size_nwse:
        line(cr, 6, 6, 26, 26);
        break;
    case CursorShape::size_nesw:
        line(cr, 26, 6, 6, 26);
        break;
    case CursorShape::size_all:
        line(cr, 16, 4, 16, 28);
        line(cr, 4, 16, 28, 16);
        break;
    case CursorShape::wait:
        // The corners are visited in crossing order, so the two diagonals meet in the middle and
        // closing the path gives an hourglass.
        cairo_move_to(cr, 9, 4);
        cairo_line_to(cr, 23, 4);
        cairo_line_to(cr, 9, 28);
        cairo_line_to(cr, 23, 28);
        cairo_close_path(cr);
        break;
    case CursorShape::no:
        cairo_arc(cr, 16, 16, 10, 0, 2 * M_PI);
        line(cr, 9, 9, 23, 23);
        break;
    default: // the arrow and its variants
        // Shapes without a case of their own also land here. This is a filled outline, so it
        // paints itself and returns before the two-pass stroke meant for line shapes.
        cairo_move_to(cr, 1, 1);
        cairo_line_to(cr, 1, 22);
        cairo_line_to(cr, 6, 17);
        cairo_line_to(cr, 10, 26);
        cairo_line_to(cr, 13, 25);
        cairo_line_to(cr, 9, 16);
        cairo_line_to(cr, 16, 16);
        cairo_close_path(cr);
        rgb(cr, 255, 255, 255);
        cairo_fill_preserve(cr);
        rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        return;
    }
    // A 4-pixel black stroke under a 2-pixel white one leaves a black edge of one pixel on both
    // sides. The first stroke must preserve the path, and in the reverse order black would hide
    // the white.
    rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    rgb(cr, 255, 255, 255);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

template <typename Draw> IconPtr rendered(bool is_icon, POINT hotspot, Draw draw) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon_size, icon_size);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    // Direct access to the surface's memory requires pending drawing to be finished first.
    cairo_surface_flush(surface);
    auto icon = std::make_shared<IconObject>();
    icon->is_icon = is_icon;
    icon->width = icon->height = icon_size;
    icon->hotspot = hotspot;
    icon->has_alpha = true;
    icon->shared = true;
    icon->image.resize(size_t(icon_size) * icon_size);
    icon->and_mask.resize(icon->image.size());
    const uint8_t* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < icon_size; ++y)
        for (int x = 0; x < icon_size; ++x) {
            uint32_t p;
            // ARGB32 pixels are 32-bit words in native byte order, so alpha is the top byte on any
            // machine. Rows are found by cairo's stride, which is in bytes and need not equal the
            // width times 4.
            std::memcpy(&p, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
            uint32_t a = p >> 24;
            // Cairo stores colours multiplied by alpha, and this undoes it: a channel of 64 at
            // alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0 would divide by zero and gives 0.
            auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, c * 255 / a) : 0; };
            size_t i = size_t(y) * icon_size + size_t(x);
            icon->image[i] =
                a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
            // Set only for fully transparent pixels; partly covered edge pixels count as painted.
            icon->and_mask[i] = a == 0;
        }
    // The data pointer belongs to the surface, so it can be released only after the copy.
    cairo_surface_destroy(surface);
    return icon;
}

// Allocated on first use and never deleted, so the mutex still exists while other static objects
// are destroyed at exit.
std::mutex& system_mutex() {
    static auto* m = new std::mutex;
    return *m;
}

} // namespace

HICON system_icon(WORD ordinal) {
    // Null marks a row not drawn yet. Read and written only under the lock.
    static std::array<HICON, system_icons.size()> made{};
    std::lock_guard lock(system_mutex());
    for (size_t i = 0; i < system_icons.size(); ++i) {
        if (system_icons[i].ordinal != ordinal) continue;
        if (!made[i]) {
            IconMark mark = system_icons[i].mark;
            made[i] = insert_icon(
                rendered(true, POINT{16, 16}, [mark](cairo_t* cr) { draw_icon_mark(cr, mark); }));
        }
        return made[i];
    }
    return nullptr;
}

HCURSOR system_cursor(WORD ordinal) {
    static std::array<HCURSOR, system_cursors.size()> made{};
    std::lock_guard lock(system_mutex());
    for (size_t i = 0; i < system_cursors.size(); ++i) {
        const SystemCursor& c = system_cursors[i];
        if (c.ordinal != ordinal) continue;
        if (!made[i]) {
            CursorShape shape = c.shape;
            IconPtr cursor =
                rendered(false, c.hotspot, [shape](cairo_t* cr) { draw_cursor_shape(cr, shape); });
            // Set before insertion, so the object already carries its shape when a handle to it
            // exists.
            cursor->shape = shape;
            made[i] = insert_icon(cursor);
        }
        return made[i];
    }
    return nullptr;
}

} // namespace kvt::user
