// The window tree: parents, owners, siblings in z-order, enumeration and window states.
#include "messages.h"
#include "window_internal.h"

#include <algorithm>

using namespace kvt::user;

namespace {

// Every descendant in z-order, each child followed by its own descendants.
void collect_descendants(HWND parent, std::vector<HWND>& out) {
    for (HWND child : child_list(parent)) {
        out.push_back(child);
        collect_descendants(child, out);
    }
}

DWORD style_of(HWND hwnd) {
    WindowPtr w = find_window(hwnd);
    if (!w) return 0;
    std::lock_guard lock(window_lock());
    return w->style;
}

} // namespace

extern "C" {

KVT_API HWND WINAPI GetParent(HWND hWnd) {
    WindowPtr w = find_window(hWnd);
    if (!w) return nullptr;
    std::lock_guard lock(window_lock());
    if (w->style & WS_CHILD) return w->parent;
    if (w->style & WS_POPUP) return w->owner;
    return nullptr;
}

KVT_API HWND WINAPI SetParent(HWND hWndChild, HWND hWndNewParent) {
    WindowPtr w = find_window(hWndChild);
    if (!w) return nullptr;
    if (hWndNewParent == desktop_handle()) hWndNewParent = nullptr;
    WindowPtr parent;
    if (hWndNewParent) {
        parent = find_window(hWndNewParent);
        if (!parent) return nullptr;
        // A window cannot become its own descendant.
        std::lock_guard lock(window_lock());
        for (WindowPtr up = parent; up; up = peek_window(up->parent))
            if (up->handle == hWndChild) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
    }
    bool visible = is_visible(hWndChild);
    if (visible) ShowWindow(hWndChild, SW_HIDE);
    HWND old;
    {
        std::lock_guard lock(window_lock());
        old = w->parent;
        if (WindowPtr p = peek_window(old))
            std::erase(p->children, hWndChild);
        else
            std::erase(top_level_order(), hWndChild);
        w->parent = hWndNewParent;
        if (parent)
            parent->children.insert(parent->children.begin(), hWndChild);
        else
            top_level_order().insert(top_level_order().begin(), hWndChild);
        if (!parent && !w->presenter) w->presenter = make_presenter(hWndChild);
        fit_surface(*w);
    }
    if (visible) ShowWindow(hWndChild, SW_SHOWNA);
    return old ? old : desktop_handle();
}

KVT_API HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    WindowPtr w = find_window(hWnd);
    if (!w) return nullptr;
    std::lock_guard lock(window_lock());
    if (uCmd == GW_OWNER) return w->owner;
    if (uCmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND> siblings = child_list(w->parent);
    auto it = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
        return it == siblings.begin() || it == siblings.end() ? nullptr : *(it - 1);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

KVT_API HWND WINAPI GetTopWindow(HWND hWnd) {
    if (!hWnd || hWnd == desktop_handle()) {
        auto tops = top_level_windows();
        return tops.empty() ? nullptr : tops.front();
    }
    return GetWindow(hWnd, GW_CHILD);
}

KVT_API HWND WINAPI GetDesktopWindow(void) {
    return desktop_handle();
}

KVT_API int WINAPI GetDlgCtrlID(HWND hWnd) {
    WindowPtr w = find_window(hWnd);
    if (!w) return 0;
    std::lock_guard lock(window_lock());
    return (w->style & WS_CHILD) ? int(w->id) : 0;
}

KVT_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    WindowPtr w = find_window(hDlg);
    if (!w) return nullptr;
    std::lock_guard lock(window_lock());
    for (HWND child : w->children)
        if (WindowPtr c = peek_window(child); c && int(c->id) == nIDDlgItem) return child;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

KVT_API BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
    std::lock_guard lock(window_lock());
    WindowPtr w = peek_window(hWnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == hWndParent) return TRUE;
        w = peek_window(w->parent);
    }
    return FALSE;
}

KVT_API BOOL WINAPI IsWindow(HWND hWnd) {
    return peek_window(hWnd) != nullptr;
}
KVT_API BOOL WINAPI IsWindowVisible(HWND hWnd) {
    return is_visible(hWnd);
}
KVT_API BOOL WINAPI IsIconic(HWND hWnd) {
    return (style_of(hWnd) & WS_MINIMIZE) != 0;
}
KVT_API BOOL WINAPI IsZoomed(HWND hWnd) {
    return (style_of(hWnd) & WS_MAXIMIZE) != 0;
}
KVT_API BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    return peek_window(hWnd) && !(style_of(hWnd) & WS_DISABLED);
}

KVT_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    bool was_disabled;
    {
        std::lock_guard lock(window_lock());
        was_disabled = w->style & WS_DISABLED;
        if (bEnable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (was_disabled == !bEnable) return was_disabled;
    if (!bEnable) {
        // A disabled window keeps neither the focus nor the capture.
        ThreadQueue& q = current_queue();
        if (q.focus && (q.focus == hWnd || IsChild(hWnd, q.focus))) set_focus(nullptr);
        if (q.capture == hWnd) ReleaseCapture();
    }
    send_message(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return was_disabled;
}

KVT_API BOOL WINAPI CloseWindow(HWND hWnd) {
    return ShowWindow(hWnd, SW_MINIMIZE) || IsWindow(hWnd);
}

KVT_API BOOL WINAPI EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) return FALSE;
    for (HWND top : top_level_windows())
        if (peek_window(top) && !lpEnumFunc(top, lParam)) return FALSE;
    return TRUE;
}

KVT_API BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam) {
    if (!lpEnumFunc) return FALSE;
    std::vector<HWND> all;
    collect_descendants(hWndParent, all);
    for (HWND h : all)
        if (peek_window(h) && !lpEnumFunc(h, lParam)) return FALSE;
    return TRUE;
}

KVT_API BOOL WINAPI EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam) {
    if (!lpfn) return FALSE;
    for (HWND top : top_level_windows()) {
        WindowPtr w = peek_window(top);
        if (w && w->thread == dwThreadId && !lpfn(top, lParam)) return FALSE;
    }
    return TRUE;
}

} // extern "C"
