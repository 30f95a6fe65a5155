// The process's one X connection: opened once (with Xlib's thread support), its descriptor
// watched by the reactor of the first thread that shows a window, the atoms the backend
// speaks, and the table from X windows to the HWNDs they show.
#pragma once

#include "display/x11/keyboard_focus.h"
#include "user/icons.h"
#include "win/types.h"

#include <X11/Xlib.h>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace kvt::display::x11 {

struct Atoms {
    Atom wm_protocols;
    Atom wm_delete_window;
    Atom net_wm_ping;
    Atom net_wm_name;
    Atom utf8_string;
    Atom xdnd_aware;
    Atom xdnd_enter;
    Atom xdnd_position;
    Atom xdnd_status;
    Atom xdnd_leave;
    Atom xdnd_drop;
    Atom xdnd_finished;
    Atom xdnd_selection;
    Atom xdnd_type_list;
    Atom xdnd_action_copy;
    Atom text_uri_list;
    Atom drop_property; // where a dropped selection is converted to
    Atom clipboard;
    Atom targets;
    Atom text;
    Atom clipboard_property; // where the outside clipboard's text is converted to
    Atom wm_take_focus;
    Atom wm_state;
    Atom motif_wm_hints;
    Atom net_wm_pid;
    Atom net_wm_icon;
    Atom net_wm_window_type;
    Atom net_wm_window_type_normal;
    Atom net_wm_window_type_dialog;
    Atom net_wm_window_type_popup_menu;
    Atom net_wm_window_type_combo;
    Atom net_wm_window_type_tooltip;
    Atom net_active_window;
    Atom net_supporting_wm_check;
    Atom net_supported;
    Atom net_workarea;
    Atom net_current_desktop;
    Atom net_wm_moveresize;
};

class X11Presenter;

class Connection {
  public:
    // The connection, opened at the first call; null when no display can be opened (the
    // caller falls back to headless). Never destroyed: it lives as long as the process.
    static Connection* get();
    // The connection if get() has opened it; null otherwise (nothing is opened).
    static Connection* opened();

    Display* display() const { return display_; }
    const Atoms& atoms() const { return atoms_; }
    bool broken() const { return broken_; }
    // An unmapped window of the connection's own: owner and requestor of selections.
    ::Window utility_window() const { return utility_window_; }

    // The table of the process's X windows: the window each shows and its presenter.
    void add_window(::Window xid, HWND hwnd, std::shared_ptr<X11Presenter> presenter);
    void remove_window(::Window xid);
    HWND hwnd_of(::Window xid) const;
    ::Window xid_of(HWND hwnd) const;
    std::shared_ptr<X11Presenter> presenter_of(::Window xid) const;
    // Whether the server still has the window (a round trip; no error is reported).
    bool window_exists(::Window xid);
    // The window was destroyed by another client: errors about it that requests still on
    // their way bring are expected, and not reported.
    void note_destroyed_elsewhere(::Window xid);

    // The server's own cursor of the shape (made once, kept); the arrow for an application's
    // cursor, which has an image of its own.
    Cursor font_cursor(kvt::user::PointerShape shape);
    // A cursor of the program's own, from its black-and-white image and mask (made once for
    // each handle); 0 when there is no image.
    Cursor image_cursor(HCURSOR cursor, const kvt::user::IconPtr& icon);

    // Whether a window manager runs on the screen: the root names its window, and that window
    // names itself.
    bool has_manager();
    // The top-left corners of the windows shown on the screen, every program's (a manager's
    // frames stand for the windows they hold).
    std::vector<POINT> shown_window_corners();

    // Which of the process's windows holds the keyboard.
    KeyboardFocus& keyboard() { return *keyboard_; }

    // Makes the calling thread's reactor read the connection, unless one already does.
    void watch_from_current_thread();
    // To call after requests made outside the reactor's read (a reply waited for, a flush):
    // Xlib may have queued events meanwhile without the descriptor staying readable, so the
    // reactor is told to look. An event left there waits for the next one to arrive.
    void requests_done();
    // Sends what is buffered, then as requests_done: a flush reads what the server has sent.
    void flush();

  private:
    Connection(Display* display);
    void drain();
    static int on_error(Display*, XErrorEvent*);
    static void on_io_error_exit(Display*, void*);
    // The window that `of` names in _NET_SUPPORTING_WM_CHECK, 0 when none; nothing when `of`
    // is no window (any more).
    std::optional<::Window> manager_check_window(::Window of);

    Display* display_;
    Atoms atoms_{};
    ::Window utility_window_ = 0;
    int kick_fd_ = -1; // an eventfd watched beside the X descriptor
    bool watched_ = false;
    bool broken_ = false;
    // A request whose error is expected and not worth a word (0: none).
    std::atomic<unsigned long> quiet_serial_{0};
    mutable std::mutex windows_mutex_; // a leaf lock: nothing is called while it is held
    struct Shown {
        HWND hwnd;
        std::shared_ptr<X11Presenter> presenter;
    };
    std::map<::Window, Shown> windows_;
    std::set<::Window> destroyed_elsewhere_;
    std::mutex cursors_mutex_;
    std::map<kvt::user::PointerShape, Cursor> cursors_;
    std::map<HCURSOR, Cursor> image_cursors_;
    std::unique_ptr<KeyboardFocus::Site> focus_site_;
    std::unique_ptr<KeyboardFocus> keyboard_;
};

} // namespace kvt::display::x11
