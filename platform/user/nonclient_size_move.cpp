// The move/size loop: dragging a window by its caption or by an edge or corner of its sizing
// frame, with the messages a Win32 program hears during it.
#include "nonclient.h"

#include "messages.h"

#include <array>

namespace kvt::user::nonclient {
namespace {

// Which edges a hit code drags, and the WMSZ_ code WM_SIZING names it by.
struct SizingEdges {
    LRESULT hit;
    bool left, top, right, bottom;
    WPARAM wmsz;
};

constexpr std::array sizing_edges{
    SizingEdges{HTLEFT, true, false, false, false, WMSZ_LEFT},
    SizingEdges{HTRIGHT, false, false, true, false, WMSZ_RIGHT},
    SizingEdges{HTTOP, false, true, false, false, WMSZ_TOP},
    SizingEdges{HTBOTTOM, false, false, false, true, WMSZ_BOTTOM},
    SizingEdges{HTTOPLEFT, true, true, false, false, WMSZ_TOPLEFT},
    SizingEdges{HTTOPRIGHT, false, true, true, false, WMSZ_TOPRIGHT},
    SizingEdges{HTBOTTOMLEFT, true, false, false, true, WMSZ_BOTTOMLEFT},
    SizingEdges{HTBOTTOMRIGHT, false, false, true, true, WMSZ_BOTTOMRIGHT},
};

struct Drag {
    POINT start{};
    RECT original{}; // in the parent's client coordinates (the screen's for a top-level window)
    const SizingEdges* edges = nullptr; // null: a move
    MINMAXINFO limits{};
};

MINMAXINFO track_limits(HWND hwnd) {
    MINMAXINFO info{};
    info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    info.ptMaxSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// The dragged edges follow the mouse; the far edges stay, and a size outside the limits
// stops the dragged edge where the limit is.
RECT sized_rect(const Drag& drag, POINT at) {
    const SizingEdges& e = *drag.edges;
    LONG dx = at.x - drag.start.x, dy = at.y - drag.start.y;
    RECT r = drag.original;
    if (e.left) r.left += dx;
    if (e.right) r.right += dx;
    if (e.top) r.top += dy;
    if (e.bottom) r.bottom += dy;
    LONG min_w = drag.limits.ptMinTrackSize.x,
         max_w = std::max(min_w, drag.limits.ptMaxTrackSize.x);
    LONG min_h = drag.limits.ptMinTrackSize.y,
         max_h = std::max(min_h, drag.limits.ptMaxTrackSize.y);
    LONG w = std::clamp(r.right - r.left, min_w, max_w);
    LONG h = std::clamp(r.bottom - r.top, min_h, max_h);
    if (e.left)
        r.left = r.right - w;
    else
        r.right = r.left + w;
    if (e.top)
        r.top = r.bottom - h;
    else
        r.bottom = r.top + h;
    return r;
}

void place(HWND hwnd, const RECT& r, bool sizing) {
    SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (sizing ? 0 : SWP_NOSIZE));
}

void step(HWND hwnd, POINT at, void* context) {
    auto* drag = static_cast<Drag*>(context);
    RECT r;
    if (drag->edges) {
        r = sized_rect(*drag, at);
        send_message(hwnd, WM_SIZING, drag->edges->wmsz, reinterpret_cast<LPARAM>(&r));
    } else {
        r = drag->original;
        OffsetRect(&r, at.x - drag->start.x, at.y - drag->start.y);
        send_message(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    }
    if (!IsWindow(hwnd)) return;
    place(hwnd, r, drag->edges != nullptr);
}

} // namespace

void track_size_move(HWND hwnd, LRESULT hit, POINT start) {
    Drag drag;
    drag.start = start;
    for (const SizingEdges& e : sizing_edges)
        if (e.hit == hit) drag.edges = &e;
    if (!drag.edges && hit != HTCAPTION) return;
    GetWindowRect(hwnd, &drag.original);
    if (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&drag.original), 2);
    send_message(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    if (drag.edges) drag.limits = track_limits(hwnd);
    POINT up{};
    bool released = IsWindow(hwnd) && wait_for_release(hwnd, &up, step, &drag);
    if (!IsWindow(hwnd)) return;
    if (!released)
        place(hwnd, drag.original, true); // Escape: as it was
    else
        step(hwnd, up, &drag); // the release's point, where motions before it were run together
    send_message(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace kvt::user::nonclient
