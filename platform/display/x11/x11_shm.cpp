// The shared segment is one image of the surface's size; each part is copied into it at its
// own place and put from there. Before the segment is written again the server must have
// read the previous put: a round trip is made only when no reply has shown that yet.
#include "display/x11/x11_shm.h"

#include <X11/Xutil.h>
#include <algorithm>
#include <bit>
#include <cairo.h>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace kvt::display::x11 {
namespace {

bool attach_refused = false;

int note_attach_error(Display*, XErrorEvent*) {
    attach_refused = true;
    return 0;
}

} // namespace

bool SharedImage::offered(Display* display) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    return XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
}

SharedImage::~SharedImage() {
    if (display_) release(display_);
}

void SharedImage::release(Display* display, bool server_alive) {
    if (!image_) return;
    if (server_alive) {
        XShmDetach(display, &segment_);
        XSync(display, False);
    }
    image_->data = nullptr;
    XDestroyImage(image_);
    image_ = nullptr;
    shmdt(segment_.shmaddr);
    segment_ = XShmSegmentInfo{};
    display_ = nullptr;
}

bool SharedImage::prepare(Display* display, Visual* visual, int depth, int width, int height) {
    if (image_ && image_->width == width && image_->height == height) return true;
    release(display);
    image_ = XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment_,
                             unsigned(width), unsigned(height));
    if (!image_) return false;
    const size_t bytes = size_t(image_->bytes_per_line) * size_t(height);
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    if (segment_.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(segment_.shmid, IPC_RMID, nullptr);
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    image_->data = segment_.shmaddr;
    segment_.readOnly = True;
    // A server elsewhere cannot reach the segment: it says so with an error, caught here.
    attach_refused = false;
    XErrorHandler previous = XSetErrorHandler(note_attach_error);
    XShmAttach(display, &segment_);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Marked for removal now: it goes when both sides have detached, or the process ends.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    display_ = display;
    if (attach_refused) {
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
        shmdt(segment_.shmaddr);
        segment_ = XShmSegmentInfo{};
        display_ = nullptr;
        return false;
    }
    return true;
}

bool SharedImage::put(Display* display, Drawable drawable, GC gc, Visual* visual, int depth,
                      cairo_surface_t* surface, std::span<const RECT> parts) {
    if (failed_) return false;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || width <= 0 || height <= 0) return false;
    if (!prepare(display, visual, depth, width, height)) {
        failed_ = true;
        return false;
    }
    if (image_->bits_per_pixel != 32 ||
        image_->byte_order != (std::endian::native == std::endian::little ? LSBFirst : MSBFirst))
        return false;
    // The server may still be reading the previous put.
    if (last_put_ != 0 && LastKnownRequestProcessed(display) < last_put_) XSync(display, False);
    for (const RECT& part : parts) {
        const int left = std::max<int>(0, part.left), top = std::max<int>(0, part.top);
        const int right = std::min<int>(width, part.right);
        const int bottom = std::min<int>(height, part.bottom);
        if (left >= right || top >= bottom) continue;
        const size_t row_bytes = size_t(right - left) * 4;
        for (int y = top; y < bottom; ++y)
            std::memcpy(image_->data + size_t(y) * size_t(image_->bytes_per_line) +
                            size_t(left) * 4,
                        data + size_t(y) * size_t(stride) + size_t(left) * 4, row_bytes);
        last_put_ = NextRequest(display);
        XShmPutImage(display, drawable, gc, image_, left, top, left, top, unsigned(right - left),
                     unsigned(bottom - top), False);
    }
    return true;
}

} // namespace kvt::display::x11
