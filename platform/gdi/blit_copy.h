// Plain pixel copies between 32-bit canvases, done as row moves: the scrolls and back-buffer
// copies that most painting consists of, without the general blit's snapshot of the source.
#pragma once

#include "raster.h"
#include "region.h"

namespace kvt::gdi {

// Copies the pixels of `area` (destination canvas coordinates), each from (x + sdx, y + sdy)
// on `source`, as SRCCOPY does: colour bits copied, alpha made opaque. Source and destination
// may be the same canvas when `area` is one rectangle; overlapping rows are moved safely.
// Returns false, having changed nothing, when some source pixel lies outside the source
// canvas or the same canvas is asked for with a region of several rectangles.
bool copy_canvas_rows(const Canvas& dest, const Canvas& source, const Region& area, int sdx,
                      int sdy);

// Moves the pixels of `area` on one canvas: each lands at (x, y) from (x - dx, y - dy). Any
// region is handled (several rectangles through a snapshot of the source).
void move_canvas_pixels(const Canvas& canvas, const Region& area, int dx, int dy);

} // namespace kvt::gdi
