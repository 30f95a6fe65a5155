// What the keyboard focus asks of the X server (the input focus, a window's map state, the
// stacking of the desktop's windows) and of the window core, through what it offers a display
// (a window's thread, whether it is enabled, the active window of its thread, activation).
#include "display/x11/x11_focus_site.h"

#include "display/x11/x11_connection.h"
#include "display/x11/x11_presenter.h"
#include "display/x11/x11_window_properties.h"
#include "user/display_inbound.h"

#include <X11/Xutil.h>
#include <cstring>

namespace kvt::display::x11 {
namespace {

class X11FocusSite final : public KeyboardFocus::Site {
  public:
    explicit X11FocusSite(Connection& connection) : connection_(connection) {}

    bool has_manager() override { return connection_.has_manager(); }

    ::Window server_focus() override {
        ::Window focus = 0;
        int revert_to = 0;
        XGetInputFocus(connection_.display(), &focus, &revert_to);
        connection_.requests_done();
        if (focus == None || focus == PointerRoot ||
            focus == DefaultRootWindow(connection_.display()))
            return 0;
        return focus;
    }

    bool can_take_focus(::Window w) override {
        std::shared_ptr<X11Presenter> presenter = connection_.presenter_of(w);
        if (!presenter || !presenter->shows_content() || connection_.broken()) return false;
        XWindowAttributes attributes{};
        bool viewable = XGetWindowAttributes(connection_.display(), w, &attributes) &&
                        attributes.map_state == IsViewable;
        connection_.requests_done();
        return viewable;
    }

    unsigned long set_focus(::Window w, Time time, bool tell_manager, ::Window focused) override {
        Display* d = connection_.display();
        if (tell_manager) {
            XEvent message{};
            message.xclient.type = ClientMessage;
            message.xclient.window = w;
            message.xclient.message_type = connection_.atoms().net_active_window;
            message.xclient.format = 32;
            message.xclient.data.l[0] = 1; // from an application
            message.xclient.data.l[1] = long(time);
            message.xclient.data.l[2] = long(focused);
            XSendEvent(d, DefaultRootWindow(d), False,
                       SubstructureNotifyMask | SubstructureRedirectMask, &message);
        }
        unsigned long serial = NextRequest(d);
        XSetInputFocus(d, w, RevertToParent, time);
        connection_.flush();
        return serial;
    }

    bool on_window_thread(::Window w) override {
        HWND hwnd = connection_.hwnd_of(w);
        return hwnd && kvt::user::window_on_calling_thread(hwnd);
    }

    bool enabled(::Window w) override {
        HWND hwnd = connection_.hwnd_of(w);
        return hwnd && kvt::user::window_enabled(hwnd);
    }

    ::Window active_of_thread(::Window w) override {
        HWND hwnd = connection_.hwnd_of(w);
        return hwnd ? connection_.xid_of(kvt::user::active_window_of_thread(hwnd)) : 0;
    }

    void activate(::Window w) override {
        if (HWND hwnd = connection_.hwnd_of(w)) kvt::user::window_focus_gained(hwnd);
    }

    void deactivate() override { kvt::user::program_focus_lost(); }

    // Without a manager the desktop's windows are the root's children, stacked bottom up.
    ::Window next_program_window(::Window gone) override {
        Display* d = connection_.display();
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window next = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned i = count; i-- > 0 && !next;)
                if (children[i] != gone && is_program_window(children[i])) next = children[i];
        }
        if (children) XFree(children);
        connection_.requests_done();
        return next;
    }

  private:
    // A window of the suite's programs that a user could type into: shown, placed by no
    // one but a manager (a pop-up is not), and marked with the suite's class.
    bool is_program_window(::Window w) {
        Display* d = connection_.display();
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable ||
            attributes.override_redirect || attributes.c_class != InputOutput)
            return false;
        XClassHint hint{};
        if (!XGetClassHint(d, w, &hint)) return false;
        bool ours = hint.res_class && std::strcmp(hint.res_class, suite_class) == 0;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return ours;
    }

    Connection& connection_;
};

} // namespace

std::unique_ptr<KeyboardFocus::Site> make_focus_site(Connection& connection) {
    return std::make_unique<X11FocusSite>(connection);
}

} // namespace kvt::display::x11
