// The one blit path: a rectangle of source pixels, stretched by nearest neighbour and
// combined with the destination and the DC's brush through a ternary raster operation.
#pragma once

#include "dc.h"

namespace kvt::gdi {

struct BlitSource {
    Canvas pixels;
    bool monochrome = false;
    COLORREF background = RGB(255, 255, 255); // colour -> monochrome: this becomes white
};

// Destination in logical coordinates of `dest`; a negative width or height mirrors.
BOOL blit(DeviceContext& dest, int x, int y, int width, int height, const BlitSource* source,
          int sx, int sy, int swidth, int sheight, DWORD rop);

} // namespace kvt::gdi
