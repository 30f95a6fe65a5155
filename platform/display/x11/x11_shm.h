// Window pixels to the X server through a shared-memory segment: the parts to show are
// copied into the segment and the server reads them from there, instead of the whole image
// crossing the socket. Used when the server offers the extension and the segment attaches.
#pragma once

#include "win/types.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <span>

typedef struct _cairo_surface cairo_surface_t;

namespace kvt::display::x11 {

class SharedImage {
  public:
    SharedImage() = default;
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // Whether the server offers shared images to this client at all.
    static bool offered(Display* display);

    // Puts the surface's pixels inside each part (clipped to the surface) on the drawable;
    // false when shared memory cannot be used for this surface, and nothing was sent.
    bool put(Display* display, Drawable drawable, GC gc, Visual* visual, int depth,
             cairo_surface_t* surface, std::span<const RECT> parts);

    bool attached() const { return image_ != nullptr; }

    // Frees the segment, detaching the server from it unless the connection is gone.
    void release(Display* display, bool server_alive = true);

  private:
    bool prepare(Display* display, Visual* visual, int depth, int width, int height);

    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    Display* display_ = nullptr;
    unsigned long last_put_ = 0; // request serial of the latest put reading the segment
    bool failed_ = false;        // the server refused a segment: plain images from now on
};

// For tests: whether a top-level window's presents go through a shared image.
bool x11_window_uses_shared_image(HWND hwnd);

} // namespace kvt::display::x11
