// Where windows are: the non-client geometry, SetWindowPos and ShowWindow with their message
// sequences, z-order, the rectangles and coordinate mapping, and the visible region.
#include "messages.h"
#include "paint.h"
#include "root.h"
#include "remote_windows.h"
#include "position_repaint.h"
#include "window_internal.h"

#include <algorithm>
#include <cairo.h>
#include <optional>
#include <string>

namespace kvt::user {
namespace {

LONG width(const RECT& r) {
    return r.right - r.left;
}
LONG height(const RECT& r) {
    return r.bottom - r.top;
}

bool rect_in(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool owned_by(HWND window, HWND owner) {
    for (WindowPtr w = peek_window(window); w && w->owner; w = peek_window(w->owner))
        if (w->owner == owner) return true;
    return false;
}

// Owned windows stay above their owner, as on Win32: the windows it owns, and theirs, move up to
// just above it, in the order they had among themselves.
void keep_owned_above(std::vector<HWND>& order, HWND owner) {
    std::vector<HWND> owned;
    for (HWND h : order)
        if (h != owner && owned_by(h, owner)) owned.push_back(h);
    if (owned.empty()) return;
    std::erase_if(order, [&](HWND h) { return std::ranges::find(owned, h) != owned.end(); });
    order.insert(std::ranges::find(order, owner), owned.begin(), owned.end());
}

void place_in_z_order(Window& w, HWND after) {
    std::lock_guard lock(window_lock());
    WindowPtr parent = peek_window(w.parent);
    std::vector<HWND>& siblings = parent ? parent->children : top_level_order();
    std::erase(siblings, w.handle);
    auto first_not_topmost = [&] {
        return std::find_if(siblings.begin(), siblings.end(), [](HWND h) {
            WindowPtr s = peek_window(h);
            return !s || !(s->ex_style & WS_EX_TOPMOST);
        });
    };
    if (after == HWND_TOPMOST) {
        w.ex_style |= WS_EX_TOPMOST;
        siblings.insert(siblings.begin(), w.handle);
    } else if (after == HWND_NOTOPMOST) {
        w.ex_style &= ~WS_EX_TOPMOST;
        siblings.insert(first_not_topmost(), w.handle);
    } else if (after == HWND_TOP) {
        siblings.insert((w.ex_style & WS_EX_TOPMOST) || parent ? siblings.begin()
                                                               : first_not_topmost(),
                        w.handle);
    } else if (after == HWND_BOTTOM) {
        siblings.push_back(w.handle);
    } else {
        auto it = std::find(siblings.begin(), siblings.end(), after);
        siblings.insert(it == siblings.end() ? siblings.begin() : it + 1, w.handle);
    }
    if (!parent) keep_owned_above(siblings, w.handle);
}

// The display stacks the top-level windows as their z-order says: one raised to the top or
// sent to the bottom moves alone; one put between others restacks them all, bottom up.
void show_stacking(HWND hwnd) {
    std::vector<Presenter*> bottom_up;
    Presenter* own = nullptr;
    bool first = false, last = false;
    {
        std::lock_guard lock(window_lock());
        const std::vector<HWND>& order = top_level_order();
        auto at = std::find(order.begin(), order.end(), hwnd);
        if (at == order.end()) return;
        first = at == order.begin();
        last = at + 1 == order.end();
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (WindowPtr t = peek_window(*it); t && t->presenter) {
                bottom_up.push_back(t->presenter.get());
                if (*it == hwnd) own = t->presenter.get();
            }
    }
    if (!own) return;
    if (first) {
        own->raise();
    } else if (last) {
        own->lower();
    } else {
        for (Presenter* p : bottom_up) p->raise();
    }
}

} // namespace

RECT nonclient_insets(DWORD style, DWORD ex_style) {
    RECT in{};
    auto add = [&in](LONG n) {
        in.left += n;
        in.top += n;
        in.right += n;
        in.bottom += n;
    };
    if (style & WS_THICKFRAME)
        add(GetSystemMetrics(SM_CXFRAME));
    else if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME))
        add(GetSystemMetrics(SM_CXDLGFRAME));
    else if (style & WS_BORDER)
        add(GetSystemMetrics(SM_CXBORDER));
    if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION) - 1;
    if (ex_style & WS_EX_CLIENTEDGE) add(GetSystemMetrics(SM_CXEDGE));
    if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return in;
}

