// Drawing on surfaces that hold no pixels (the PDF pages of printer DCs): the shape and blit
// calls turn into cairo paths and patterns there, since the software raster cannot reach them.
#pragma once

#include "dc.h"

#include <cstdint>
#include <span>

namespace kvt::gdi {

// True when the DC draws on a surface without a pixel buffer.
bool vector_target(const DeviceContext& dc);

// All coordinates below are surface coordinates (the DC's transform already applied).
// Pen lines through the points with the selected pen and ROP2; `closed` joins the last to the
// first.
void vector_polyline(DeviceContext& dc, std::span<const POINT> points, bool closed);
// Polygon: the interior with the selected brush and poly fill mode, then the outline.
void vector_polygon(DeviceContext& dc, std::span<const POINT> points);
// Rectangle with Win32's geometry: the pen inside the rectangle, the brush within the pen.
void vector_rectangle(DeviceContext& dc, RECT rect);
// Fills an area with a brush (FillRect, FillRgn: always copied, whatever the ROP2).
void vector_fill(DeviceContext& dc, const Region& area, const Brush& brush);
// A one-unit frame in the brush (FrameRect).
void vector_frame(DeviceContext& dc, RECT rect, const Brush& brush);

// A blit whose source pixels (0x00RRGGBB, `swidth` by `sheight`, already converted to the
// destination's format) are `source`, or empty for pattern-only operations. The destination
// rectangle is in logical coordinates with positive extents.
BOOL vector_blit(DeviceContext& dc, int x, int y, int width, int height,
                 std::span<const uint32_t> source, int swidth, int sheight, bool flip_x,
                 bool flip_y, uint8_t rop3);

} // namespace kvt::gdi
