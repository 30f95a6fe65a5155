// ScrollWindow, ScrollWindowEx and ScrollDC: pixels moved on the top-level surface, what the
// move uncovered reported and (when asked) added to the update region, children and the
// caret carried along.
#include "damage.h"
#include "paint.h"
#include "window_internal.h"

#include "gdi/gdi_objects.h"
#include "gdi/surface_dc.h"
#include "win/gdi.h"

#include <cairo.h>

using kvt::gdi::Region;
using namespace kvt::user;

namespace {

RECT client_area_of(const Window& w) {
    return {0, 0, w.client_rect.right - w.client_rect.left,
            w.client_rect.bottom - w.client_rect.top};
}

int region_kind(const Region& r) {
    return r.empty() ? NULLREGION : r.is_rect() ? SIMPLEREGION : COMPLEXREGION;
}

// Hands a region back through an HRGN the caller made.
bool store_region(HRGN target, const Region& value) {
    if (!target) return true;
    auto object = kvt::gdi::find_region(target);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    object->region = value;
    return true;
}

struct ScrollResult {
    Region uncovered; // client coordinates
    bool ok = false;
};

ScrollResult scroll_client(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    ScrollResult result;
    WindowPtr w = find_window(hwnd);
    if (!w) return result;
    {
        std::lock_guard lock(window_lock());
        RECT client = client_area_of(*w);
        // Pixels come from anywhere in the scrolled part; only those landing inside the clip
        // rectangle as well change anything.
        Region scrolled(client);
        if (scroll) scrolled = scrolled.intersected(*scroll);
        Region area = clip ? scrolled.intersected(*clip) : scrolled;
        POINT o = origin_in_top_level(*w, true);
        Region visible = visible_region(*w, true).offsetted(-o.x, -o.y);
        // A pixel is moved when both where it lands and where it comes from can be seen.
        Region sources = scrolled.intersected(visible);
        Region moved = sources.offsetted(dx, dy).intersected(area).intersected(visible);
        result.uncovered = area.subtracted(moved);
        HWND top_handle = top_level_of(hwnd);
        WindowPtr top = peek_window(top_handle);
        if (top && top->surface && (dx || dy) && !moved.empty()) {
            const Region on_surface = moved.offsetted(o.x, o.y);
            kvt::gdi::move_surface_pixels(top->surface, on_surface, dx, dy);
            // The display moves what it already shows; what was drawn and not yet shown
            // moves with the pixels, to be shown with them.
            collect_drawn(top_handle);
            move_damage(top_handle, on_surface, dx, dy);
            if (top->presenter) {
                cairo_surface_flush(top->surface);
                top->presenter->scroll(top->surface, on_surface.rects(), dx, dy);
            }
        }
        // What still waited to be painted inside the area moved with its pixels.
        Region waiting = w->update.intersected(area);
        if (!waiting.empty())
            w->update =
                w->update.subtracted(waiting).united(waiting.offsetted(dx, dy).intersected(area));
        result.ok = true;
    }
    return result;
}

// Children lying in the scrolled part move with it, and are drawn again where they land.
void scroll_children(HWND hwnd, int dx, int dy, const RECT* scroll) {
    for (HWND child : child_list(hwnd)) {
        RECT r;
        {
            std::lock_guard lock(window_lock());
            WindowPtr c = peek_window(child);
            if (!c) continue;
            r = c->window_rect;
        }
        RECT overlap;
        if (scroll && !IntersectRect(&overlap, &r, scroll)) continue;
        SetWindowPos(child, nullptr, int(r.left + dx), int(r.top + dy), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

// The caret leaves the surface while its pixels move, and goes with them when it lies in
// the scrolled part.
struct CaretAside {
    CaretAside(HWND hwnd, int dx, int dy, const RECT& area) : hwnd_(hwnd) {
        hidden_ = HideCaret(hwnd) != FALSE;
        if (!hidden_) return;
        POINT p;
        if (GetCaretPos(&p) && PtInRect(&area, p)) SetCaretPos(int(p.x + dx), int(p.y + dy));
    }
    ~CaretAside() {
        if (hidden_) ShowCaret(hwnd_);
    }
    CaretAside(const CaretAside&) = delete;
    CaretAside& operator=(const CaretAside&) = delete;

  private:
    HWND hwnd_;
    bool hidden_ = false;
};

} // namespace

extern "C" {

KVT_API int WINAPI ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll,
                                  const RECT* prcClip, HRGN hrgnUpdate, LPRECT prcUpdate,
                                  UINT flags) {
    WindowPtr w = find_window(hWnd);
    if (!w) return ERROR;
    RECT caret_area;
    {
        std::lock_guard lock(window_lock());
        caret_area = client_area_of(*w);
    }
    if (prcScroll) IntersectRect(&caret_area, &caret_area, prcScroll);
    ScrollResult result;
    {
        CaretAside caret(hWnd, dx, dy, caret_area);
        result = scroll_client(hWnd, dx, dy, prcScroll, prcClip);
        if (!result.ok) return ERROR;
        if (flags & SW_SCROLLCHILDREN) scroll_children(hWnd, dx, dy, prcScroll);
    }
    if (!store_region(hrgnUpdate, result.uncovered)) return ERROR;
    if (prcUpdate) *prcUpdate = result.uncovered.empty() ? RECT{} : result.uncovered.bounds();
    if ((flags & SW_INVALIDATE) && !result.uncovered.empty()) {
        UINT how = RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                   ((flags & SW_SCROLLCHILDREN) ? RDW_ALLCHILDREN : 0);
        for (const RECT& r : result.uncovered.rects()) RedrawWindow(hWnd, &r, nullptr, how);
    }
    return region_kind(result.uncovered);
}

KVT_API BOOL WINAPI ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect,
                                 const RECT* lpClipRect) {
    // Without a scroll rectangle the children move too; the uncovered part is erased.
    UINT flags = SW_INVALIDATE | SW_ERASE | (lpRect ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hWnd, XAmount, YAmount, lpRect, lpClipRect, nullptr, nullptr, flags) !=
           ERROR;
}

KVT_API BOOL WINAPI ScrollDC(HDC hDC, int dx, int dy, const RECT* lprcScroll, const RECT* lprcClip,
                             HRGN hrgnUpdate, LPRECT lprcUpdate) {
    RECT box;
    if (GetClipBox(hDC, &box) == ERROR) return FALSE;
    Region scrolled(box);
    if (lprcScroll) scrolled = scrolled.intersected(*lprcScroll);
    Region area = lprcClip ? scrolled.intersected(*lprcClip) : scrolled;
    Region moved = scrolled.offsetted(dx, dy).intersected(area);
    Region uncovered = area.subtracted(moved);
    if (!moved.empty() && (dx || dy)) {
        RECT b = moved.bounds();
        int saved = SaveDC(hDC);
        IntersectClipRect(hDC, int(b.left), int(b.top), int(b.right), int(b.bottom));
        BitBlt(hDC, int(b.left), int(b.top), int(b.right - b.left), int(b.bottom - b.top), hDC,
               int(b.left - dx), int(b.top - dy), SRCCOPY);
        RestoreDC(hDC, saved);
    }
    if (!store_region(hrgnUpdate, uncovered)) return FALSE;
    if (lprcUpdate) *lprcUpdate = uncovered.empty() ? RECT{} : uncovered.bounds();
    return TRUE;
}

} // extern "C"
