// Device contexts on a surface that someone else owns: the window core paints windows
// through these, on the cairo image surface of their top-level window.
#pragma once

#include "region.h"
#include "win/types.h"

#include <cairo.h>
#include <vector>

namespace kvt::gdi {

// A DC whose logical (0,0) is `origin` on the surface, clipped to `visible` (in surface
// coordinates). The surface must outlive the DC; the DC holds a reference to it.
HDC create_surface_dc(cairo_surface_t* surface, POINT origin, const Region& visible);

// Frees a DC made by create_surface_dc, restoring its selected objects' references; hands
// back the parts of the surface it drew on (surface coordinates, a few rectangles).
std::vector<RECT> release_surface_dc(HDC dc);
// What a surface DC drew since it was made or last asked, leaving it nothing.
std::vector<RECT> take_surface_dc_drawn(HDC dc);

// Moves the pixels of `moved` (surface coordinates: where they land) on an image surface,
// each from (x - dx, y - dy): the window core's scrolling, with no DC in between.
void move_surface_pixels(cairo_surface_t* surface, const Region& moved, int dx, int dy);

// A DC on the screen: memory-DC-like, on a surface of the screen's size (GetDC(NULL),
// CreateDC("DISPLAY")). Its pixels are not shown anywhere.
HDC create_display_dc();

} // namespace kvt::gdi
