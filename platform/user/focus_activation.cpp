// Activation, focus and capture: which top-level window is active, which window gets the
// keys and which one the mouse, with Win32's messages as each moves.
#include "messages.h"
#include "window_internal.h"

#include <algorithm>
#include <atomic>

namespace kvt::user {
namespace {

std::atomic<HWND> foreground{nullptr};

bool belongs_to_thread(const WindowPtr& w) {
    std::lock_guard lock(window_lock());
    return w->thread == current_thread_id();
}

void send_activate_app(DWORD thread, bool active, DWORD other_thread) {
    for (HWND top : top_level_windows()) {
        WindowPtr w = peek_window(top);
        if (w && w->thread == thread) send_message(top, WM_ACTIVATEAPP, active, other_thread);
    }
}

// A window that becomes active comes above the other top-level windows, as a click on a
// window behind others brings it forward; the popups it owns come with it and stay above it,
// as Win32 keeps an owned window above its owner (without a window manager nothing else
// would: a tool window shown while its owner's dialog was up ended below the owner).
void bring_to_top(HWND hwnd) {
    bool below_another;
    {
        std::lock_guard lock(window_lock());
        WindowPtr w = peek_window(hwnd);
        if (!w || w->parent || !(w->style & WS_VISIBLE)) return;
        const std::vector<HWND>& order = top_level_order();
        auto first_fitting = std::find_if(order.begin(), order.end(), [&](HWND h) {
            WindowPtr t = peek_window(h);
            // Topmost windows stay above one that is not.
            return t && (!(t->ex_style & WS_EX_TOPMOST) || (w->ex_style & WS_EX_TOPMOST));
        });
        below_another = first_fitting != order.end() && *first_fitting != hwnd;
    }
    // The z-order keeps the windows it owns above it: they come forward with it.
    if (below_another)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The display's keyboard follows the active window, so that keys typed anywhere reach it
// whether the pointer is over it or not.
void give_display_focus(HWND hwnd) {
    std::lock_guard lock(window_lock());
    WindowPtr w = peek_window(hwnd);
    if (w && w->presenter) w->presenter->activate();
}

} // namespace

void activate_window(HWND hwnd, WORD how) {
    ThreadQueue& queue = current_queue();
    HWND old = queue.active;
    if (old == hwnd) return;
    if (old && !peek_window(old)) old = nullptr;
    queue.active = hwnd;
    if (old) {
        send_message(old, WM_NCACTIVATE, FALSE, 0);
        send_message(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)),
                     reinterpret_cast<LPARAM>(hwnd));
    }
    HWND previous_foreground = foreground.load();
    WindowPtr fg = peek_window(previous_foreground);
    DWORD fg_thread = fg ? fg->thread : 0;
    if (hwnd) {
        foreground = hwnd;
        if (fg_thread != queue.thread_id) {
            // The application's turn: its windows hear that it became active.
            if (fg_thread && fg)
                SendNotifyMessageA(previous_foreground, WM_ACTIVATEAPP, FALSE, queue.thread_id);
            send_activate_app(queue.thread_id, true, fg_thread);
        }
        if (!peek_window(hwnd) || queue.active != hwnd) return; // a handler moved it on
        bring_to_top(hwnd);
        give_display_focus(hwnd);
        send_message(hwnd, WM_NCACTIVATE, TRUE, 0);
        send_message(hwnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(hwnd)),
                     reinterpret_cast<LPARAM>(old));
    } else {
        if (fg_thread == queue.thread_id) {
            foreground = nullptr;
            send_activate_app(queue.thread_id, false, 0);
        }
        if (queue.focus) set_focus(nullptr);
    }
}

HWND set_focus(HWND hwnd) {
    ThreadQueue& queue = current_queue();
    HWND old = queue.focus;
    if (old == hwnd) return old;
    if (old && !peek_window(old)) old = nullptr;
    queue.focus = hwnd;
    if (old) send_message(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && queue.focus == hwnd && peek_window(hwnd))
        send_message(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

void forget_window_state(const Window& window) {
    ThreadQueue& queue = current_queue();
    HWND hwnd = window.handle;
    auto inside = [&](HWND h) { return h && (h == hwnd || IsChild(hwnd, h)); };
    if (inside(queue.focus)) {
        // The focus goes back to the parent, or nowhere; the dying window hears nothing more.
        HWND parent = window.parent && !inside(window.parent) ? window.parent : nullptr;
        queue.focus = nullptr;
        if (parent && peek_window(parent)) set_focus(parent);
    }
    if (inside(queue.capture)) queue.capture = nullptr;
    if (queue.active == hwnd) {
        queue.active = nullptr;
        if (HWND next = next_to_activate(hwnd))
            activate_window(next, WA_ACTIVE);
        else if (foreground.load() == hwnd)
            foreground = nullptr;
    }
}

HWND next_to_activate(HWND going) {
    auto can_take = [&](const WindowPtr& t) {
        return t && t->handle != going && t->thread == current_thread_id() && !t->destroying &&
               !t->parent && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED);
    };
    std::lock_guard lock(window_lock());
    WindowPtr w = peek_window(going);
    if (w)
        if (WindowPtr owner = peek_window(w->owner); can_take(owner)) return owner->handle;
    for (HWND top : top_level_order())
        if (can_take(peek_window(top))) return top;
    return nullptr;
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API HWND WINAPI SetFocus(HWND hWnd) {
    if (hWnd) {
        WindowPtr w = find_window(hWnd);
        if (!w) return nullptr;
        if (!belongs_to_thread(w)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        if (!IsWindowEnabled(hWnd)) return nullptr;
        // Focusing a window activates its top-level window first.
        HWND top = top_level_of(hWnd);
        if (current_queue().active != top) activate_window(top, WA_ACTIVE);
        if (!peek_window(hWnd)) return nullptr;
    }
    return set_focus(hWnd);
}

KVT_API HWND WINAPI GetFocus(void) {
    return current_queue().focus;
}

KVT_API HWND WINAPI SetActiveWindow(HWND hWnd) {
    ThreadQueue& queue = current_queue();
    HWND old = queue.active;
    if (hWnd) {
        WindowPtr w = find_window(hWnd);
        if (!w) return nullptr;
        if (!belongs_to_thread(w)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        hWnd = top_level_of(hWnd);
    }
    activate_window(hWnd, WA_ACTIVE);
    return old;
}

KVT_API HWND WINAPI GetActiveWindow(void) {
    return current_queue().active;
}

KVT_API BOOL WINAPI SetForegroundWindow(HWND hWnd) {
    WindowPtr w = find_window(hWnd);
    if (!w) return FALSE;
    if (!belongs_to_thread(w)) {
        // Another thread's window: it activates itself when it next runs.
        foreground = top_level_of(hWnd);
        return TRUE;
    }
    BringWindowToTop(top_level_of(hWnd));
    activate_window(top_level_of(hWnd), WA_ACTIVE);
    return TRUE;
}

KVT_API HWND WINAPI GetForegroundWindow(void) {
    return foreground.load();
}

KVT_API HWND WINAPI SetCapture(HWND hWnd) {
    ThreadQueue& queue = current_queue();
    HWND old = queue.capture;
    if (hWnd && !find_window(hWnd)) return nullptr;
    queue.capture = hWnd;
    if (old && old != hWnd) send_message(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

KVT_API BOOL WINAPI ReleaseCapture(void) {
    ThreadQueue& queue = current_queue();
    HWND old = queue.capture;
    queue.capture = nullptr;
    if (old) send_message(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

KVT_API HWND WINAPI GetCapture(void) {
    return current_queue().capture;
}

} // extern "C"
