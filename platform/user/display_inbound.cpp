// The window core's side of what a display backend reports: each report found by the
// window's handle and carried out as the core carries out its own requests.
#include "display_inbound.h"

#include "drop_files.h"
#include "input.h"
#include "keyboard_state.h"
#include "menus/menu.h"
#include "message_queue.h"
#include "window_internal.h"

#include <cairo.h>
#include <poll.h>

namespace kvt::user {

void window_configured(HWND hwnd, const RECT& window_rect) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return;
    RECT current;
    DWORD style;
    DWORD thread;
    {
        std::lock_guard lock(window_lock());
        current = w->window_rect;
        style = w->style;
        thread = w->thread;
    }
    if (style & WS_MINIMIZE) return;
    if (EqualRect(&window_rect, &current)) return;
    // Geometry changes run on the window's thread, where its procedure hears of them.
    if (thread != current_thread_id()) return;
    SetWindowPos(hwnd, nullptr, window_rect.left, window_rect.top,
                 window_rect.right - window_rect.left, window_rect.bottom - window_rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void window_close_asked(HWND hwnd) {
    // A disabled window (the owner of a modal dialog) ignores it, as does one whose system
    // menu has Close removed or greyed.
    if (!peek_window(hwnd)) return;
    if (IsWindowEnabled(hwnd) && menus::system_menu_allows_close(hwnd))
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void window_iconified_by_display(HWND hwnd, bool iconified) {
    if (!peek_window(hwnd)) return;
    PostMessageA(hwnd, WM_SYSCOMMAND, iconified ? SC_MINIMIZE : SC_RESTORE, 0);
}

void window_exposed(HWND hwnd, const RECT& area) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return;
    std::lock_guard lock(window_lock());
    if (!w->surface || !w->presenter) return;
    cairo_surface_flush(w->surface);
    w->presenter->present(w->surface, area);
}

void screen_changed() {
    fit_maximized_windows();
}

void window_focus_gained(HWND hwnd) {
    if (peek_window(hwnd)) activate_window(hwnd, WA_ACTIVE);
}

void program_focus_lost() {
    activate_window(nullptr, WA_INACTIVE);
}

bool window_on_calling_thread(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return false;
    std::lock_guard lock(window_lock());
    return w->thread == current_thread_id();
}

bool window_enabled(HWND hwnd) {
    return peek_window(hwnd) && IsWindowEnabled(hwnd);
}

HWND active_window_of_thread(HWND hwnd) {
    WindowPtr w = peek_window(hwnd);
    if (!w) return nullptr;
    DWORD thread;
    {
        std::lock_guard lock(window_lock());
        thread = w->thread;
    }
    std::shared_ptr<ThreadQueue> queue = find_queue(thread);
    return queue ? queue->active : nullptr;
}

// The wheel turns for the focus window (the active one without a focus), as on NT 4.
void mouse_wheel_event(POINT screen, int delta) {
    std::shared_ptr<ThreadQueue> queue;
    if (WindowPtr fg = peek_window(GetForegroundWindow())) queue = find_queue(fg->thread);
    if (!queue) queue = current_queue_ptr();
    HWND target = queue->focus ? queue->focus : queue->active;
    if (!target) return;
    MSG msg{};
    msg.hwnd = target;
    msg.message = WM_MOUSEWHEEL;
    WORD keys = WORD(mouse_key_flags());
    msg.wParam = WPARAM((DWORD(WORD(SHORT(delta))) << 16) | keys);
    msg.lParam = LPARAM((DWORD(WORD(SHORT(screen.y))) << 16) | WORD(SHORT(screen.x)));
    msg.time = DWORD(now_ms());
    msg.pt = screen;
    post_to_queue(*queue, msg, true);
}

bool window_takes_drop_at(HWND top, POINT screen) {
    HWND target = drop_target_at(screen);
    return target && top_level_of(target) == top;
}

void watch_display_descriptor(int fd, std::function<void()> readable) {
    current_queue().reactor.watch(fd, POLLIN,
                                  [readable = std::move(readable)](int, short) { readable(); });
}

} // namespace kvt::user
