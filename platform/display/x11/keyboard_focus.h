// KeyboardFocus: which of the process's X windows holds the keyboard, from the focus events
// the server sends and the focus the window core asks for. It keeps the focus as the server
// last told it and as the layer last asked for it, tells events that are history from news,
// and passes the keyboard on where the server would not: a disabled owner to the window its
// thread has active, a click to the window active without the keyboard, a window that goes
// holding it to the next window of the desktop's programs. What it asks of the server and the
// core goes through its Site, so that it can be tested without either.
#pragma once

namespace kvt::display::x11 {

// X's Window and Time, without Xlib's headers and their macros.
using XWindowId = unsigned long;
using XServerTime = unsigned long;
inline constexpr XServerTime current_time = 0; // X's CurrentTime

class KeyboardFocus {
  public:
    class Site {
      public:
        virtual ~Site() = default;
        virtual bool has_manager() = 0;
        // The window of ours or another program's that holds the keyboard now, asked of the
        // server; 0 when none does (the root, PointerRoot, None).
        virtual XWindowId server_focus() = 0;
        // Whether the server would give the window the focus: shown and viewable.
        virtual bool can_take_focus(XWindowId w) = 0;
        // Asks the server for the focus (with `tell_manager`, the manager hears first that
        // the program activates `w` instead of `focused`); the serial of the request.
        virtual unsigned long set_focus(XWindowId w, XServerTime time, bool tell_manager,
                                        XWindowId focused) = 0;
        // The window core, for the window the X window shows.
        virtual bool on_window_thread(XWindowId w) = 0;
        virtual bool enabled(XWindowId w) = 0;
        // The X window of the window active for the thread of `w`'s window; 0 for none.
        virtual XWindowId active_of_thread(XWindowId w) = 0;
        // The calling thread's core makes the window active, or none.
        virtual void activate(XWindowId w) = 0;
        virtual void deactivate() = 0;
        // The topmost window of the desktop's programs the server shows, other than `gone`;
        // 0 for none.
        virtual XWindowId next_program_window(XWindowId gone) = 0;
    };

    // A manager that offers the focus (WM_TAKE_FOCUS) is not told of the taking: it would
    // offer again.
    enum class Manager { tell, offered };

    explicit KeyboardFocus(Site& site) : site_(site) {}

    // The server time of the latest user input, for requests a manager judges by it.
    void input_at(XServerTime time) { last_input_ = time; }
    XServerTime last_input() const { return last_input_; }

    // The core made the window active: the keyboard goes to it now, or once it can take it.
    void activate_requested(XWindowId w);
    // Gives the window the focus now if the server can; `time` is the event that asked.
    void take(XWindowId w, XServerTime time = current_time, Manager manager = Manager::tell);
    // The manager offers the focus: a disabled window (the owner of a modal dialog) passes it
    // on to the window its thread has active, as clicking a disabled owner activates its dialog.
    void offered(XWindowId w, XServerTime time);
    // The window was mapped or exposed: a focus asked for before it could take one is given.
    void became_viewable(XWindowId w);
    // A click in the window.
    void clicked(XWindowId w, XServerTime time);
    // The server's focus events (their serial, mode and detail as sent).
    void focus_in(XWindowId w, unsigned long serial, int mode, int detail);
    void focus_out(XWindowId w, unsigned long serial, int mode, int detail);
    // After each batch of events: a focus that left and did not come back to one of our
    // windows deactivates the program.
    void end_of_batch();
    // The window is about to be unmapped (hidden, or on its way to destruction).
    void window_hiding(XWindowId w);
    // The window is destroyed.
    void window_gone(XWindowId w);
    // Another client destroyed the window and `replacement` now shows what it showed: the
    // keyboard it held (or was to get) goes to the replacement once that can take it.
    void window_replaced(XWindowId gone, XWindowId replacement);

    XWindowId focused() const { return focused_; }

  private:
    bool stale(bool focus_in, XWindowId w, unsigned long serial);

    Site& site_;
    XWindowId focused_ = 0; // as the server last told it or the layer last asked
    XWindowId wanted_ = 0;  // asked for before the window could take it
    unsigned long request_serial_ = 0;
    bool following_server_ = false; // the core follows a focus the server reported
    XWindowId left_ = 0;            // the focus left it in this batch and has not come back
    XWindowId lost_ = 0;            // the focus left it in an earlier batch, for no window of ours
    XWindowId hidden_holding_ = 0;  // unmapped while it held the keyboard, which went nowhere
    XServerTime last_input_ = current_time;
};

} // namespace kvt::display::x11
