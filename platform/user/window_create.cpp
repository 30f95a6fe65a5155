// CreateWindowEx and DestroyWindow with Win32's message sequences: creation asks for sizes,
// WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE; destruction sends WM_DESTROY parent first and
// WM_NCDESTROY children first, surviving procedures that destroy windows while they run.
#include "caret.h"
#include "messages.h"
#include "paint.h"
#include "remote_windows.h"
#include "timers.h"
#include "window_internal.h"
#include "desktop/window_registry.h"

#include <algorithm>
#include <cstdlib>
#include <cairo.h>

namespace kvt::user {
namespace {

bool wants_minmax(DWORD style) {
    return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD));
}

void send_parent_notify(const WindowPtr& w, UINT event) {
    HWND parent;
    UINT_PTR id;
    {
        std::lock_guard lock(window_lock());
        if (!(w->style & WS_CHILD) || (w->ex_style & WS_EX_NOPARENTNOTIFY)) return;
        parent = w->parent;
        id = w->id;
    }
    send_message(parent, WM_PARENTNOTIFY, MAKEWPARAM(event, id),
                 reinterpret_cast<LPARAM>(w->handle));
}

void unlink(const Window& w) {
    std::lock_guard lock(window_lock());
    if (WindowPtr parent = peek_window(w.parent))
        std::erase(parent->children, w.handle);
    else
        std::erase(top_level_order(), w.handle);
}

// WM_DESTROY to the window, then to each of its children.
void send_destroy(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return;
    send_message(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : child_list(hwnd)) {
        if (WindowPtr c = peek_window(child)) {
            {
                std::lock_guard lock(window_lock());
                if (c->destroying) continue; // its own DestroyWindow runs the sequence
                c->destroying = true;
            }
            send_destroy(child);
        }
    }
}

// WM_NCDESTROY to the children first, then the window, which then leaves the table.
void free_window(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return;
    for (HWND child : child_list(hwnd)) free_window(child);
    forget_window_state(*w);
    kill_window_timers(hwnd);
    destroy_caret_of(hwnd);
    send_message(hwnd, WM_NCDESTROY, 0, 0);
    unlink(*w);
    remove_window(hwnd);
    std::lock_guard lock(window_lock());
    w->destroyed = true;
    w->update = {};
    if (w->window_class) --w->window_class->windows;
    if (w->presenter) w->presenter->hide();
}

void default_position(CREATESTRUCTA& cs) {
    RECT area = work_area();
    if (cs.cx == CW_USEDEFAULT) {
        cs.cx = (area.right - area.left) * 3 / 4;
        cs.cy = (area.bottom - area.top) * 3 / 4;
    }
    if (cs.x != CW_USEDEFAULT) return;
    POINT place = default_top_level_place();
    // A default place is one where the whole window, caption first, can be seen.
    RECT fitted = keep_in_work_area(RECT{place.x, place.y, place.x + cs.cx, place.y + cs.cy});
    cs.x = fitted.left;
    cs.y = fitted.top;
    cs.cx = fitted.right - fitted.left;
    cs.cy = fitted.bottom - fitted.top;
}

} // namespace

POINT default_top_level_place() {
    constexpr int step = 24;
    constexpr int steps = 8;
    const RECT area = work_area();
    static uint32_t own_cascade = 0; // when the desktop cannot be reached
    // The display's other windows, another program's among them (on another desktop the layer
    // knows nothing of), keep their corners: the cascade steps on past a window that stands
    // where the new one would, rather than opening on top of it.
    const std::vector<POINT> taken = display_window_corners();
    auto free = [&](int offset) {
        return std::none_of(taken.begin(), taken.end(), [&](const POINT& corner) {
            return std::abs(corner.x - (area.left + offset)) < step / 2 &&
                   std::abs(corner.y - (area.top + offset)) < step / 2;
        });
    };
    // The cascade starts a step inside the work area, never at its corner: there every
    // program's first window, and every window placed at (0, 0), would stand on one another.
    // The steps are counted across the desktop's processes: two programs started one after the
    // other open a step apart, as two windows of one program do.
    auto offset_of = [&] {
        const std::optional<uint32_t> shared = registry_next_cascade_step();
        const uint32_t n = shared ? *shared : own_cascade++;
        return int(n % steps + 1) * step;
    };
    int offset = offset_of();
    for (int tries = 1; tries < steps && !free(offset); ++tries) offset = offset_of();
    return {area.left + offset, area.top + offset};
}

