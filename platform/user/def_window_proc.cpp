// DefWindowProc: what a window does with a message its procedure passes on, and
// CallWindowProc for subclass chains.
#include "dialogs/dialog_state.h"
#include "menus/menu.h"
#include "messages.h"
#include "nonclient.h"
#include "paint.h"
#include "win/gdi.h"
#include "window_internal.h"

#include <algorithm>
#include <cstring>

using namespace kvt::user;

namespace {

// The cursor over a part of the frame: the size-box arrows along a sizing border, the arrow
// over the rest; null where the hit code is no part of a window.
LPCSTR nonclient_cursor(SHORT hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    // HTERROR and HTTRANSPARENT are negative (-2 and -1), which is why the parameter is a signed
    // SHORT. A low word of 0xFFFE read as 65534 would miss this case and wrongly get the arrow.
    case HTERROR:
    case HTNOWHERE:
    case HTTRANSPARENT:
        return nullptr;
    default:
        return IDC_ARROW;
    }
}

} // namespace

extern "C" {

KVT_API LRESULT WINAPI CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                                       LPARAM lParam) {
    // A null procedure ends the chain with 0. Otherwise the call is direct, on the calling thread
    // and without the message queue.
    if (!lpPrevWndFunc) return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

KVT_API LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = peek_window(hWnd);
    if (!w) return 0;
    // The menu code is asked first, then the frame code, and the switch sees only what both
    // decline. A message that either of them claims never reaches its case below, and r is read
    // only after a true result.
    if (LRESULT r; kvt::user::menus::default_menu_message(hWnd, Msg, wParam, lParam, &r)) return r;
    if (LRESULT r; kvt::user::nonclient::default_nonclient_message(hWnd, Msg, wParam, lParam, &r))
        return r;
    switch (Msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The name may be a resource ordinal packed into the pointer, which must not be read as a
        // string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
            std::lock_guard lock(window_lock());
            w->text = cs->lpszName;
            if (w->presenter) w->presenter->set_title(w->text);
        }
        // FALSE here would make window creation fail.
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        auto* r = reinterpret_cast<RECT*>(lParam); // also rgrc[0] of NCCALCSIZE_PARAMS
        if (!r) return 0;
        DWORD style, ex_style;
        {
            std::lock_guard lock(window_lock());
            style = w->style;
            ex_style = w->ex_style;
        }
        // A minimized window gets an empty client area at its top left corner, with no frame or
        // menu bar taken off.
        if (style & WS_MINIMIZE) {
            r->right = r->left;
            r->bottom = r->top;
            return 0;
        }
        RECT in = nonclient_insets(style, ex_style);
        r->left += in.left;
        r->top += in.top;
        // The clamps keep a small window's client area from turning inside out. With insets of 4
        // on each side, a window from 0 to 6 gets left 4 and right max(4, 2) = 4: empty, not
        // negative.
        r->right = std::max(r->left, r->right - in.right);
        r->bottom = std::max(r->top, r->bottom - in.bottom);
        // The menu bar spans the vertical scroll bar's column too, as it does on Windows;
        // left short of it, the corner above the scroll bar stayed unpainted.
        const int scroll = (style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        int bar = kvt::user::menus::menu_bar_height(hWnd, r->right - r->left + scroll);
        // The menu bar comes off what the frame left, and at most all of it: top 23, bottom 30 and
        // a bar of 20 give top 30.
        r->top = std::min(r->bottom, r->top + bar);
        return 0;
    }
    case WM_SETTEXT: {
        bool captioned;
        {
            std::lock_guard lock(window_lock());
            // A null pointer clears the text.
            w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
            if (w->presenter) w->presenter->set_title(w->text);
            // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
            // nonzero test would take a merely bordered window for a captioned one.
            captioned = (w->style & WS_CAPTION) == WS_CAPTION;
        }
        // The caption drawn in the frame shows the new text at once.
        if (captioned) nonclient::request_frame_paint(hWnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<LPSTR>(lParam);
        // wParam counts the terminator, so a zero must be turned away before wParam - 1 wraps
        // round.
        if (!buffer || wParam == 0) return 0;
        std::lock_guard lock(window_lock());
        // Room is kept for the terminator: "Hello" with wParam 4 copies "Hel" and returns 3.
        size_t n = std::min(w->text.size(), size_t(wParam - 1));
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard lock(window_lock());
        return LRESULT(w->text.size());
    }
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the pair validates the update region; without it WM_PAINT would
        // keep coming back.
        if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush;
        {
            std::lock_guard lock(window_lock());
            brush = w->window_class ? w->window_class->background : nullptr;
        }
        // Zero tells the sender that the background has not been erased.
        if (!brush) return 0;
        RECT client;
        GetClientRect(hWnd, &client);
        return fill_background(hWnd, client, brush) ? 1 : 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        // The swp_no_client flags mean "unchanged", hence the negations: the frame is repainted
        // when the window is shown, its frame changed, or its client area moved or resized, unless
        // it is being hidden or redrawing is off.
        if (!(pos->flags & (SWP_HIDEWINDOW | SWP_NOREDRAW)) &&
            ((pos->flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)) ||
             !(pos->flags & swp_no_client_size) || !(pos->flags & swp_no_client_move)))
            kvt::user::nonclient::request_frame_paint(hWnd);
        // Both messages below use this one copy, so a WM_MOVE handler that resizes the window does
        // not alter the WM_SIZE that follows. A procedure that keeps WM_WINDOWPOSCHANGED to itself
        // gets neither from here.
        RECT c;
        DWORD style;
        {
            std::lock_guard lock(window_lock());
            c = w->client_rect;
            style = w->style;
        }
        if (!(pos->flags & swp_no_client_move))
            send_message(hWnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
        if (!(pos->flags & swp_no_client_size)) {
            WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                          : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
            // WM_SIZE carries extents and WM_MOVE a position: a client area from (10, 20) to (210,
            // 120) sends 200 by 100 here and 10, 20 above.
            send_message(hWnd, WM_SIZE, kind, MAKELPARAM(c.right - c.left, c.bottom - c.top));
        }
        return 0;
    }
    case WM_SETCURSOR: {
        HWND parent;
        HCURSOR cursor;
        {
            std::lock_guard lock(window_lock());
            // Only a WS_CHILD window asks its parent.
            parent = (w->style & WS_CHILD) ? w->parent : nullptr;
            cursor = w->window_class ? w->window_class->cursor : nullptr;
        }
        // The parent may decide first; a child then sets its class cursor.
        if (parent && send_message(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(cursor);
            return TRUE;
        }
        if (LPCSTR frame_cursor = nonclient_cursor(SHORT(LOWORD(lParam)))) {
            SetCursor(LoadCursorA(nullptr, frame_cursor));
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE: {
        HWND parent;
        {
            std::lock_guard lock(window_lock());
            parent = (w->style & WS_CHILD) ? w->parent : nullptr;
        }
        // A parent that passes the message on here asks its own parent in turn, so the question
        // climbs the child chain until one gives a nonzero answer.
        if (parent) {
            LRESULT r = send_message(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
        // A nonzero high word means the window is minimized, and then it does not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hWnd);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_QUERYOPEN:
        return TRUE;
    case WM_SYSCOMMAND:
        // The low four bits are used by the system and must be masked off: 0xF063 becomes 0xF060,
        // SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Sending WM_CLOSE instead of destroying the window lets its procedure refuse; if
            // passed on, it reaches the WM_CLOSE case above.
            send_message(hWnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hWnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hWnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hWnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, whichever of its windows has the focus, as its
        // close button does: not while its system menu has no enabled Close.
        if (wParam == VK_F4 && (HIWORD(lParam) & KF_ALTDOWN)) {
            HWND top = top_level_of(hWnd);
            if (top && kvt::user::menus::system_menu_allows_close(top))
                send_message(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // Fields on the window colour, everything else on the face colour of buttons.
        auto dc = reinterpret_cast<HDC>(wParam);
        int background = (Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX) ? COLOR_WINDOW
                         : Msg == WM_CTLCOLORSCROLLBAR                         ? COLOR_SCROLLBAR
                                                                               : COLOR_BTNFACE;
        if (Msg == WM_CTLCOLORSCROLLBAR)
            return reinterpret_cast<LRESULT>(kvt::user::nonclient::scroll_track_brush(dc));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(background));
        // The brush matches the background colour just set, so the cells behind the text blend
        // into the control's fill.
        return reinterpret_cast<LRESULT>(kvt::user::dialogs::system_colour_brush(background));
    }
    case WM_GETDLGCODE:
        return 0;
    case WM_GETMINMAXINFO:
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGING:
    default:
        return 0;
    }
}

} // extern "C"
