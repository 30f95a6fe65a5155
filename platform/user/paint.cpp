// Invalidation, WM_PAINT and the painting calls: update regions per window, BeginPaint and
// EndPaint with WM_ERASEBKGND, GetDC/ReleaseDC on the top-level window's surface.
#include "paint.h"

#include "damage.h"
#include "messages.h"
#include "window_internal.h"

#include <algorithm>
#include <cairo.h>
#include <map>

#if KVT_USER_WITH_GDI
#include "gdi/gdi_objects.h"
#include "gdi/surface_dc.h"
#include "gdi/system_colours.h"
#include "win/gdi.h"
#endif

namespace kvt::user {
namespace {

RECT client_area(const Window& w) {
    return {0, 0, w.client_rect.right - w.client_rect.left,
            w.client_rect.bottom - w.client_rect.top};
}

bool has_nonclient_area(const Window& w) {
    return !EqualRect(&w.window_rect, &w.client_rect);
}

bool needs_paint(const Window& w) {
    return !w.update.empty() || w.internal_paint || w.frame_pending;
}

// Sends WM_NCPAINT when the window's frame is owed a drawing; true when it was.
bool paint_frame_if_pending(const WindowPtr& w) {
    {
        std::lock_guard lock(window_lock());
        if (!w->frame_pending) return false;
        w->frame_pending = false;
    }
    send_message(w->handle, WM_NCPAINT, 1, 0);
    return true;
}

// Depth first, parents before children, so a parent paints before what lies on it.
HWND find_paint_target(HWND hwnd, DWORD thread, HWND filter) {
    WindowPtr w = peek_window(hwnd);
    if (!w || !(w->style & WS_VISIBLE) || w->destroyed) return nullptr;
    if (w->thread == thread && needs_paint(*w) && passes_filter(hwnd, WM_PAINT, filter, 0, 0))
        return hwnd;
    for (HWND child : w->children)
        if (HWND found = find_paint_target(child, thread, filter)) return found;
    return nullptr;
}

HWND paint_target(ThreadQueue& queue, HWND filter) {
    std::lock_guard lock(window_lock());
    for (HWND top : top_level_order())
        if (HWND found = find_paint_target(top, queue.thread_id, filter)) return found;
    return nullptr;
}

// Every DC that GetDC, GetWindowDC and BeginPaint handed out, with the window it draws on
// (null for the screen) and the top-level window whose surface it draws on.
struct WindowDc {
    HWND hwnd = nullptr;
    HWND top = nullptr;
};

std::map<HDC, WindowDc>& window_dcs() {
    static auto* dcs = new std::map<HDC, WindowDc>;
    return *dcs;
}

HDC make_dc(const WindowPtr& w, bool client, const kvt::gdi::Region* limit) {
#if KVT_USER_WITH_GDI
    std::lock_guard lock(window_lock());
    HWND top_handle = top_level_of(w->handle);
    WindowPtr top = peek_window(top_handle);
    if (!top || !top->surface) return nullptr;
    kvt::gdi::Region visible = visible_region(*w, client);
    POINT origin = origin_in_top_level(*w, client);
    if (limit) visible = visible.intersected(limit->offsetted(origin.x, origin.y));
    HDC dc = kvt::gdi::create_surface_dc(top->surface, origin, visible);
    if (dc) {
        window_dcs()[dc] = WindowDc{w->handle, top_handle};
        damage_dc_opened(top_handle);
    }
    return dc;
#else
    (void)w;
    (void)client;
    (void)limit;
    return nullptr;
#endif
}

// Sends what was drawn on a top-level window and not shown yet, unless a DC still draws on
// it: that DC's release shows it all at once.
void show_damage(HWND top_handle) {
    std::lock_guard lock(window_lock());
    WindowPtr top = peek_window(top_handle);
    if (!top || !top->surface) {
        take_damage(top_handle, SIZE{});
        return;
    }
    SIZE size{cairo_image_surface_get_width(top->surface),
              cairo_image_surface_get_height(top->surface)};
    std::vector<RECT> parts = take_damage(top_handle, size);
    if (parts.empty() || !top->presenter) return;
    cairo_surface_flush(top->surface);
    top->presenter->present_parts(top->surface, parts);
}

// Frees a DC of the table; what it drew is shown once no other DC draws on its window.
bool release_window_dc(HDC hdc) {
    WindowDc entry;
    {
        std::lock_guard lock(window_lock());
        auto it = window_dcs().find(hdc);
        if (it == window_dcs().end()) return false;
        entry = it->second;
        window_dcs().erase(it);
    }
#if KVT_USER_WITH_GDI
    std::vector<RECT> drawn = kvt::gdi::release_surface_dc(hdc);
#else
    std::vector<RECT> drawn;
#endif
    if (!entry.top) return true;
    bool last;
    {
        std::lock_guard lock(window_lock());
        last = damage_dc_closed(entry.top, drawn);
    }
    if (last) show_damage(entry.top);
    return true;
}

// The GDI fills COLOR_* + 1 brushes in the window system's colours.
[[maybe_unused]] const bool system_colours_hooked = [] {
#if KVT_USER_WITH_GDI
    kvt::gdi::set_system_colour_provider([](int index) -> DWORD { return GetSysColor(index); });
#endif
    return true;
}();

} // namespace

bool take_paint_message(ThreadQueue& queue, HWND filter, UINT first, UINT last, MSG* msg) {
    if (!passes_filter(nullptr, WM_PAINT, nullptr, first, last)) return false;
    HWND target = nullptr;
    // A window owed only its frame gets WM_NCPAINT here and no WM_PAINT; bounded so that a
    // frame asked for again while drawing cannot hold the queue.
    for (int tries = 0; tries < 64; ++tries) {
        target = paint_target(queue, filter);
        if (!target) return false;
        WindowPtr w = peek_window(target);
        if (!w || !paint_frame_if_pending(w)) break;
        std::lock_guard lock(window_lock());
        if (!w->update.empty() || w->internal_paint) break;
        target = nullptr;
    }
    if (!target) return false;
    *msg = MSG{};
    msg->hwnd = target;
    msg->message = WM_PAINT;
    msg->time = DWORD(now_ms());
    msg->pt = queue.message_pos;
    return true;
}

bool paint_pending(ThreadQueue& queue) {
    return paint_target(queue, nullptr) != nullptr;
}

void invalidate_window(const WindowPtr& window, const RECT* rect, bool erase,
                       Descendants descendants) {
    std::lock_guard lock(window_lock());
    if (window->destroyed) return;
    RECT area = client_area(*window);
    RECT part = area;
    if (rect && !IntersectRect(&part, rect, &area)) return;
    if (!rect && IsRectEmpty(&area)) return;
    window->update = window->update.united(kvt::gdi::Region(part));
    if (erase) window->erase_pending = true;
    if (descendants == Descendants::none) return;
    // A clipping parent paints round its children, except the transparent ones it paints
    // under: those draw again over it.
    bool clipped = descendants == Descendants::unless_clipped && (window->style & WS_CLIPCHILDREN);
    for (HWND child : window->children) {
        WindowPtr c = peek_window(child);
        if (!c || !(c->style & WS_VISIBLE)) continue;
        if (clipped && !(c->ex_style & WS_EX_TRANSPARENT)) continue;
        // What the parent paints may cover the child's frame as well as its client area, and
        // the child paints after it: the frame is owed again where the two meet.
        RECT on_frame;
        if (has_nonclient_area(*c) && IntersectRect(&on_frame, &part, &c->window_rect))
            c->frame_pending = true;
        RECT in_child = part;
        OffsetRect(&in_child, -c->client_rect.left, -c->client_rect.top);
        invalidate_window(c, &in_child, erase, descendants);
    }
}

void validate_window(const WindowPtr& window, const RECT* rect) {
    std::lock_guard lock(window_lock());
    if (!rect) {
        window->update = {};
        window->erase_pending = false;
        window->internal_paint = false;
        return;
    }
    window->update = window->update.subtracted(kvt::gdi::Region(*rect));
    if (window->update.empty()) window->erase_pending = false;
}

void collect_drawn(HWND top) {
#if KVT_USER_WITH_GDI
    std::lock_guard lock(window_lock());
    for (const auto& [dc, entry] : window_dcs())
        if (entry.top == top)
            add_damage(top, kvt::gdi::Region::from_rects(kvt::gdi::take_surface_dc_drawn(dc)));
#else
    (void)top;
#endif
}

void paint_now(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return;
    bool pending;
    {
        std::lock_guard lock(window_lock());
        pending = needs_paint(*w) && is_visible(hwnd);
    }
    if (pending && paint_frame_if_pending(w)) {
        std::lock_guard lock(window_lock());
        pending = !w->update.empty() || w->internal_paint;
    }
    if (pending) send_message(hwnd, WM_PAINT, 0, 0);
    for (HWND child : child_list(hwnd)) paint_now(child);
}

bool fill_background(HWND hwnd, const RECT& client_part, HBRUSH brush) {
    if (!brush) return false;
    WindowPtr w = peek_window(hwnd);
    if (!w) return false;
    kvt::gdi::Region update;
    {
        std::lock_guard lock(window_lock());
        update = w->update;
    }
    // Inside BeginPaint the update region is what may be erased; otherwise the whole area.
    HDC dc = make_dc(w, true, update.empty() ? nullptr : &update);
    if (!dc) return false;
    bool filled = FillRect(dc, &client_part, brush) != 0;
    // Inside BeginPaint the paint's own DC is still open: the fill is shown with the paint.
    release_window_dc(dc);
    return filled;
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
    if (!hWnd) {
        for (HWND top : top_level_windows())
            if (WindowPtr w = peek_window(top))
                invalidate_window(w, nullptr, bErase, Descendants::unless_clipped);
        wake_all_queues();
        return TRUE;
    }
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    invalidate_window(w, lpRect, bErase, Descendants::unless_clipped);
    if (auto q = find_queue(w->thread)) q->reactor.wake();
    return TRUE;
}

KVT_API BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
    if (!hWnd) return InvalidateRect(nullptr, nullptr, TRUE); // as Win32 does for a null window
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    validate_window(w, lpRect);
    return TRUE;
}

