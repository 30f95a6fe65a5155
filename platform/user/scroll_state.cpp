// The state of a window's own scroll bars (range, position, shown); drawing them comes with
// the non-client painting.
#include "window_internal.h"

#include <algorithm>

using namespace kvt::user;

namespace {

ScrollBarState* bar_of(Window& w, int bar) {
    if (bar == SB_HORZ) return &w.hscroll;
    if (bar == SB_VERT) return &w.vscroll;
    return nullptr;
}

WindowPtr window_for_bar(HWND hwnd, int bar) {
    WindowPtr w = find_window(hwnd);
    if (!w) return nullptr;
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(
            ERROR_INVALID_PARAMETER); // scroll-bar controls are not windows of this kind yet
        return nullptr;
    }
    return w;
}

} // namespace

extern "C" {

KVT_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    WindowPtr w = window_for_bar(hWnd, nBar);
    if (!w) return 0;
    std::lock_guard lock(window_lock());
    ScrollBarState* s = bar_of(*w, nBar);
    int old = s->pos;
    s->pos = std::clamp(nPos, std::min(s->min, s->max), std::max(s->min, s->max));
    return old;
}

KVT_API int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    WindowPtr w = window_for_bar(hWnd, nBar);
    if (!w) return 0;
    std::lock_guard lock(window_lock());
    return bar_of(*w, nBar)->pos;
}

KVT_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    WindowPtr w = window_for_bar(hWnd, nBar);
    if (!w) return FALSE;
    if (nMaxPos < nMinPos || long(nMaxPos) - long(nMinPos) > 0x7FFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD bit = nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
    bool show;
    {
        std::lock_guard lock(window_lock());
        ScrollBarState* s = bar_of(*w, nBar);
        s->min = nMinPos;
        s->max = nMaxPos;
        s->pos = std::clamp(s->pos, nMinPos, nMaxPos);
        // An empty range hides the bar, a real one shows it, as Win32 does.
        show = nMinPos != nMaxPos;
        if (bool(w->style & bit) == show) return TRUE;
    }
    return ShowScrollBar(hWnd, nBar, show);
}

KVT_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
    WindowPtr w = window_for_bar(hWnd, nBar);
    if (!w || !lpMinPos || !lpMaxPos) return FALSE;
    std::lock_guard lock(window_lock());
    ScrollBarState* s = bar_of(*w, nBar);
    *lpMinPos = s->min;
    *lpMaxPos = s->max;
    return TRUE;
}

KVT_API BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    DWORD bits = wBar == SB_HORZ   ? WS_HSCROLL
                 : wBar == SB_VERT ? WS_VSCROLL
                 : wBar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL)
                                   : 0;
    if (!bits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(window_lock());
        DWORD style = bShow ? (w->style | bits) : (w->style & ~bits);
        if (style == w->style) return TRUE;
        w->style = style;
        if (bits & WS_HSCROLL) w->hscroll.shown = bShow;
        if (bits & WS_VSCROLL) w->vscroll.shown = bShow;
    }
    // The client area changes: recompute it through WM_NCCALCSIZE.
    return SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // extern "C"
