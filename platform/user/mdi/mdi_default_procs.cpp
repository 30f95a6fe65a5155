// The frame's and the MDI children's default procedures, the keyboard shortcuts between
// children, and CreateMDIWindow.
#include "mdi_client.h"

#include "menus/menu.h"
#include "win/user/mdi.h"

using namespace kvt::user::mdi;
namespace menus = kvt::user::menus;

namespace {

// Supplies the default handling that MDI frames and children fall back on, and turns keys and menu
// commands into messages to the client. A shortcut becomes a WM_SYSCOMMAND to the active child,
// whose default procedure passes it to the client as a WM_MDI* message, and the client then
// changes the windows. Windows without a client of the "MDIClient" class get plain DefWindowProcA
// treatment. Handlers that need the new text or position call DefWindowProcA first and update the
// client's menu, title or scroll bars afterwards.
HWND client_of_child(HWND child) {
    HWND parent = GetParent(child);
    return parent && is_client(parent) ? parent : nullptr;
}

// Ctrl+F4 closes the active child, Ctrl+F6 and Ctrl+Tab step to the next (Shift: previous).
UINT system_command_for_key(UINT vk) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
    case VK_F4:
        return SC_CLOSE;
    case VK_F6:
    case VK_TAB:
        return shift ? SC_PREVWINDOW : SC_NEXTWINDOW;
    default:
        return 0;
    }
}

} // namespace

extern "C" {

KVT_API LRESULT WINAPI DefFrameProcA(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam,
                                     LPARAM lParam) {
    if (!hWndMDIClient || !is_client(hWndMDIClient))
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        ClientView v = sync_children(hWndMDIClient);
        // The tenth id is "More Windows..." once there are more than nine children.
        if (HIWORD(wParam) == 0 && id == v.first_child_id + listed_children &&
            v.children.size() > listed_children) {
            choose_from_all_children(hWndMDIClient);
            return 0;
        }
        // Child ids map straight to list positions: with first id 100, id 102 is the third child.
        // The "More Windows..." test must come first, because with twelve children its id 109
        // would otherwise select the tenth.
        if (HIWORD(wParam) == 0 && id >= v.first_child_id &&
            id < v.first_child_id + v.children.size()) {
            HWND child = v.children[id - v.first_child_id];
            // Activation alone leaves a child minimized, so it is restored first.
            if (IsIconic(child)) SendMessageA(hWndMDIClient, WM_MDIRESTORE, WPARAM(child), 0);
            SendMessageA(hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
            return 0;
        }
        // A maximized child's system commands reach the frame's menu bar as commands.
        if (id >= 0xF000 && v.active) {
            SendMessageA(v.active, WM_SYSCOMMAND, wParam, lParam);
            return 0;
        }
        break;
    }
    case WM_SIZE: {
        RECT area;
        GetClientRect(hWnd, &area);
        // The client fills the frame's whole client area; a frame that needs room for other bars
        // has to place the client itself and not pass WM_SIZE on.
        MoveWindow(hWndMDIClient, 0, 0, area.right, area.bottom, TRUE);
        return 0;
    }
    case WM_SETFOCUS:
        SetFocus(hWndMDIClient);
        return 0;
    case WM_SETTEXT:
        // The decorated string lives until the end of this if statement, so its pointer stays
        // valid during the call. With no decoration, the program's own text goes through
        // unchanged.
        if (auto shown = decorated_frame_title(hWndMDIClient, reinterpret_cast<LPCSTR>(lParam)))
            return DefWindowProcA(hWnd, uMsg, wParam, reinterpret_cast<LPARAM>(shown->c_str()));
        break;
    case WM_NCACTIVATE: {
        HWND active = active_child(hWndMDIClient);
        // The active child's caption is drawn active or inactive together with the frame's.
        if (active) SendMessageA(active, WM_NCACTIVATE, wParam, 0);
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

KVT_API LRESULT WINAPI DefMDIChildProcA(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND client = client_of_child(hWnd);
    if (!client) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    switch (uMsg) {
    case WM_SETTEXT: {
        // The new text must be stored before the menu and title are rebuilt from it.
        LRESULT r = DefWindowProcA(hWnd, uMsg, wParam, lParam);
        refresh_window_menu(client);
        if (active_child(client) == hWnd) update_frame_title(client);
        return r;
    }
    case WM_CLOSE:
        // Closing goes through the client, which chooses the next active child before it destroys
        // this one.
        SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
    case WM_DESTROY:
        // Covers a child destroyed directly; after WM_MDIDESTROY the child is already marked as
        // leaving and the call does nothing.
        child_gone(client, hWnd);
        break;
    case WM_CHILDACTIVATE:
    case WM_SETFOCUS:
        // The check ends the loop in which activate_child sets the focus and so brings this
        // message back.
        if (active_child(client) != hWnd) activate_child(client, hWnd);
        break;
    case WM_MOUSEACTIVATE: {
        LRESULT r = DefWindowProcA(hWnd, uMsg, wParam, lParam);
        if (active_child(client) != hWnd) activate_child(client, hWnd);
        return r;
    }
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) arrange_icons(client);
        break;
    case WM_WINDOWPOSCHANGED: {
        // The default handling sends the WM_SIZE and WM_MOVE that follow from the change, so the
        // scroll bars are worked out after it.
        LRESULT r = DefWindowProcA(hWnd, uMsg, wParam, lParam);
        update_scroll_bars(client);
        return r;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_RESTORE:
            SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_NEXTWINDOW:
            SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_PREVWINDOW:
            SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 1);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// TRUE means the key has been used and the message loop should not translate or dispatch it.
KVT_API BOOL WINAPI TranslateMDISysAccel(HWND hWndClient, LPMSG lpMsg) {
    if (!lpMsg || !hWndClient || !is_client(hWndClient)) return FALSE;
    if (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN) return FALSE;
    // GetKeyState is negative while a key is down: Ctrl must be held and Alt must not.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
    UINT command = system_command_for_key(UINT(lpMsg->wParam));
    if (!command) return FALSE;
    HWND active = active_child(hWndClient);
    if (!active || !IsWindowEnabled(active)) return FALSE;
    // Ctrl+F4 is the child's close button on the keyboard: gone or greyed with its Close item.
    if (command == SC_CLOSE && !menus::system_menu_allows_close(active)) return FALSE;
    SendMessageA(active, WM_SYSCOMMAND, command, LPARAM(lpMsg->wParam));
    return TRUE;
}

KVT_API HWND WINAPI CreateMDIWindowA(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                                     int Y, int nWidth, int nHeight, HWND hWndParent,
                                     HINSTANCE hInstance, LPARAM lParam) {
    if (!hWndParent || !is_client(hWndParent)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // The values follow the member order of MDICREATESTRUCTA, with the instance ahead of the
    // position and the style after the size. The local structure is enough because SendMessageA
    // returns only after the child has been created.
    MDICREATESTRUCTA mcs{lpClassName, lpWindowName, hInstance, X,     Y,
                         nWidth,      nHeight,      dwStyle,   lParam};
    return reinterpret_cast<HWND>(
        SendMessageA(hWndParent, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

} // extern "C"