bool destroy_window(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    if (!w) {
        // Only the owning thread may destroy a window, in another process as in this one.
        SetLastError(is_remote_window(hwnd) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    {
        std::lock_guard lock(window_lock());
        if (w->thread != current_thread_id()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (w->destroying) return true;
        w->destroying = true;
    }
    bool visible;
    {
        std::lock_guard lock(window_lock());
        visible = w->style & WS_VISIBLE;
    }
    if (visible)
        set_window_pos(hwnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    send_parent_notify(w, WM_DESTROY);
    // Windows it owns go before it.
    for (HWND top : top_level_windows()) {
        WindowPtr owned = peek_window(top);
        if (owned && owned->owner == hwnd && owned->thread == current_thread_id())
            destroy_window(top);
    }
    forget_window_state(*w);
    send_destroy(hwnd);
    free_window(hwnd);
    return true;
}

HWND create_window(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style, int x, int y,
                   int cx, int cy, HWND parent_hwnd, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto window_class = find_class(class_name, instance);
    if (!window_class) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (parent_hwnd == HWND_MESSAGE) parent_hwnd = nullptr; // message-only: a hidden top-level
    WindowPtr parent;
    if (parent_hwnd && parent_hwnd != desktop_handle()) {
        parent = find_window(parent_hwnd);
        if (!parent) return nullptr;
    } else {
        parent_hwnd = nullptr;
    }
    if ((style & WS_CHILD) && !parent) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    // A top-level window created without a menu gets its class's menu, as Win32 does.
    if (!(style & WS_CHILD) && !menu) {
        if (window_class->menu_resource_id)
            menu = LoadMenuA(instance, MAKEINTRESOURCEA(window_class->menu_resource_id));
        else if (!window_class->menu_name.empty())
            menu = LoadMenuA(instance, window_class->menu_name.c_str());
    }

    CREATESTRUCTA cs{param, instance, menu,        parent_hwnd, cy,         cx,
                     y,     x,        LONG(style), window_name, class_name, ex_style};
    auto w = std::make_shared<Window>();
    current_queue(); // a thread with windows has a queue that other threads can send to
    w->thread = current_thread_id();
    {
        std::lock_guard lock(window_lock());
        w->window_class = window_class;
        w->proc = window_class->proc;
        w->extra.assign(size_t(window_class->window_extra_bytes), 0);
        ++window_class->windows;
    }
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->instance = instance;
    w->id = reinterpret_cast<UINT_PTR>(menu);
    if (style & WS_CHILD) {
        w->parent = parent_hwnd;
    } else {
        // An owner is always a top-level window.
        w->owner = parent_hwnd ? top_level_of(parent_hwnd) : nullptr;
        if (!(style & WS_POPUP)) {
            w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
            w->need_size = true;
            default_position(cs);
        }
    }
    if (cs.x == CW_USEDEFAULT) cs.x = cs.y = 0;
    if (cs.cx == CW_USEDEFAULT) cs.cx = cs.cy = 0;
    HWND hwnd = insert_window(w);
    {
        std::lock_guard lock(window_lock());
        // An owned window is a top-level window: only a child joins its parent's children.
        if (w->parent)
            parent->children.push_back(hwnd); // below its older siblings
        else
            top_level_order().insert(top_level_order().begin(), hwnd);
    }
    if (!w->parent) w->presenter = make_presenter(hwnd, presented_window(hwnd, false));

    if (wants_minmax(w->style)) {
        MINMAXINFO info{};
        RECT screen = screen_rect();
        info.ptMaxSize = {screen.right - screen.left, screen.bottom - screen.top};
        info.ptMaxTrackSize = info.ptMaxSize;
        info.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        send_message(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        cs.cx = std::clamp<int>(cs.cx, info.ptMinTrackSize.x,
                                std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
        cs.cy = std::clamp<int>(cs.cy, info.ptMinTrackSize.y,
                                std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
    }
    cs.cx = std::max(cs.cx, 0);
    cs.cy = std::max(cs.cy, 0);
    {
        std::lock_guard lock(window_lock());
        w->window_rect = {cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
        w->client_rect = w->window_rect;
        w->restore_rect = w->window_rect;
        fit_surface(*w);
    }

    if (!send_message(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        free_window(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    w->created = true;
    note_window_text_changed(hwnd); // the title that WM_NCCREATE stored
    RECT client = w->window_rect;
    send_message(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    {
        std::lock_guard lock(window_lock());
        w->client_rect = client;
    }
    if (send_message(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroy_window(hwnd);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!peek_window(hwnd)) return nullptr; // it destroyed itself
    if (!w->need_size) {
        RECT c = w->client_rect;
        send_message(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
        send_message(hwnd, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    }
    send_parent_notify(w, WM_CREATE);
    if (!peek_window(hwnd)) return nullptr;
    invalidate_window(w, nullptr, true, Descendants::none);
    if (style & WS_VISIBLE) {
        int show = SW_SHOW;
        if (style & WS_MAXIMIZE)
            show = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            show = SW_SHOWMINIMIZED;
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        ShowWindow(hwnd, show);
    }
    return peek_window(hwnd) ? hwnd : nullptr;
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName,
                                    DWORD dwStyle, int X, int Y, int nWidth, int nHeight,
                                    HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                    LPVOID lpParam) {
    return create_window(dwExStyle, lpClassName, lpWindowName, dwStyle, X, Y, nWidth, nHeight,
                         hWndParent, hMenu, hInstance, lpParam);
}

KVT_API BOOL WINAPI DestroyWindow(HWND hWnd) {
    return destroy_window(hWnd) ? TRUE : FALSE;
}

} // extern "C"
