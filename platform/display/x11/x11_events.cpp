// X events into the window core: Expose repaints from the surface, ConfigureNotify follows
// the user's moves through SetWindowPos, the close box becomes WM_SYSCOMMAND SC_CLOSE, focus
// becomes activation, and keys, buttons, motion and the wheel go down the input path.
#include "display/x11/x11_events.h"

#include "display/x11/x11_clipboard.h"
#include "display/x11/x11_lock_indicators.h"
#include "display/x11/x11_presenter.h"
#include "display/x11/x11_screen.h"
#include "user/dead_keys.h"
#include "user/input.h"
#include "user/keyboard_state.h"
#include "user/menus/menu.h"
#include "user/message_queue.h"
#include "user/window_internal.h"

#include <X11/Xutil.h>
#include <cairo.h>

namespace kvt::display::x11 {
namespace {

using kvt::user::WindowPtr;

constexpr short wheel_delta = 120;

struct Target {
    WindowPtr window;
    X11Presenter* presenter = nullptr;
};

Target target_of(Connection& connection, ::Window xid) {
    HWND hwnd = connection.hwnd_of(xid);
    if (!hwnd) return {};
    WindowPtr w = kvt::user::peek_window(hwnd);
    if (!w) return {};
    std::lock_guard lock(kvt::user::window_lock());
    auto* presenter = dynamic_cast<X11Presenter*>(w->presenter.get());
    if (!presenter) return {};
    return {w, presenter};
}

bool on_window_thread(const WindowPtr& w) {
    return w->thread == kvt::user::current_thread_id();
}

// A point of the X window in the layer's screen coordinates. The server's own root position
// is the true one while a drag moves the window under the pointer; an event another client
// made up carries only the window's.
POINT screen_point(const WindowPtr& w, bool synthetic, int x, int y, int x_root, int y_root) {
    if (!synthetic) return {x_root, y_root};
    std::lock_guard lock(kvt::user::window_lock());
    return {w->window_rect.left + x, w->window_rect.top + y};
}

void repaint(const Target& t, const RECT& area) {
    std::lock_guard lock(kvt::user::window_lock());
    if (!t.window->surface) return;
    cairo_surface_flush(t.window->surface);
    t.presenter->present(t.window->surface, area);
}

void configured(Connection& connection, const Target& t, const XConfigureEvent& event) {
    int x = event.x, y = event.y;
    if (!event.send_event) {
        // A real event under a reparenting manager is relative to its frame.
        ::Window child;
        XTranslateCoordinates(connection.display(), event.window,
                              DefaultRootWindow(connection.display()), 0, 0, &x, &y, &child);
    }
    RECT rect{x, y, x + event.width, y + event.height};
    if (!t.presenter->note_configured(rect, event.serial)) return;
    RECT current;
    DWORD style;
    {
        std::lock_guard lock(kvt::user::window_lock());
        current = t.window->window_rect;
        style = t.window->style;
    }
    if (style & WS_MINIMIZE) return;
    if (EqualRect(&rect, &current)) return;
    // Geometry changes run on the window's thread, where its procedure hears of them.
    if (!on_window_thread(t.window)) return;
    SetWindowPos(t.window->handle, nullptr, rect.left, rect.top, event.width, event.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void protocol_message(Connection& connection, const Target& t, const XClientMessageEvent& event) {
    const Atoms& atoms = connection.atoms();
    Atom protocol = Atom(event.data.l[0]);
    if (protocol == atoms.wm_delete_window) {
        // The manager's close (its close box or key): a disabled window (the owner of a modal
        // dialog) ignores it, as does one whose system menu has Close removed or greyed.
        if (IsWindowEnabled(t.window->handle) &&
            kvt::user::menus::system_menu_allows_close(t.window->handle))
            PostMessageA(t.window->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (protocol == atoms.wm_take_focus) {
        connection.keyboard().offered(t.presenter->xid(), Time(event.data.l[1]));
    } else if (protocol == atoms.net_wm_ping) {
        XClientMessageEvent reply = event;
        Display* d = connection.display();
        reply.window = DefaultRootWindow(d);
        XSendEvent(d, reply.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
}

// The wheel turns for the focus window (the active one without a focus), as on NT 4.
void post_wheel(POINT screen, int delta) {
    std::shared_ptr<kvt::user::ThreadQueue> queue;
    if (WindowPtr fg = kvt::user::peek_window(GetForegroundWindow()))
        queue = kvt::user::find_queue(fg->thread);
    if (!queue) queue = kvt::user::current_queue_ptr();
    HWND target = queue->focus ? queue->focus : queue->active;
    if (!target) return;
    MSG msg{};
    msg.hwnd = target;
    msg.message = WM_MOUSEWHEEL;
    WORD keys = WORD(kvt::user::mouse_key_flags());
    msg.wParam = WPARAM((DWORD(WORD(SHORT(delta))) << 16) | keys);
    msg.lParam = LPARAM((DWORD(WORD(SHORT(screen.y))) << 16) | WORD(SHORT(screen.x)));
    msg.time = DWORD(kvt::user::now_ms());
    msg.pt = screen;
    kvt::user::post_to_queue(*queue, msg, true);
}

// The top-level window the server found under the pointer. While a button is held the server
// sends the pointer's events to the window pressed, wherever the pointer is: then the layer
// finds the window under it itself.
HWND window_under_pointer(const Target& t, unsigned state) {
    constexpr unsigned buttons_held =
        Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    return (state & buttons_held) ? nullptr : t.window->handle;
}

void button(const Target& t, const XButtonEvent& event, bool down) {
    POINT screen =
        screen_point(t.window, event.send_event, event.x, event.y, event.x_root, event.y_root);
    HWND under = window_under_pointer(t, event.state);
    switch (event.button) {
    case Button1:
        kvt::user::mouse_button_event(kvt::user::MouseButton::left, down, screen, under,
                                      uint32_t(event.time));
        break;
    case Button2:
        kvt::user::mouse_button_event(kvt::user::MouseButton::middle, down, screen, under,
                                      uint32_t(event.time));
        break;
    case Button3:
        kvt::user::mouse_button_event(kvt::user::MouseButton::right, down, screen, under,
                                      uint32_t(event.time));
        break;
    case Button4:
    case Button5:
        if (down) {
            kvt::user::mouse_move_event(screen, under);
            post_wheel(screen, event.button == Button4 ? wheel_delta : -wheel_delta);
        }
        break;
    default:
        break; // side buttons and the horizontal wheel have no Win32 message here
    }
}

// Whether the window taken down was iconified: a manager says so in the window's WM_STATE
// (a manager also takes a window down to frame it afresh); without one, whoever took it down
// meant it hidden.
bool iconified(Connection& connection, ::Window xid) {
    if (!connection.has_manager()) return true;
    const Atom wm_state = connection.atoms().wm_state;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long state = 0;
    if (XGetWindowProperty(connection.display(), xid, wm_state, 0, 2, False, wm_state, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 1)
        state = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    connection.requests_done();
    return state == IconicState;
}

void map_change(Connection& connection, const Target& t, bool mapped) {
    const bool hidden_as_icon = !mapped && iconified(connection, t.presenter->xid());
    auto change = t.presenter->note_mapped(mapped, hidden_as_icon);
    if (change == X11Presenter::StateChange::none) return;
    PostMessageA(t.window->handle, WM_SYSCOMMAND,
                 change == X11Presenter::StateChange::minimized ? SC_MINIMIZE : SC_RESTORE, 0);
}

} // namespace

void handle_event(Connection& connection, XEvent& event) {
    // An XKB event names no window: it is told by its type before anything reads one.
    if (handle_lock_indicator_event(connection, event)) return;
    if (event.xany.window == connection.utility_window()) {
        handle_clipboard_event(connection, event);
        return;
    }
    if (event.xany.window == DefaultRootWindow(connection.display())) {
        // The screen's size or work area: maximized windows fill the new one.
        if (handle_root_event(connection, event)) kvt::user::fit_maximized_windows();
        return;
    }
    if (event.type == SelectionNotify) {
        handle_dnd_selection(connection, event.xselection);
        return;
    }
    Target t = target_of(connection, event.xany.window);
    if (!t.window) return;
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        repaint(t, t.presenter->exposed(RECT{e.x, e.y, e.x + e.width, e.y + e.height}, e.serial));
        break;
    }
    case GraphicsExpose: {
        // A scroll's copy found part of its source covered: that part comes from the surface.
        const XGraphicsExposeEvent& e = event.xgraphicsexpose;
        repaint(t, RECT{e.x, e.y, e.x + e.width, e.y + e.height});
        connection.keyboard().became_viewable(t.presenter->xid());
        break;
    }
    case ConfigureNotify:
        if (event.xconfigure.window == t.presenter->xid())
            configured(connection, t, event.xconfigure);
        break;
    case MapNotify:
        map_change(connection, t, true);
        connection.keyboard().became_viewable(t.presenter->xid());
        break;
    case UnmapNotify:
        map_change(connection, t, false);
        break;
    case PropertyNotify:
        // A manager that notes the iconic state only after it took the window down: the
        // unmap was then read as a reframing, and the state tells now.
        if (event.xproperty.atom == connection.atoms().wm_state &&
            event.xproperty.window == t.presenter->xid() && t.presenter->unmapped())
            map_change(connection, t, false);
        break;
    case ClientMessage:
        if (event.xclient.message_type == connection.atoms().wm_protocols)
            protocol_message(connection, t, event.xclient);
        else
            handle_dnd_message(connection, event.xclient);
        break;
    case FocusIn:
        connection.keyboard().focus_in(t.presenter->xid(), event.xfocus.serial, event.xfocus.mode,
                                       event.xfocus.detail);
        break;
    case FocusOut:
        connection.keyboard().focus_out(t.presenter->xid(), event.xfocus.serial, event.xfocus.mode,
                                        event.xfocus.detail);
        break;
    case KeyPress:
    case KeyRelease:
        connection.keyboard().input_at(event.xkey.time);
        // The layer's own layout makes the characters; X tells only which keys are dead.
        if (event.type == KeyPress) {
            bool shifted = event.xkey.state & ShiftMask;
            kvt::user::note_x_keysym(event.xkey.keycode, shifted,
                                     XLookupKeysym(&event.xkey, shifted ? 1 : 0));
        }
        kvt::user::key_event(event.xkey.keycode, event.type == KeyPress);
        break;
    case ButtonPress:
    case ButtonRelease:
        connection.keyboard().input_at(event.xbutton.time);
        if (event.type == ButtonPress && event.xbutton.button <= Button3)
            connection.keyboard().clicked(t.presenter->xid(), event.xbutton.time);
        button(t, event.xbutton, event.type == ButtonPress);
        break;
    case MotionNotify:
        kvt::user::mouse_move_event(screen_point(t.window, event.xmotion.send_event,
                                                 event.xmotion.x, event.xmotion.y,
                                                 event.xmotion.x_root, event.xmotion.y_root),
                                    window_under_pointer(t, event.xmotion.state));
        break;
    default:
        break;
    }
}

void end_of_batch(Connection& connection) {
    connection.keyboard().end_of_batch();
}

} // namespace kvt::display::x11