KVT_API BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN, UINT flags) {
    WindowPtr w = hWnd ? find_window(hWnd) : peek_window(GetTopWindow(nullptr));
    if (!w) return FALSE;
    // Neither flag: the children are reached unless the window clips them.
    const Descendants children = (flags & RDW_NOCHILDREN)    ? Descendants::none
                                 : (flags & RDW_ALLCHILDREN) ? Descendants::all
                                                             : Descendants::unless_clipped;
    if (flags & RDW_INVALIDATE) invalidate_window(w, lprcUpdate, flags & RDW_ERASE, children);
    if ((flags & RDW_FRAME) && (flags & RDW_INVALIDATE)) {
        std::lock_guard lock(window_lock());
        w->frame_pending = true;
    }
    if ((flags & RDW_NOFRAME) && (flags & RDW_VALIDATE)) {
        std::lock_guard lock(window_lock());
        w->frame_pending = false;
    }
    if (flags & RDW_INTERNALPAINT) {
        std::lock_guard lock(window_lock());
        w->internal_paint = true;
    }
    if (flags & RDW_VALIDATE) validate_window(w, lprcUpdate);
    if (flags & RDW_NOINTERNALPAINT) {
        std::lock_guard lock(window_lock());
        w->internal_paint = false;
    }
    if (flags & RDW_UPDATENOW) paint_now(w->handle);
    if (auto q = find_queue(w->thread)) q->reactor.wake();
    return TRUE;
}

