// A window's pixels to PNG: its part of the top-level surface is copied under the window
// lock, then written outside it so that a slow disk never holds up the window system.
#include "window_png.h"

#include "window_internal.h"

#include <cairo.h>

namespace kvt::user {

bool write_window_png(HWND hwnd, const std::string& linux_path) {
    cairo_surface_t* copy = nullptr;
    {
        std::lock_guard lock(window_lock());
        WindowPtr w = find_window(hwnd);
        if (!w) return false;
        WindowPtr top = peek_window(top_level_of(hwnd));
        if (!top || !top->surface) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        POINT origin = origin_in_top_level(*w, false);
        int cx = std::max<LONG>(1, w->window_rect.right - w->window_rect.left);
        int cy = std::max<LONG>(1, w->window_rect.bottom - w->window_rect.top);
        copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
        cairo_t* cr = cairo_create(copy);
        cairo_surface_flush(top->surface);
        cairo_set_source_surface(cr, top->surface, -origin.x, -origin.y);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_status_t status = cairo_surface_status(copy);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png(copy, linux_path.c_str());
    cairo_surface_destroy(copy);
    if (status != CAIRO_STATUS_SUCCESS) {
        SetLastError(status == CAIRO_STATUS_NO_MEMORY ? ERROR_NOT_ENOUGH_MEMORY
                                                      : ERROR_CANNOT_MAKE);
        return false;
    }
    return true;
}

} // namespace kvt::user
