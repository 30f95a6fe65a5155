// The state of a window's own scroll bars (range, position, shown), redrawn in the non-client
// area on request; SB_CTL calls go to the scroll-bar control's own messages.
#include "nonclient.h"
#include "window_internal.h"

#include <algorithm>

using namespace kvt::user;

namespace {

// Points into the Window itself, so callers keep window_lock() while they use the result. Null
// stands for any bar other than SB_HORZ or SB_VERT; callers dereference unchecked because
// window_for_bar has already refused those.
ScrollBarState* bar_of(Window& w, int bar) {
    if (bar == SB_HORZ) return &w.hscroll;
    if (bar == SB_VERT) return &w.vscroll;
    return nullptr;
}

// Looks the window up first and checks the bar second. SB_BOTH is refused here, since the callers
// read or change a single bar.
WindowPtr window_for_bar(HWND hwnd, int bar) {
    WindowPtr w = find_window(hwnd);
    if (!w) return nullptr;
    if (bar != SB_HORZ && bar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return w;
}

} // namespace

extern "C" {

KVT_API int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
    if (nBar == SB_CTL) return int(SendMessageA(hWnd, SBM_SETPOS, WPARAM(nPos), bRedraw));
    WindowPtr w = window_for_bar(hWnd, nBar);
    if (!w) return 0;
    int old;
    bool changed;
    {
        std::lock_guard lock(window_lock());
        ScrollBarState* s = bar_of(*w, nBar);
        old = s->pos;
        // An out-of-range request is clamped, not refused: with a range of 0 to 100, asking for -5
        // stores 0.
        s->pos =
            std::clamp(nPos, std::min(s->min, s->max), kvt::user::nonclient::highest_position(*s));
        changed = s->pos != old;
    }
    // A request that clamps back to the old position redraws nothing.
    if (bRedraw && changed) kvt::user::nonclient::redraw_scroll_bar(hWnd, nBar);
    return old;
}

KVT_API int WINAPI GetScrollPos(HWND hWnd, int nBar) {
    if (nBar == SB_CTL) return int(SendMessageA(hWnd, SBM_GETPOS, 0, 0));
    WindowPtr w = window_for_bar(hWnd, nBar);
    if (!w) return 0;
    std::lock_guard lock(window_lock());
    return bar_of(*w, nBar)->pos;
}

KVT_API BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    if (nBar == SB_CTL) {
        if (!IsWindow(hWnd)) return FALSE;
        SendMessageA(hWnd, bRedraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(nMinPos),
                     LPARAM(nMaxPos));
        return TRUE;
    }
    WindowPtr w = window_for_bar(hWnd, nBar);
    if (!w) return FALSE;
    // Equal bounds pass, as they make the empty range handled below. The span may be at most
    // 0x7FFF: 0 to 32767 is accepted, 0 to 32768 refused, and nothing has been stored by then.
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
        // The new bounds are stored first so that highest_position sees them. A position of 3
        // under a new range of 10 to 50 becomes 10.
        s->pos = std::clamp(s->pos, nMinPos, kvt::user::nonclient::highest_position(*s));
        // An empty range hides the bar, a real one shows it, as Win32 does.
        show = nMinPos != nMaxPos;
        // When the style bit already agrees with the range, the frame keeps its layout and at most
        // the bar is redrawn. Otherwise ShowScrollBar below flips the bit and has the client area
        // recomputed.
        if (bool(w->style & bit) == show) {
            if (bRedraw && show) kvt::user::nonclient::redraw_scroll_bar(hWnd, nBar);
            return TRUE;
        }
    }
    return ShowScrollBar(hWnd, nBar, show);
}

KVT_API BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
    if (nBar == SB_CTL) {
        if (!IsWindow(hWnd) || !lpMinPos || !lpMaxPos) return FALSE;
        SendMessageA(hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos),
                     reinterpret_cast<LPARAM>(lpMaxPos));
        return TRUE;
    }
    WindowPtr w = window_for_bar(hWnd, nBar);
    // Both pointers are required, so a caller wanting one bound must still supply room for the
    // other.
    if (!w || !lpMinPos || !lpMaxPos) return FALSE;
    std::lock_guard lock(window_lock());
    ScrollBarState* s = bar_of(*w, nBar);
    *lpMinPos = s->min;
    *lpMaxPos = s->max;
    return TRUE;
}

KVT_API BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    if (wBar == SB_CTL) {
        if (!IsWindow(hWnd)) return FALSE;
        ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    // find_window is used instead of window_for_bar because SB_BOTH is valid here.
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
        // Compares the whole style, so showing SB_BOTH with just one bar present still goes on,
        // while a request that changes nothing skips the frame recalculation.
        if (style == w->style) return TRUE;
        w->style = style;
        // The shown flags change under the same lock as the style bits, which keeps the two in
        // step.
        if (bits & WS_HSCROLL) w->hscroll.shown = bShow;
        if (bits & WS_VSCROLL) w->vscroll.shown = bShow;
    }
    // The client area changes: recompute it through WM_NCCALCSIZE.
    return SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // extern "C"
