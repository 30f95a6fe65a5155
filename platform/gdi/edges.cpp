// DrawEdge: the two one-pixel lines of a 3-D edge (outer, then inner), each raised or sunken,
// on the sides the flags name, in the system's 3-D colours, lit from the top left.
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <optional>

namespace {

// The colours of one line: its top and left sides, then its bottom and right sides.
struct LineColours {
    int top_left;
    int bottom_right;
};

// Which colours a line takes; nothing when the edge has no such line.
std::optional<LineColours> outer_colours(UINT edge, UINT flags) {
    if (!(edge & BDR_OUTER)) return std::nullopt;
    if (flags & BF_MONO) return LineColours{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (flags & BF_FLAT) return LineColours{COLOR_3DSHADOW, COLOR_3DSHADOW};
    bool soft = flags & BF_SOFT;
    // Both bits set is read as raised, as the first of the pair.
    if (edge & BDR_RAISEDOUTER)
        return LineColours{soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    return LineColours{soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW, COLOR_3DHILIGHT};
}

std::optional<LineColours> inner_colours(UINT edge, UINT flags) {
    if (!(edge & BDR_INNER)) return std::nullopt;
    if (flags & BF_MONO) return LineColours{COLOR_WINDOW, COLOR_WINDOW};
    if (flags & BF_FLAT) return LineColours{COLOR_3DFACE, COLOR_3DFACE};
    bool soft = flags & BF_SOFT;
    if (edge & BDR_RAISEDINNER)
        return LineColours{soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT, COLOR_3DSHADOW};
    return LineColours{soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

void fill(HDC dc, RECT r, int colour_index) {
    if (r.left < r.right && r.top < r.bottom)
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(INT_PTR(colour_index + 1)));
}

// One line on the flagged sides of r, then r shrunk past it on those sides. The top and left
// stop a pixel short of the far corners, which belong to the bottom and right sides.
void draw_line(HDC dc, RECT& r, const LineColours& c, UINT sides) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    if (sides & BF_TOP) fill(dc, {r.left, r.top, r.right - 1, r.top + 1}, c.top_left);
    if (sides & BF_LEFT) fill(dc, {r.left, r.top, r.left + 1, r.bottom - 1}, c.top_left);
    if (sides & BF_BOTTOM) fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, c.bottom_right);
    if (sides & BF_RIGHT) fill(dc, {r.right - 1, r.top, r.right, r.bottom}, c.bottom_right);
    if (sides & BF_LEFT) ++r.left;
    if (sides & BF_TOP) ++r.top;
    if (sides & BF_RIGHT) --r.right;
    if (sides & BF_BOTTOM) --r.bottom;
}

} // namespace

extern "C" {

KVT_API BOOL WINAPI DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) {
    if (!hdc || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (flags & BF_DIAGONAL) {
        // The diagonal lines of slanted edges are not drawn by this layer's look.
        SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
        return FALSE;
    }
    RECT r = *rect;
    UINT sides = flags & BF_RECT;
    if (auto outer = outer_colours(edge, flags)) draw_line(hdc, r, *outer, sides);
    if (auto inner = inner_colours(edge, flags)) draw_line(hdc, r, *inner, sides);
    if (flags & BF_MIDDLE) fill(hdc, r, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

} // extern "C"
