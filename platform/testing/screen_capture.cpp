// Reading an area of a test's private X server back with XGetImage.
#include "testing/screenshot_checks.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvt::testing {

// Copies a rectangle of the root window into a Screenshot, so windows that lie over the area are
// in the picture too; with no connection, an empty area or a null image the result stays 0 x 0.
Screenshot capture(const XInput& x, const ScreenRect& area) {
    Screenshot shot;
    auto* display = static_cast<Display*>(x.display());
    if (!display || area.width <= 0 || area.height <= 0) return shot;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                              unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = area.width;
    shot.height = area.height;
    shot.pixels.resize(size_t(area.width) * size_t(area.height));
    // Pixel (x0, y) lands at y * width + x0, the order Screenshot::at reads.
    for (int y = 0; y < area.height; ++y)
        for (int x0 = 0; x0 < area.width; ++x0)
            shot.pixels[size_t(y) * size_t(area.width) + size_t(x0)] =
                std::uint32_t(XGetPixel(image, x0, y) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

} // namespace kvt::testing
