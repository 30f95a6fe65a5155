// Putting a window surface's pixels (cairo ARGB32, native byte order) on an X drawable of
// any TrueColor visual: straight from the surface's memory when the visual's layout is the
// same, pixel by pixel otherwise.
#pragma once

#include "win/types.h"

#include <X11/Xlib.h>
#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

namespace kvt::display::x11 {

struct ChannelMasks {
    unsigned long red;
    unsigned long green;
    unsigned long blue;
};

// Whether the visual stores pixels as the surface does (0x00RRGGBB in 32 bits).
bool is_native_layout(const Visual* visual, int depth);

// The visual's pixel value for a surface pixel (alpha ignored: window surfaces are opaque).
unsigned long pixel_for(uint32_t argb, const ChannelMasks& masks);

// Copies the surface's pixels inside `part` (surface coordinates, clipped to the surface) to
// the same place on the drawable.
void put_surface(Display* display, Drawable drawable, GC gc, Visual* visual, int depth,
                 cairo_surface_t* surface, const RECT& part);

} // namespace kvt::display::x11
