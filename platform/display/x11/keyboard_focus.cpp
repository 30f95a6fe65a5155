// The keyboard focus of the process's X windows: the rules that decide, from the server's
// focus events and the core's activations, which window holds the keyboard.
#include "display/x11/keyboard_focus.h"

#include <X11/X.h>

namespace kvt::display::x11 {
namespace {

// Grabs and the pointer's own focus say nothing of where the keys go.
bool ignored_focus_change(int mode, int detail) {
    return mode == NotifyGrab || mode == NotifyUngrab || detail == NotifyPointer ||
           detail == NotifyInferior;
}

} // namespace

void KeyboardFocus::activate_requested(XWindowId w) {
    if (following_server_) return; // the server gave it: nothing to ask
    wanted_ = w;
    take(w);
}

void KeyboardFocus::take(XWindowId w, XServerTime time, Manager manager) {
    // The server refuses the focus to a window not yet viewable; the map or the first
    // exposure brings it back here.
    if (!site_.can_take_focus(w)) return;
    if (time == current_time) time = last_input_;
    // The manager is told first, so that its idea of the active window (its stacking, its
    // task list) follows; the focus is set too, as a manager that prevents focus stealing
    // would refuse a request without a user's timestamp.
    const bool tell = manager == Manager::tell && site_.has_manager();
    request_serial_ = site_.set_focus(w, time, tell, focused_);
    focused_ = w;
    if (wanted_ == w) wanted_ = 0;
}

void KeyboardFocus::offered(XWindowId w, XServerTime time) {
    XWindowId target = w;
    if (!site_.enabled(w))
        if (XWindowId active = site_.active_of_thread(w)) target = active;
    take(target, time, Manager::offered);
}

void KeyboardFocus::became_viewable(XWindowId w) {
    if (wanted_ == w) take(w);
}

// A click in the active window gives the keyboard back to it when the server has it
// elsewhere, as a click on a program's window on Windows makes that program the foreground
// one: the server ignores a focus request older than another program's latest (a window
// activated by a network event, say), and the window, active in its own program's eyes, would
// not ask again.
void KeyboardFocus::clicked(XWindowId w, XServerTime time) {
    if (!site_.on_window_thread(w)) return;
    if (site_.active_of_thread(w) != w) return; // activation asks
    if (site_.server_focus() != w) take(w, time);
}

// A focus event from before the layer's latest focus request is history, except a focus
// that is still there: the server ignores a request whose time is older than its last focus
// change, and then no later event will tell where the focus is.
bool KeyboardFocus::stale(bool focus_in, XWindowId w, unsigned long serial) {
    if (serial >= request_serial_) return false;
    if (!focus_in) return true;
    return site_.server_focus() != w;
}

void KeyboardFocus::focus_in(XWindowId w, unsigned long serial, int mode, int detail) {
    if (ignored_focus_change(mode, detail) || stale(true, w, serial)) return;
    left_ = 0;
    lost_ = 0;
    hidden_holding_ = 0;
    focused_ = w;
    if (!site_.on_window_thread(w)) return;
    if (!site_.enabled(w)) {
        // Focus put on a disabled owner from outside goes on to the window it waits for.
        XWindowId active = site_.active_of_thread(w);
        if (active && active != w) take(active);
        return;
    }
    if (site_.active_of_thread(w) != w) {
        following_server_ = true;
        site_.activate(w);
        following_server_ = false;
    }
}

void KeyboardFocus::focus_out(XWindowId w, unsigned long serial, int mode, int detail) {
    if (ignored_focus_change(mode, detail) || stale(false, w, serial)) return;
    left_ = w;
    if (focused_ == w) focused_ = 0;
}

void KeyboardFocus::end_of_batch() {
    XWindowId left = left_;
    left_ = 0;
    if (left) lost_ = left;
    if (!left || !site_.on_window_thread(left)) return;
    // The keyboard went to another program: this one is no longer active.
    if (site_.active_of_thread(left) == left) site_.deactivate();
}

// Without a manager the server takes the keyboard from a window it unmaps and gives it to no
// one; whether the window held it is asked now, as the focus-out the unmapping brings may be
// read before the window goes and would leave no trace of it.
void KeyboardFocus::window_hiding(XWindowId w) {
    if (site_.has_manager()) return;
    if (focused_ == w || site_.server_focus() == w) hidden_holding_ = w;
}

void KeyboardFocus::window_gone(XWindowId w) {
    if (wanted_ == w) wanted_ = 0;
    if (left_ == w) left_ = 0;
    if (lost_ == w) lost_ = 0;
    const bool hidden_holding = hidden_holding_ == w;
    if (hidden_holding) hidden_holding_ = 0;
    if (focused_ != w && !hidden_holding) return; // the core gave the keyboard on already
    if (focused_ == w) focused_ = 0;
    // A manager passes the keyboard on itself. Without one the server leaves it with no
    // window, and keys typed then are lost: as on Windows, the next window of the desktop's
    // programs takes it, and its program, told by the server, activates it.
    if (wanted_ || site_.has_manager()) return;
    if (XWindowId now = site_.server_focus(); now != 0 && now != w) return;
    if (XWindowId next = site_.next_program_window(w)) {
        request_serial_ = site_.set_focus(next, last_input_, false, 0);
        focused_ = next;
    }
}

// The server took the keyboard from the destroyed window before the destruction was read (its
// focus-out in this batch or an earlier one, to no window since): that counts as held.
void KeyboardFocus::window_replaced(XWindowId gone, XWindowId replacement) {
    const bool lost_here =
        (left_ == gone || lost_ == gone || hidden_holding_ == gone) && site_.server_focus() == 0;
    const bool held = focused_ == gone || wanted_ == gone || lost_here;
    if (focused_ == gone) focused_ = 0;
    if (left_ == gone) left_ = 0;
    if (lost_ == gone) lost_ = 0;
    if (hidden_holding_ == gone) hidden_holding_ = 0;
    if (wanted_ == gone) wanted_ = 0;
    if (held) wanted_ = replacement;
}

} // namespace kvt::display::x11
