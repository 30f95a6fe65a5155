// Drawing the 3-D box with one-pixel pens.
#include "controls/box_3d.h"

namespace regwiz {

namespace {

// Draws a bevelled rectangle as two L-shaped lines over an optional face fill. The raised flag
// only swaps the two edge colours. Each pen is deselected before it is deleted, since GDI objects
// must not be deleted while selected.
void edge(HDC dc, COLORREF colour, const POINT (&points)[3]) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace

void draw_3d_box(HDC dc, bool raised, int x, int y, int w, int h, bool fill) {
    if (fill) {
        RECT r{x, y, x + w, y + h};
        HBRUSH face = CreateSolidBrush(face_colour);
        FillRect(dc, &r, face);
        DeleteObject(face);
    }
    COLORREF light = raised ? highlight_colour : shadow_colour;
    COLORREF dark = raised ? shadow_colour : highlight_colour;
    // Edges lie inside the box: at 0,0 with size 10 by 6, the dark one follows row 5 and column 9.
    edge(dc, light, {{x, y + h - 2}, {x, y}, {x + w - 1, y}});
    edge(dc, dark, {{x + 1, y + h - 1}, {x + w - 1, y + h - 1}, {x + w - 1, y}});
}

} // namespace regwiz