RECT screen_rect() {
    RECT screen, work;
    if (display_screen(&screen, &work)) return screen;
    auto number = [](const char* key, int fallback) {
        std::string v = kvt::platform_setting("Display", key);
        int n = v.empty() ? fallback : std::atoi(v.c_str());
        return n > 0 && n < 65536 ? n : fallback;
    };
    return {0, 0, number("Width", 1024), number("Height", 768)};
}

RECT work_area() {
    RECT screen, work;
    if (display_screen(&screen, &work)) return work;
    return screen_rect();
}

RECT keep_in_work_area(const RECT& window) {
    RECT area = work_area();
    LONG width = std::min(window.right - window.left, area.right - area.left);
    LONG height = std::min(window.bottom - window.top, area.bottom - area.top);
    LONG left = std::clamp(window.left, area.left, area.right - width);
    LONG top = std::clamp(window.top, area.top, area.bottom - height);
    return {left, top, left + width, top + height};
}

HWND desktop_handle() {
    return reinterpret_cast<HWND>(uintptr_t(0x10000));
}

bool is_visible(HWND hwnd) {
    std::lock_guard lock(window_lock());
    WindowPtr w = peek_window(hwnd);
    if (!w) return false;
    for (; w; w = peek_window(w->parent))
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

POINT origin_in_top_level(const Window& window, bool client) {
    std::lock_guard lock(window_lock());
    POINT p = client ? POINT{window.client_rect.left, window.client_rect.top}
                     : POINT{window.window_rect.left, window.window_rect.top};
    const Window* w = &window;
    WindowPtr up = peek_window(w->parent);
    for (; up; up = peek_window(up->parent)) {
        p.x += up->client_rect.left;
        p.y += up->client_rect.top;
        w = up.get();
    }
    // Now relative to the top-level window's parent (the screen): make it window-relative.
    p.x -= w->window_rect.left;
    p.y -= w->window_rect.top;
    return p;
}

kvt::gdi::Region visible_region(const Window& window, bool client) {
    std::lock_guard lock(window_lock());
    POINT origin = origin_in_top_level(window, client);
    const RECT& own = client ? window.client_rect : window.window_rect;
    kvt::gdi::Region region(origin.x, origin.y, origin.x + width(own), origin.y + height(own));
    auto area_of = [](const Window& w) {
        POINT o = origin_in_top_level(w, false);
        return kvt::gdi::Region(o.x, o.y, o.x + width(w.window_rect), o.y + height(w.window_rect));
    };
    // A transparent window (WS_EX_TRANSPARENT) shows what lies under it, so it takes nothing
    // from its parent's or its siblings' visible regions.
    auto opaque = [](const WindowPtr& c) {
        return c && (c->style & WS_VISIBLE) && !(c->ex_style & WS_EX_TRANSPARENT);
    };
    if (client && (window.style & WS_CLIPCHILDREN))
        for (HWND child : window.children)
            if (WindowPtr c = peek_window(child); opaque(c))
                region = region.subtracted(area_of(*c));
    const Window* w = &window;
    for (WindowPtr parent = peek_window(w->parent); parent; parent = peek_window(parent->parent)) {
        POINT po = origin_in_top_level(*parent, true);
        region = region.intersected(RECT{po.x, po.y, po.x + width(parent->client_rect),
                                         po.y + height(parent->client_rect)});
        if (w->style & WS_CLIPSIBLINGS) {
            for (HWND sibling : parent->children) {
                if (sibling == w->handle) break; // only those above it
                if (WindowPtr s = peek_window(sibling); opaque(s))
                    region = region.subtracted(area_of(*s));
            }
        }
        w = parent.get();
    }
    return region;
}

void fit_surface(Window& w) {
    if (w.parent) return;
    int cx = std::max<LONG>(1, width(w.window_rect));
    int cy = std::max<LONG>(1, height(w.window_rect));
    if (w.surface && cairo_image_surface_get_width(w.surface) == cx &&
        cairo_image_surface_get_height(w.surface) == cy)
        return;
    cairo_surface_t* fresh = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cx, cy);
    if (cairo_surface_status(fresh) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(fresh);
        return; // keep the old surface rather than none
    }
    if (w.surface) {
        // What stays inside the window keeps its pixels; only what it gains is drawn anew.
        cairo_t* copy = cairo_create(fresh);
        cairo_set_operator(copy, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(copy, w.surface, 0, 0);
        cairo_paint(copy);
        cairo_destroy(copy);
        cairo_surface_destroy(w.surface);
    }
    w.surface = fresh;
}

namespace {

// SetWindowPos's new state: the WINDOWPOS as the window's procedure left it, the rectangles
// before and after (the client area as WM_NCCALCSIZE placed it).
struct NewPosition {
    WINDOWPOS pos{};
    RECT old_window{}, old_client{};
    RECT new_window{}, new_client{};
    bool was_visible = false;
};

// Computes the new state, asking the window's procedure as Win32 does; nothing when the
// window went meanwhile.
std::optional<NewPosition> compute_position(const WindowPtr& w, HWND insert_after, int x, int y,
                                            int cx, int cy, UINT flags) {
    HWND hwnd = w->handle;
    NewPosition p;
    p.pos = {hwnd, insert_after, x, y, cx, cy, flags};
    {
        std::lock_guard lock(window_lock());
        p.old_window = w->window_rect;
        p.old_client = w->client_rect;
        p.was_visible = w->style & WS_VISIBLE;
        if (flags & SWP_NOMOVE) {
            p.pos.x = p.old_window.left;
            p.pos.y = p.old_window.top;
        }
        if (flags & SWP_NOSIZE) {
            p.pos.cx = width(p.old_window);
            p.pos.cy = height(p.old_window);
        }
    }
    if ((flags & SWP_SHOWWINDOW) && p.was_visible) p.pos.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !p.was_visible) p.pos.flags &= ~SWP_HIDEWINDOW;
    if (!(flags & SWP_NOSENDCHANGING))
        send_message(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&p.pos));
    if (!peek_window(hwnd)) return std::nullopt;
    p.pos.cx = std::max(p.pos.cx, 0);
    p.pos.cy = std::max(p.pos.cy, 0);

    p.new_window = {p.pos.x, p.pos.y, p.pos.x + p.pos.cx, p.pos.y + p.pos.cy};
    bool sized =
        width(p.new_window) != width(p.old_window) || height(p.new_window) != height(p.old_window);
    bool moved = p.new_window.left != p.old_window.left || p.new_window.top != p.old_window.top;
    p.new_client = p.old_client;
    if (sized || moved || (p.pos.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = p.new_window;
        params.rgrc[1] = p.old_window;
        params.rgrc[2] = p.old_client;
        params.lppos = &p.pos;
        send_message(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        p.new_client = params.rgrc[0];
    }
    return p;
}

// Carries the new state out: the window's rectangles, visibility and surface, its place in
// the z-order, and for a top-level window what the display shows.
void apply_position(const WindowPtr& w, const NewPosition& p) {
    HWND hwnd = w->handle;
    {
        std::lock_guard lock(window_lock());
        w->window_rect = p.new_window;
        w->client_rect = p.new_client;
        if (p.pos.flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
        if (p.pos.flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
        fit_surface(*w);
    }
    if (!(p.pos.flags & SWP_NOZORDER)) place_in_z_order(*w, p.pos.hwndInsertAfter);
    bool is_top, minimized;
    {
        std::lock_guard lock(window_lock());
        is_top = is_top_level(*w);
        minimized = w->style & WS_MINIMIZE;
    }
    if (!is_top || !w->presenter) return;
    const bool showing = p.pos.flags & SWP_SHOWWINDOW;
    const PresentedWindow presented =
        presented_window(hwnd, w->presenter->wants_track_sizes(p.new_window, showing, minimized));
    w->presenter->move(p.new_window, presented);
    if (showing) w->presenter->show(presented);
    if (p.pos.flags & SWP_HIDEWINDOW) w->presenter->hide();
    if (!(p.pos.flags & SWP_NOZORDER)) show_stacking(hwnd);
}

// Marks what the change left to draw, as repaint_after decides.
void invalidate_after(const WindowPtr& w, const NewPosition& p) {
    PositionChange change;
    change.old_window = p.old_window;
    change.old_client = p.old_client;
    change.new_window = p.new_window;
    change.new_client = p.new_client;
    change.flags = p.pos.flags;
    change.was_visible = p.was_visible;
    HWND parent_handle;
    {
        std::lock_guard lock(window_lock());
        change.visible_now = w->style & WS_VISIBLE;
        change.top_level = is_top_level(*w);
        change.class_style = w->window_class ? w->window_class->style : 0;
        parent_handle = w->parent;
    }
    const RepaintPlan plan = repaint_after(change);
    using Whole = RepaintPlan::Whole;
    if (plan.whole == Whole::with_descendants)
        invalidate_window(w, nullptr, true, Descendants::all);
    else if (plan.whole == Whole::unless_clipped)
        invalidate_window(w, nullptr, true, Descendants::unless_clipped);
    for (const RECT& part : plan.gained) invalidate_window(w, &part, true, Descendants::all);
    if (plan.parent_where_it_was)
        if (WindowPtr parent = peek_window(parent_handle))
            invalidate_window(parent, &p.old_window, true, Descendants::all);
    if (plan.frame_after_parent) {
        std::lock_guard lock(window_lock());
        w->frame_pending = true;
    }
}

// Activation follows the change: a hidden active window passes it to the next, a shown one
// takes it.
void activate_after(const WindowPtr& w, const NewPosition& p) {
    HWND hwnd = w->handle;
    bool is_top;
    {
        std::lock_guard lock(window_lock());
        is_top = is_top_level(*w);
    }
    if (!is_top || (p.pos.flags & SWP_NOACTIVATE)) return;
    if ((p.pos.flags & SWP_HIDEWINDOW) && current_queue().active == hwnd)
        activate_window(next_to_activate(hwnd), WA_ACTIVE);
    if (p.pos.flags & SWP_SHOWWINDOW) activate_window(hwnd, WA_ACTIVE);
}

// WM_WINDOWPOSCHANGED with where the window is now, and whether its client area moved or
// changed size.
void report_position(HWND hwnd, NewPosition& p) {
    WINDOWPOS& pos = p.pos;
    pos.x = p.new_window.left;
    pos.y = p.new_window.top;
    pos.cx = width(p.new_window);
    pos.cy = height(p.new_window);
    if (width(p.new_client) == width(p.old_client) && height(p.new_client) == height(p.old_client))
        pos.flags |= swp_no_client_size;
    if (p.new_client.left == p.old_client.left && p.new_client.top == p.old_client.top)
        pos.flags |= swp_no_client_move;
    send_message(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

} // namespace

bool set_window_pos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return remote_set_window_pos(hwnd, insert_after, x, y, cx, cy, flags);
    std::optional<NewPosition> p = compute_position(w, insert_after, x, y, cx, cy, flags);
    if (!p) return false;
    apply_position(w, *p);
    invalidate_after(w, *p);
    activate_after(w, *p);
    report_position(hwnd, *p);
    return true;
}

} // namespace kvt::user

using namespace kvt::user;

namespace {

// The rectangle a maximized window takes: the screen for a top-level window (its frame just
// outside it), its parent's client area for a child.
RECT screen_maximized_rect(const WindowPtr& w) {
    std::lock_guard lock(window_lock());
    if (WindowPtr parent = peek_window(w->parent)) {
        RECT area{0, 0, parent->client_rect.right - parent->client_rect.left,
                  parent->client_rect.bottom - parent->client_rect.top};
        // A maximized document's caption and frame lie outside its client's area, so the
        // document's own client area fills it: the frame's caption and menu bar stand for them.
        if (w->ex_style & WS_EX_MDICHILD) {
            RECT in = nonclient_insets(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->ex_style);
            area = {-in.left, -in.top, area.right + in.right, area.bottom + in.bottom};
        }
        return area;
    }
    RECT area = work_area();
    RECT in = nonclient_insets(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->ex_style);
    LONG frame = in.left;
    return {area.left - frame, area.top - frame, area.right + frame, area.bottom + frame};
}

// As Win32 maximizes: a top-level window of this thread is asked by WM_GETMINMAXINFO, whose
// maximized size and position start as the screen's and may be changed by it.
RECT maximized_rect(const WindowPtr& w) {
    RECT r = screen_maximized_rect(w);
    bool ask;
    {
        std::lock_guard lock(window_lock());
        ask = !peek_window(w->parent) && w->thread == current_thread_id();
    }
    if (!ask) return r;
    MINMAXINFO info{};
    info.ptMaxSize = {r.right - r.left, r.bottom - r.top};
    info.ptMaxPosition = {r.left, r.top};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    send_message(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return {info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
            info.ptMaxPosition.y + info.ptMaxSize.y};
}

// Where a minimised window rests. A top-level one stays on the screen when the display shows
// it there (no window manager takes it to an icon of its own): a small caption in a row along
// the bottom of the work area, left to right, in the first place no other minimised window of
// the program holds, as a desktop without a taskbar lines up its icons; so does an owned one
// under a window manager, which would iconify its owner with it. Otherwise it is parked
// off the screen, as Win32 parks a window a taskbar shows.
RECT minimized_rect(HWND hwnd, bool top) {
    const int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
    bool owned = false;
    if (WindowPtr w = peek_window(hwnd)) {
        std::lock_guard lock(window_lock());
        owned = w->owner != nullptr;
    }
    if (!top || !display_shows_minimized_windows(owned))
        return {-32000, -32000, -32000 + cx, -32000 + cy};
    std::vector<RECT> taken;
    for (HWND other : top_level_windows()) {
        if (other == hwnd) continue;
        WindowPtr o = peek_window(other);
        std::lock_guard lock(window_lock());
        if (o && (o->style & WS_MINIMIZE) && (o->style & WS_VISIBLE))
            taken.push_back(o->window_rect);
    }
    const RECT area = work_area();
    RECT slot{area.left, area.bottom - cy, area.left + cx, area.bottom};
    for (int i = 0; i < int(taken.size()); ++i) {
        bool free = std::none_of(taken.begin(), taken.end(), [&](const RECT& r) {
            return r.left == slot.left && r.top == slot.top;
        });
        if (free) break;
        OffsetRect(&slot, cx, 0);
        if (slot.right > area.right) OffsetRect(&slot, area.left - slot.left, -cy);
    }
    return slot;
}

} // namespace

namespace kvt::user {

void fit_maximized_windows() {
    for (HWND top : top_level_windows()) {
        WindowPtr w = peek_window(top);
        if (!w) continue;
        bool fits;
        RECT target;
        {
            std::lock_guard lock(window_lock());
            fits = w->thread == current_thread_id() && (w->style & WS_MAXIMIZE) && !w->destroying;
        }
        if (!fits) continue;
        target = maximized_rect(w);
        SetWindowPos(top, nullptr, target.left, target.top, target.right - target.left,
                     target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

} // namespace kvt::user

namespace {

// The shown, enabled windows under a screen point, topmost first: the top-level windows when
// `parent` is null, else the parent's children.
std::vector<HWND> windows_under(HWND parent, POINT screen) {
    std::lock_guard lock(window_lock());
    std::vector<HWND> under;
    if (!parent) {
        for (HWND top : top_level_windows()) {
            WindowPtr w = peek_window(top);
            if (w && (w->style & WS_VISIBLE) && rect_in(w->window_rect, screen))
                under.push_back(top);
        }
        return under;
    }
    WindowPtr w = peek_window(parent);
    if (!w) return under;
    const POINT o = client_origin_on_screen(*w);
    const POINT local{screen.x - o.x, screen.y - o.y};
    // Children are clipped to their parent's client area: a point on the frame, a scroll bar or
    // the menu bar belongs to the parent, however far a child reaches.
    if (local.x < 0 || local.y < 0 || local.x >= width(w->client_rect) ||
        local.y >= height(w->client_rect))
        return under;
    for (HWND child : w->children) {
        WindowPtr c = peek_window(child);
        if (c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
            rect_in(c->window_rect, local))
            under.push_back(child);
    }
    return under;
}

// A child of the calling thread that answers its hit test with HTTRANSPARENT (a group box, a
// plain static) lets a click reach the sibling below it, as a list inside a group box needs.
// The answer is asked without the window lock: the procedure may take it.
bool lets_clicks_through(HWND child, POINT screen) {
    WindowPtr c = peek_window(child);
    if (!c) return false;
    {
        std::lock_guard lock(window_lock());
        if (c->thread != current_thread_id()) return false;
    }
    return send_message(child, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT;
}

} // namespace

namespace kvt::user {

// The deepest shown, enabled window under the point inside `top`; a child that lets clicks
// through gives way to the sibling below it.
HWND window_from_point_in(HWND top, POINT screen) {
    if (!peek_window(top)) return nullptr;
    HWND found = top;
    for (std::vector<HWND> level = windows_under(top, screen);;) {
        HWND next = nullptr;
        for (HWND candidate : level)
            if (!lets_clicks_through(candidate, screen)) {
                next = candidate;
                break;
            }
        if (!next) return found;
        found = next;
        level = windows_under(found, screen);
    }
}

} // namespace kvt::user

extern "C" {

KVT_API BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                                 UINT uFlags) {
    return set_window_pos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags) ? TRUE : FALSE;
}

KVT_API BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

KVT_API BOOL WINAPI BringWindowToTop(HWND hWnd) {
    return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

KVT_API BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    WindowPtr w = peek_window(hWnd);
    if (!w) return remote_show_window(hWnd, nCmdShow);
    if (nCmdShow < SW_HIDE || nCmdShow > SW_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD style;
    RECT current;
    bool top;
    {
        std::lock_guard lock(window_lock());
        style = w->style;
        current = w->window_rect;
        top = is_top_level(*w);
    }
    bool was_visible = style & WS_VISIBLE;
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    RECT target = current;
    DWORD new_style = style;
    bool show = true;
    bool activate = top;
    bool placed_minimized = false;
    switch (nCmdShow) {
    case SW_HIDE:
        show = false;
        activate = false;
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
    case SW_MINIMIZE:
        activate = false;
        [[fallthrough]];
    case SW_SHOWMINIMIZED:
        if (!(style & WS_MINIMIZE)) {
            if (!(style & WS_MAXIMIZE)) w->restore_rect = current;
            w->restore_to_maximized = top && (style & WS_MAXIMIZE);
            new_style = (style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            target = minimized_rect(hWnd, top);
        } else if (!was_visible) {
            // Made minimised (WS_MINIMIZE at its creation) and shown only now: it goes to
            // where minimised windows rest, its creation's place kept for the restore.
            target = minimized_rect(hWnd, top);
            placed_minimized = true;
        }
        break;
    case SW_SHOWMAXIMIZED:
        if (!(style & WS_MAXIMIZE)) {
            if (!(style & WS_MINIMIZE)) w->restore_rect = current;
            new_style = (style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            target = maximized_rect(w);
        }
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        activate = false;
        break;
    case SW_RESTORE:
        if ((style & WS_MINIMIZE) && w->restore_to_maximized) {
            // Back from its icon as it was before, maximised; its normal place is kept.
            new_style = (style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            target = maximized_rect(w);
            break;
        }
        [[fallthrough]];
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            new_style = style & ~(WS_MINIMIZE | WS_MAXIMIZE);
            // Where the window was may be off the screen now (a smaller screen, a panel):
            // it comes back where its caption can be reached.
            target = top ? keep_in_work_area(w->restore_rect) : w->restore_rect;
        }
        break;
    case SW_SHOW:
        break;
    }
    if (nCmdShow == SW_SHOWNOACTIVATE && (style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        new_style = style & ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = w->restore_rect;
    }
    bool geometry_changes = new_style != style || placed_minimized;
    if (show == was_visible && !geometry_changes) {
        if (show && activate && current_queue().active != hWnd) activate_window(hWnd, WA_ACTIVE);
        return was_visible;
    }
    if (show != was_visible) send_message(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!peek_window(hWnd)) return was_visible;
    {
        std::lock_guard lock(window_lock());
        w->style =
            (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | (new_style & (WS_MINIMIZE | WS_MAXIMIZE));
    }
    if (geometry_changes) flags &= ~(SWP_NOSIZE | SWP_NOMOVE);
    if (show != was_visible) flags |= show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    if (!activate)
        flags |= SWP_NOACTIVATE;
    else if (top)
        flags &= ~SWP_NOZORDER;
    set_window_pos(hWnd, HWND_TOP, target.left, target.top, target.right - target.left,
                   target.bottom - target.top, flags);
    if (!peek_window(hWnd)) return was_visible;
    if (show && activate && top && current_queue().active != hWnd) activate_window(hWnd, WA_ACTIVE);
    // An active window that was minimised held no focus; back from its icon, it takes it.
    if (show && top && (style & WS_MINIMIZE) && !(new_style & WS_MINIMIZE) &&
        current_queue().active == hWnd && !current_queue().focus)
        SetFocus(hWnd);
    if (w->need_size && show) {
        w->need_size = false;
        RECT c;
        DWORD s;
        {
            std::lock_guard lock(window_lock());
            c = w->client_rect;
            s = w->style;
        }
        WPARAM kind = (s & WS_MINIMIZE)   ? SIZE_MINIMIZED
                      : (s & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                          : SIZE_RESTORED;
        send_message(hWnd, WM_SIZE, kind, MAKELPARAM(c.right - c.left, c.bottom - c.top));
        send_message(hWnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    }
    return was_visible;
}

KVT_API BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWnd == desktop_handle()) {
        *lpRect = screen_rect();
        return TRUE;
    }
    WindowPtr w = peek_window(hWnd);
    if (!w) return remote_window_rect(hWnd, lpRect, false);
    std::lock_guard lock(window_lock());
    POINT o = window_origin_on_screen(*w);
    *lpRect = {o.x, o.y, o.x + width(w->window_rect), o.y + height(w->window_rect)};
    return TRUE;
}

KVT_API BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWnd == desktop_handle()) {
        *lpRect = screen_rect();
        return TRUE;
    }
    WindowPtr w = peek_window(hWnd);
    if (!w) return remote_window_rect(hWnd, lpRect, true);
    std::lock_guard lock(window_lock());
    *lpRect = {0, 0, width(w->client_rect), height(w->client_rect)};
    return TRUE;
}

KVT_API BOOL WINAPI AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
    if (!lpRect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Scroll bars are not part of the adjustment, as in Win32.
    RECT in = nonclient_insets(dwStyle & ~(WS_VSCROLL | WS_HSCROLL), dwExStyle);
    lpRect->left -= in.left;
    lpRect->top -= in.top + (bMenu ? GetSystemMetrics(SM_CYMENU) : 0);
    lpRect->right += in.right;
    lpRect->bottom += in.bottom;
    return TRUE;
}

KVT_API BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
    WindowPtr w = find_window(hWnd);
    if (!w || !lpPoint) return FALSE;
    POINT o = client_origin_on_screen(*w);
    lpPoint->x += o.x;
    lpPoint->y += o.y;
    return TRUE;
}

KVT_API BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
    WindowPtr w = find_window(hWnd);
    if (!w || !lpPoint) return FALSE;
    POINT o = client_origin_on_screen(*w);
    lpPoint->x -= o.x;
    lpPoint->y -= o.y;
    return TRUE;
}

KVT_API int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints) {
    POINT from{}, to{};
    if (hWndFrom && hWndFrom != desktop_handle()) {
        WindowPtr w = find_window(hWndFrom);
        if (!w) return 0;
        from = client_origin_on_screen(*w);
    }
    if (hWndTo && hWndTo != desktop_handle()) {
        WindowPtr w = find_window(hWndTo);
        if (!w) return 0;
        to = client_origin_on_screen(*w);
    }
    LONG dx = from.x - to.x, dy = from.y - to.y;
    for (UINT i = 0; lpPoints && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    SetLastError(0);
    WORD low = WORD(dx), high = WORD(dy);
    return MAKELONG(low, high);
}

KVT_API HWND WINAPI WindowFromPoint(POINT Point) {
    const std::vector<HWND> tops = windows_under(nullptr, Point);
    return tops.empty() ? nullptr : window_from_point_in(tops.front(), Point);
}

} // extern "C"
