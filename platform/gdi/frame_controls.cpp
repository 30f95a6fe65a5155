// DrawFrameControl: the standard controls' parts in the 3-D look: push buttons raised and
// sunk when pressed, square check boxes with their tick, round radio buttons with their dot,
// and the scroll and drop-down arrow buttons with their triangle glyphs.
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <algorithm>
#include <cmath>

namespace {

void fill(HDC dc, RECT r, int colour_index) {
    if (r.left < r.right && r.top < r.bottom)
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(INT_PTR(colour_index + 1)));
}

// OffsetRect belongs to the window system; the GDI shifts its own rectangles.
RECT shifted(RECT r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void dot(HDC dc, int x, int y, int colour_index) {
    fill(dc, {x, y, x + 1, y + 1}, colour_index);
}

// The largest square centred in r.
RECT centred_square(const RECT& r) {
    int side = std::min(r.right - r.left, r.bottom - r.top);
    int x = r.left + (r.right - r.left - side) / 2;
    int y = r.top + (r.bottom - r.top - side) / 2;
    return {x, y, x + side, y + side};
}

UINT edge_look(UINT state) {
    return (state & DFCS_MONO) ? BF_MONO : (state & DFCS_FLAT) ? BF_FLAT : 0;
}

BOOL draw_push_button(HDC dc, RECT* rect, UINT state) {
    RECT r = *rect;
    UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED)) ? EDGE_SUNKEN : EDGE_RAISED;
    UINT flags = BF_RECT | BF_MIDDLE | BF_ADJUST | edge_look(state);
    if (edge == EDGE_RAISED) flags |= BF_SOFT;
    DrawEdge(dc, &r, edge, flags);
    if (state & DFCS_ADJUSTRECT) *rect = r;
    return TRUE;
}

// The tick of a checked box: three pixels thick, lowest a third of the way across.
void draw_tick(HDC dc, int left, int top, int colour_index) {
    constexpr int rise[] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; ++i)
        fill(dc, {left + i, top + rise[i], left + i + 1, top + rise[i] + 3}, colour_index);
}

BOOL draw_check_box(HDC dc, const RECT& rect, UINT state) {
    RECT box = centred_square(rect);
    bool dimmed = state & (DFCS_PUSHED | DFCS_INACTIVE);
    bool mixed = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
    RECT inside = box;
    DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST | edge_look(state));
    fill(dc, inside, dimmed || mixed ? COLOR_3DFACE : COLOR_WINDOW);
    if (state & DFCS_CHECKED) {
        int w = inside.right - inside.left, h = inside.bottom - inside.top;
        int colour = mixed || (state & DFCS_INACTIVE) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT;
        draw_tick(dc, inside.left + (w - 7) / 2, inside.top + (h - 7) / 2, colour);
    }
    return TRUE;
}

// A round box: a two-pixel ring sunk like a field (shadows on the upper left, lights on the
// lower right), the field inside, and a dot when checked. Pixels outside the ring keep what
// lies behind, so the button's own background shows round it.
BOOL draw_radio_button(HDC dc, const RECT& rect, UINT state) {
    RECT box = centred_square(rect);
    int side = box.right - box.left;
    if (side <= 0) return TRUE;
    double centre = (side - 1) / 2.0;
    double radius = side / 2.0;
    bool dimmed = state & (DFCS_PUSHED | DFCS_INACTIVE);
    bool mono = state & DFCS_MONO;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double dx = x - centre, dy = y - centre;
            double d = std::sqrt(dx * dx + dy * dy);
            bool lit_side = dx + dy < 0;
            int colour;
            if (d > radius)
                continue;
            else if (d > radius - 1.2)
                colour = mono ? COLOR_WINDOWFRAME : lit_side ? COLOR_3DSHADOW : COLOR_3DHILIGHT;
            else if (d > radius - 2.2)
                colour = mono ? COLOR_WINDOW : lit_side ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
            else if ((state & DFCS_CHECKED) && d <= radius - 4.0)
                colour = (state & DFCS_INACTIVE) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT;
            else
                colour = dimmed ? COLOR_3DFACE : COLOR_WINDOW;
            dot(dc, box.left + x, box.top + y, colour);
        }
    return TRUE;
}

enum class Pointing { up, down, left, right };

// A solid triangle pointing its way, centred in r; its size follows the button's.
void draw_arrow(HDC dc, const RECT& r, Pointing way, int colour_index) {
    int w = r.right - r.left, h = r.bottom - r.top;
    int depth = std::max(1, (std::min(w, h) - 4) / 2); // rows from tip to base
    int cx = r.left + (w - 1) / 2, cy = r.top + (h - 1) / 2;
    for (int row = 0; row < depth; ++row) {
        int half = row; // the tip is one pixel, each row two more
        int at = row - depth / 2;
        switch (way) {
        case Pointing::up:
            fill(dc, {cx - half, cy + at, cx + half + 1, cy + at + 1}, colour_index);
            break;
        case Pointing::down:
            fill(dc, {cx - half, cy - at, cx + half + 1, cy - at + 1}, colour_index);
            break;
        case Pointing::left:
            fill(dc, {cx + at, cy - half, cx + at + 1, cy + half + 1}, colour_index);
            break;
        case Pointing::right:
            fill(dc, {cx - at, cy - half, cx - at + 1, cy + half + 1}, colour_index);
            break;
        }
    }
}

BOOL draw_scroll_part(HDC dc, const RECT& rect, UINT state) {
    Pointing way;
    switch (state & 0xFF) {
    case DFCS_SCROLLUP:
        way = Pointing::up;
        break;
    case DFCS_SCROLLDOWN:
    case DFCS_SCROLLCOMBOBOX:
        way = Pointing::down;
        break;
    case DFCS_SCROLLLEFT:
        way = Pointing::left;
        break;
    case DFCS_SCROLLRIGHT:
        way = Pointing::right;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT face = rect;
    bool pushed = state & DFCS_PUSHED;
    // A pressed arrow button lies flat, its glyph a pixel down and right.
    if (pushed)
        DrawEdge(dc, &face, BDR_OUTER, BF_RECT | BF_FLAT | BF_MIDDLE | BF_ADJUST);
    else
        DrawEdge(dc, &face, EDGE_RAISED,
                 BF_RECT | BF_SOFT | BF_MIDDLE | BF_ADJUST | edge_look(state));
    if (pushed) face = shifted(face, 1, 1);
    if (state & DFCS_INACTIVE) {
        // Dimmed glyphs are etched: a light copy below and right of a shadow one.
        draw_arrow(dc, shifted(face, 1, 1), way, COLOR_3DHILIGHT);
        draw_arrow(dc, face, way, COLOR_3DSHADOW);
    } else {
        draw_arrow(dc, face, way, COLOR_BTNTEXT);
    }
    return TRUE;
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) {
    if (!hdc || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (type) {
    case DFC_BUTTON:
        if (state & DFCS_BUTTONPUSH) return draw_push_button(hdc, rect, state);
        if (state & DFCS_BUTTONRADIO) return draw_radio_button(hdc, *rect, state);
        return draw_check_box(hdc, *rect, state);
    case DFC_SCROLL:
        return draw_scroll_part(hdc, *rect, state);
    default:
        // Caption and menu glyphs are drawn by the window system's own frame and menus.
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
}

} // extern "C"