KVT_API BOOL WINAPI UpdateWindow(HWND hWnd) {
    if (!find_window(hWnd)) return FALSE;
    paint_now(hWnd);
    return TRUE;
}

KVT_API BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    RECT bounds;
    bool erase;
    {
        std::lock_guard lock(window_lock());
        bounds = w->update.empty() ? RECT{} : w->update.bounds();
        erase = w->erase_pending;
    }
    if (lpRect) *lpRect = bounds;
    if (IsRectEmpty(&bounds)) return FALSE;
    if (bErase && erase) {
        HDC dc = GetDC(hWnd);
        send_message(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        std::lock_guard lock(window_lock());
        w->erase_pending = false;
        if (dc) ReleaseDC(hWnd, dc);
    }
    return TRUE;
}

KVT_API int WINAPI GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase) {
    WindowPtr w = find_window(hWnd);
    if (!w) return ERROR;
#if KVT_USER_WITH_GDI
    auto target = kvt::gdi::find_region(hRgn);
    if (!target) {
        SetLastError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    kvt::gdi::Region update;
    {
        std::lock_guard lock(window_lock());
        update = w->update;
    }
    target->region = update;
    if (bErase) GetUpdateRect(hWnd, nullptr, TRUE);
    return update.empty() ? NULLREGION : update.is_rect() ? SIMPLEREGION : COMPLEXREGION;
#else
    return ERROR;
#endif
}

KVT_API HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
    WindowPtr w = find_window(hWnd);
    if (!w || !lpPaint) return nullptr;
    paint_frame_if_pending(w);
    kvt::gdi::Region update;
    bool erase;
    {
        std::lock_guard lock(window_lock());
        update = w->update;
        erase = w->erase_pending;
        w->update = {};
        w->erase_pending = false;
        w->internal_paint = false;
    }
    *lpPaint = PAINTSTRUCT{};
    HDC dc = make_dc(w, true, &update);
    // Off the surface while the window paints; erased under the paint's DC, it is shown with
    // the paint.
    HideCaret(hWnd);
    lpPaint->hdc = dc;
    lpPaint->rcPaint = update.empty() ? RECT{} : update.bounds();
    lpPaint->fErase = TRUE;
    if (erase) {
        // fErase tells the procedure whether it must still erase the background itself.
        LRESULT erased;
        {
            std::lock_guard lock(window_lock());
            w->update = update; // the background is erased only inside the update region
        }
        erased = send_message(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        {
            std::lock_guard lock(window_lock());
            w->update = {};
        }
        lpPaint->fErase = erased ? FALSE : TRUE;
    } else {
        lpPaint->fErase = FALSE;
    }
    return dc;
}

KVT_API BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
    // The caret comes back while the paint's DC is open, so that both show in one present.
    ShowCaret(hWnd);
    if (lpPaint && lpPaint->hdc) release_window_dc(lpPaint->hdc);
    return TRUE;
}

KVT_API HDC WINAPI GetDC(HWND hWnd) {
    if (!hWnd || hWnd == desktop_handle()) {
#if KVT_USER_WITH_GDI
        HDC dc = kvt::gdi::create_display_dc();
        if (dc) {
            std::lock_guard lock(window_lock());
            window_dcs()[dc] = WindowDc{};
        }
        return dc;
#else
        return nullptr;
#endif
    }
    WindowPtr w = find_window(hWnd);
    return w ? make_dc(w, true, nullptr) : nullptr;
}

KVT_API HDC WINAPI GetWindowDC(HWND hWnd) {
    WindowPtr w = find_window(hWnd);
    return w ? make_dc(w, false, nullptr) : nullptr;
}

KVT_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
    // What was drawn through a window DC shows now, as it would on a screen; with other DCs
    // still drawing on the window, together with theirs when the last is released.
    return release_window_dc(hDC) ? 1 : 0;
}

} // extern "C"
