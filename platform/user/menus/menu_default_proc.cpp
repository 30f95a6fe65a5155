// What DefWindowProc does for menus: the bar's hit test and clicks, Alt alone, F10 and Alt with a
// mnemonic turned into SC_KEYMENU, SC_KEYMENU and SC_MOUSEMENU starting the menu loop, the bar
// drawn again as the frame changes, and a window's menus destroyed with it.
#include "menus/menu.h"

using namespace kvt::user::menus;

namespace {

// Alt went down and no other key has since: its release opens the bar.
thread_local bool alt_alone = false;

POINT point_of(LPARAM lparam) {
    return {SHORT(LOWORD(lparam)), SHORT(HIWORD(lparam))};
}

HWND top_level_owner(HWND hwnd) {
    while (hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) hwnd = GetParent(hwnd);
    return hwnd;
}

void key_menu(HWND hwnd, LPARAM key) {
    HWND top = top_level_owner(hwnd);
    if (!top) return;
    if (top != hwnd) {
        // A child's menu key belongs to its top-level window.
        SendMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, key);
        return;
    }
    bool has_system = GetWindowLongA(hwnd, GWL_STYLE) & WS_SYSMENU;
    if (key == ' ') {
        if (has_system) run_bar_loop(hwnd, true, 0, nullptr);
        return;
    }
    if (bar_of(hwnd)) {
        run_bar_loop(hwnd, false, char(key), nullptr);
    } else if (key == 0 && has_system) {
        run_bar_loop(hwnd, true, 0, nullptr);
    } else if (key) {
        MessageBeep(0);
    }
}

} // namespace

namespace kvt::user::menus {

void forget_alt_alone() {
    alt_alone = false;
}

bool default_menu_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    *result = 0;
    switch (message) {
    case WM_NCHITTEST: {
        RECT bar = menu_bar_rect(hwnd);
        if (IsRectEmpty(&bar)) return false;
        RECT window;
        GetWindowRect(hwnd, &window);
        OffsetRect(&bar, window.left, window.top);
        if (!PtInRect(&bar, point_of(lparam))) return false;
        *result = HTMENU;
        return true;
    }
    case WM_NCLBUTTONDOWN:
        if (wparam != HTMENU) return false;
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lparam);
        return true;
    case WM_SYSKEYDOWN:
        if (wparam == VK_MENU) {
            if (!(HIWORD(lparam) & KF_REPEAT)) alt_alone = true;
            return true;
        }
        alt_alone = false;
        if (wparam == VK_F10) {
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return false;
    case WM_KEYDOWN:
        alt_alone = false;
        return false;
    case WM_SYSKEYUP:
        if (wparam == VK_MENU && alt_alone) {
            alt_alone = false;
            SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
            return true;
        }
        return false;
    case WM_SYSCHAR:
        alt_alone = false;
        if (wparam == VK_ESCAPE || wparam == VK_TAB || !(HIWORD(lparam) & KF_ALTDOWN)) return false;
        SendMessageA(hwnd, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(BYTE(wparam)));
        return true;
    case WM_SYSCOMMAND:
        switch (wparam & 0xFFF0) {
        case SC_KEYMENU:
            key_menu(hwnd, lparam);
            return true;
        case SC_MOUSEMENU: {
            POINT at = point_of(lparam);
            if (bar_of(hwnd)) run_bar_loop(hwnd, false, 0, &at);
            return true;
        }
        default:
            return false;
        }
    case WM_NCPAINT:
        draw_menu_bar(hwnd);
        return false;
    case WM_WINDOWPOSCHANGED:
        if (bar_of(hwnd)) draw_menu_bar(hwnd);
        return false;
    case WM_NCDESTROY:
        forget_window_menus(hwnd);
        return false;
    default:
        return false;
    }
}

} // namespace kvt::user::menus
