// Surface pixels to X: an XImage over the surface's own memory for the common 24-bit
// visual, a converted copy of the part for any other TrueColor layout.
#include "display/x11/x11_image.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <bit>
#include <cairo.h>
#include <vector>

namespace kvt::display::x11 {
namespace {

// Scales an 8-bit channel into a mask's bits.
unsigned long place_channel(uint32_t value, unsigned long mask) {
    // An absent channel leaves here because the trailing-zero count of 0 is the full width of the
    // type, and shifting by that much is undefined.
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    // Narrow masks drop the channel's low bits and wide ones leave their own low bits zero. With
    // the five-bit mask 0xF800, 0xFF becomes 31 and lands as 0xF800; a ten-bit mask gets 255 << 2
    // = 1020, just short of its full 1023.
    unsigned long v = bits >= 8 ? (value << (bits - 8)) : (value >> (8 - bits));
    return (v << shift) & mask;
}

} // namespace

// X11Presenter::put asks this as well before it tries shared memory, so both unconverted paths
// accept the same visuals.
bool is_native_layout(const Visual* visual, int depth) {
    return (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
           visual->green_mask == 0x00FF00 && visual->blue_mask == 0x0000FF;
}

unsigned long pixel_for(uint32_t argb, const ChannelMasks& masks) {
    return place_channel((argb >> 16) & 0xFF, masks.red) |
           place_channel((argb >> 8) & 0xFF, masks.green) | place_channel(argb & 0xFF, masks.blue);
}

void put_surface(Display* display, Drawable drawable, GC gc, Visual* visual, int depth,
                 cairo_surface_t* surface, const RECT& part) {
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    // Cairo gives null for a surface that is finished or is not an image surface.
    if (!data) return;
    int left = std::max<int>(0, part.left), top = std::max<int>(0, part.top);
    int right = std::min<int>(width, part.right), bottom = std::min<int>(height, part.bottom);
    // An empty part must stop here: a negative width or height would turn into a huge unsigned one
    // below. For a 300x200 surface, the part {-5, 10, 50, 400} has become {0, 10, 50, 200}.
    if (left >= right || top >= bottom) return;

    if (is_native_layout(visual, depth)) {
        // The image spans the whole surface with cairo's own stride, so the same left and top
        // serve as source and destination offsets.
        XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(data), unsigned(width),
                                     unsigned(height), 32, stride);
        if (!image) return;
        // The memory is the surface's in host order; Xlib swaps for a server that differs.
        image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        XPutImage(display, drawable, gc, image, left, top, left, top, unsigned(right - left),
                  unsigned(bottom - top));
        image->data = nullptr; // not Xlib's to free
        XDestroyImage(image);
        return;
    }
    int cx = right - left, cy = bottom - top;
    // Created without memory so that Xlib works out the padded line length, which then sizes the
    // buffer.
    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                 unsigned(cx), unsigned(cy), 32, 0);
    if (!image) return;
    std::vector<char> pixels(size_t(image->bytes_per_line) * size_t(cy));
    image->data = pixels.data();
    ChannelMasks masks{visual->red_mask, visual->green_mask, visual->blue_mask};
    for (int y = 0; y < cy; ++y) {
        // The stride counts bytes, so the row is found before the cast to pixels.
        auto* row = reinterpret_cast<const uint32_t*>(data + size_t(top + y) * size_t(stride));
        for (int x = 0; x < cx; ++x) XPutPixel(image, x, y, pixel_for(row[left + x], masks));
    }
    XPutImage(display, drawable, gc, image, 0, 0, left, top, unsigned(cx), unsigned(cy));
    // The vector owns these pixels; XDestroyImage would free them a second time.
    image->data = nullptr;
    XDestroyImage(image);
}

} // namespace kvt::display::x11
