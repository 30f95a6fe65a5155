// Key and mouse events into messages: scan code, extended bit and transition bits in a key
// message's lParam; hit-testing, WM_SETCURSOR, WM_MOUSEACTIVATE and double clicks for mice.
#include "input.h"

#include "cursor.h"
#include "keyboard_state.h"
#include "keycode_table.h"
#include "menus/menu.h"
#include "messages.h"
#include "window_internal.h"

#include <cstdlib>

namespace kvt::user {
namespace {

UINT double_click_time = 500;

// Input goes to the thread of the foreground window; without one, to the thread that asks.
std::shared_ptr<ThreadQueue> input_queue(HWND* focus, HWND* active, HWND* capture) {
    std::shared_ptr<ThreadQueue> queue;
    if (WindowPtr fg = peek_window(GetForegroundWindow())) queue = find_queue(fg->thread);
    if (!queue) queue = current_queue_ptr();
    *focus = queue->focus;
    *active = queue->active;
    *capture = queue->capture;
    return queue;
}

MSG message_at(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, POINT pt) {
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wparam;
    msg.lParam = lparam;
    msg.time = DWORD(now_ms());
    msg.pt = pt;
    return msg;
}

UINT button_message(MouseButton button, bool down) {
    switch (button) {
    case MouseButton::left:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case MouseButton::right:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case MouseButton::middle:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
    return 0;
}

UINT button_vk(MouseButton button) {
    switch (button) {
    case MouseButton::left:
        return VK_LBUTTON;
    case MouseButton::right:
        return VK_RBUTTON;
    case MouseButton::middle:
        return VK_MBUTTON;
    }
    return 0;
}

// The window under the point, inside the top-level window the display found there when the
// event was made (while it is still shown): a window manager may hold a click back while the
// program opens another window at that place, and the click was not made on that one.
HWND window_under(POINT screen, HWND under) {
    if (WindowPtr top = peek_window(under); top && is_top_level(*top) && IsWindowVisible(under))
        return window_from_point_in(under, screen);
    return WindowFromPoint(screen);
}

// A disabled top-level window (the owner of a modal dialog) takes no mouse input; it hears
// only of the cursor, with the error hit code. A running menu loop takes the mouse itself:
// a click anywhere else closes the menu.
bool refused_by_disabled_window(HWND target, UINT client_message) {
    if (menus::menu_loop_running()) return false;
    HWND top = top_level_of(target);
    if (!top || IsWindowEnabled(top)) return false;
    send_message(top, WM_SETCURSOR, reinterpret_cast<WPARAM>(top),
                 MAKELPARAM(WORD(SHORT(HTERROR)), client_message));
    return true;
}

// Where a mouse event comes in: the thread of the foreground window, as for keys.
void queue_mouse(UINT client_message, POINT screen, bool is_press, HWND under,
                 uint32_t made_at = 0) {
    HWND focus, active, capture;
    auto queue = input_queue(&focus, &active, &capture);
    post_mouse_event(*queue, MouseEvent{client_message, screen, is_press, under, made_at, now_ms(),
                                        mouse_key_flags()});
}

} // namespace

std::optional<MSG> make_mouse_message(ThreadQueue& queue, const MouseEvent& event) {
    const UINT client_message = event.message;
    const POINT screen = event.screen;
    const bool is_press = event.is_press;
    const HWND capture = queue.capture;
    // A left press on a window's frame holds the mouse for that window until the button goes
    // up: its procedure captures the mouse when it handles the press (the move/size loop, a
    // caption button), but what the mouse does meanwhile may come before that.
    HWND& frame_press = queue.frame_press;
    bool held = !capture && !is_press && frame_press && peek_window(frame_press);
    HWND target = capture ? capture : held ? frame_press : window_under(screen, event.under);
    if (client_message == WM_LBUTTONUP) frame_press = nullptr;
    if (!target) return std::nullopt;
    if (!capture && !held && refused_by_disabled_window(target, client_message))
        return std::nullopt;
    LRESULT hit =
        capture ? HTCLIENT : send_message(target, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
    if (!peek_window(target)) return std::nullopt;
    if (client_message == WM_LBUTTONDOWN && !capture)
        frame_press = hit == HTCLIENT ? nullptr : target;
    if (!capture && !held) {
        send_message(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(hit, client_message));
        if (is_press) {
            HWND top = top_level_of(target);
            if (top && top != queue.active) {
                LRESULT how = send_message(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                           MAKELPARAM(hit, client_message));
                if (how == MA_ACTIVATE || how == MA_ACTIVATEANDEAT) {
                    BringWindowToTop(top);
                    activate_window(top, WA_CLICKACTIVE);
                }
                if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT) return std::nullopt;
            }
        }
    }
    UINT message = client_message;
    WindowPtr w = peek_window(target);
    if (!w) return std::nullopt;
    if (is_press) {
        LastClick& last_click = queue.last_click;
        bool dblclks = w->window_class && (w->window_class->style & CS_DBLCLKS);
        const bool display_time = event.made_at != 0;
        const uint64_t now = display_time ? event.made_at : event.came_at;
        // The display's clock is 32 bits of milliseconds and wraps.
        const uint64_t since = display_time ? uint32_t(event.made_at - uint32_t(last_click.time))
                                            : now - last_click.time;
        bool near = std::abs(screen.x - last_click.pos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                    std::abs(screen.y - last_click.pos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (last_click.hwnd == target && last_click.message == client_message &&
            last_click.display_time == display_time && since <= double_click_time && near) {
            if (dblclks || hit != HTCLIENT)
                message = client_message + (WM_LBUTTONDBLCLK - WM_LBUTTONDOWN);
            last_click = {}; // a third click starts over
        } else {
            last_click = {target, client_message, now, display_time, screen};
        }
    }
    MSG msg{};
    msg.hwnd = target;
    msg.time = DWORD(event.came_at);
    msg.pt = screen;
    if (hit == HTCLIENT) {
        POINT local = screen;
        ScreenToClient(target, &local);
        msg.message = message;
        msg.wParam = event.key_flags;
        msg.lParam = MAKELPARAM(local.x, local.y);
    } else {
        msg.message = message - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        msg.wParam = WPARAM(hit);
        msg.lParam = MAKELPARAM(screen.x, screen.y);
    }
    return msg;
}

bool key_event(unsigned x_keycode, bool down) {
    auto key = key_from_x_keycode(x_keycode);
    if (!key) return false;
    UINT vk = key->vk;
    if (key->vk_without_numlock && !async_key_toggled(VK_NUMLOCK)) vk = key->vk_without_numlock;
    bool was_down = async_key_down(vk);
    note_async_key_sided(vk, key->scan, key->extended, down);
    bool alt = async_key_down(VK_MENU);
    bool control = async_key_down(VK_CONTROL);

    HWND focus, active, capture;
    auto queue = input_queue(&focus, &active, &capture);
    HWND target = focus ? focus : active;
    // Alt makes system keys (not with Ctrl: that is AltGr); F10 is the menu key; without a
    // focus window keys go to the active one as system keys.
    bool sys = (alt && !control) || vk == VK_F10 || (!focus && active);
    if (vk == VK_MENU && !down) sys = !control;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    DWORD bits = 1 | (DWORD(key->scan) << 16);
    if (key->extended) bits |= DWORD(KF_EXTENDED) << 16;
    if (alt && (sys || vk == VK_MENU) && !control) bits |= DWORD(KF_ALTDOWN) << 16;
    if (!down || was_down) bits |= DWORD(KF_REPEAT) << 16; // the previous state: down
    if (!down) bits |= DWORD(KF_UP) << 16;
    post_to_queue(*queue, message_at(target, message, vk, LPARAM(bits), cursor_position()), true);
    return true;
}

void mouse_move_event(POINT screen, HWND under) {
    move_cursor_to(screen);
    queue_mouse(WM_MOUSEMOVE, cursor_position(), false, under);
}

void mouse_button_event(MouseButton button, bool down, POINT screen, HWND under, uint32_t made_at) {
    move_cursor_to(screen);
    note_async_key(button_vk(button), down);
    queue_mouse(button_message(button, down), cursor_position(), down, under, made_at);
}

} // namespace kvt::user

extern "C" {

KVT_API UINT WINAPI GetDoubleClickTime(void) {
    return kvt::user::double_click_time;
}

} // extern "C"
