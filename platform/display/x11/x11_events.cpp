// X events into the window core: Expose repaints from the surface, ConfigureNotify follows
// the user's moves through SetWindowPos, the close box becomes WM_SYSCOMMAND SC_CLOSE, focus
// becomes activation, and keys, buttons, motion and the wheel go down the input path.
#include "display/x11/x11_events.h"

#include "display/x11/x11_clipboard.h"
#include "display/x11/x11_lock_indicators.h"
#include "display/x11/x11_presenter.h"
#include "display/x11/x11_screen.h"
#include "user/display_inbound.h"
#include "user/dead_keys.h"
#include "user/input.h"

#include <X11/Xutil.h>

namespace kvt::display::x11 {
namespace {

constexpr short wheel_delta = 120;

// The window an event is for, and its presenter, kept alive while the event is handled.
struct Target {
    HWND hwnd = nullptr;
    std::shared_ptr<X11Presenter> presenter;
};

Target target_of(Connection& connection, ::Window xid) {
    HWND hwnd = connection.hwnd_of(xid);
    std::shared_ptr<X11Presenter> presenter = connection.presenter_of(xid);
    if (!hwnd || !presenter) return {};
    return {hwnd, std::move(presenter)};
}

// A point of the X window in the layer's screen coordinates. The server's own root position
// is the true one while a drag moves the window under the pointer; an event another client
// made up carries only the window's.
POINT screen_point(const Target& t, bool synthetic, int x, int y, int x_root, int y_root) {
    if (!synthetic) return {x_root, y_root};
    POINT origin = t.presenter->origin();
    return {origin.x + x, origin.y + y};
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
    kvt::user::window_configured(t.hwnd, rect);
}

void protocol_message(Connection& connection, const Target& t, const XClientMessageEvent& event) {
    const Atoms& atoms = connection.atoms();
    Atom protocol = Atom(event.data.l[0]);
    if (protocol == atoms.wm_delete_window) {
        kvt::user::window_close_asked(t.hwnd);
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

// The top-level window the server found under the pointer. While a button is held the server
// sends the pointer's events to the window pressed, wherever the pointer is: then the layer
// finds the window under it itself.
HWND window_under_pointer(const Target& t, unsigned state) {
    constexpr unsigned buttons_held =
        Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    return (state & buttons_held) ? nullptr : t.hwnd;
}

void button(const Target& t, const XButtonEvent& event, bool down) {
    POINT screen = screen_point(t, event.send_event, event.x, event.y, event.x_root, event.y_root);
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
            kvt::user::mouse_wheel_event(screen,
                                         event.button == Button4 ? wheel_delta : -wheel_delta);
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
    // A window another client destroyed is taken down first: it was not minimized, and its
    // destruction (next) puts a new window in its place.
    if (!mapped && !connection.window_exists(t.presenter->xid())) return;
    const bool hidden_as_icon = !mapped && iconified(connection, t.presenter->xid());
    auto change = t.presenter->note_mapped(mapped, hidden_as_icon);
    if (change == X11Presenter::StateChange::none) return;
    kvt::user::window_iconified_by_display(t.hwnd, change == X11Presenter::StateChange::minimized);
}

void replace_destroyed(Connection& connection, const Target& t) {
    connection.remove_window(t.presenter->xid());
    if (const ::Window replacement = t.presenter->replace_destroyed_window())
        connection.add_window(replacement, t.hwnd, t.presenter);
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
        if (handle_root_event(connection, event)) kvt::user::screen_changed();
        return;
    }
    if (event.type == SelectionNotify) {
        handle_dnd_selection(connection, event.xselection);
        return;
    }
    Target t = target_of(connection, event.xany.window);
    if (!t.presenter) return;
    switch (event.type) {
    case Expose: {
        const XExposeEvent& e = event.xexpose;
        kvt::user::window_exposed(
            t.hwnd, t.presenter->exposed(RECT{e.x, e.y, e.x + e.width, e.y + e.height}, e.serial));
        break;
    }
    case GraphicsExpose: {
        // A scroll's copy found part of its source covered: that part comes from the surface.
        const XGraphicsExposeEvent& e = event.xgraphicsexpose;
        kvt::user::window_exposed(t.hwnd, RECT{e.x, e.y, e.x + e.width, e.y + e.height});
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
    case DestroyNotify:
        // The layer takes its own windows out of the table before destroying them: this one
        // went behind the core's back.
        if (event.xdestroywindow.window == t.presenter->xid()) replace_destroyed(connection, t);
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
        kvt::user::mouse_move_event(screen_point(t, event.xmotion.send_event, event.xmotion.x,
                                                 event.xmotion.y, event.xmotion.x_root,
                                                 event.xmotion.y_root),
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
