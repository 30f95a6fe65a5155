// X11Presenter: the X window that shows one top-level window — mapped, moved, titled and
// painted as the window core says, and remembering what it asked of the server so that the
// events coming back are told apart from the user's own moves. The connection's table and the
// event being handled share it; the core holds it through make_x11_presenter's handle, whose
// end closes the X window.
#pragma once

#include "display/x11/x11_connection.h"
#include "display/x11/x11_shm.h"
#include "display/x11/x11_window.h"
#include "display/x11/x11_window_role.h"
#include "user/presenter.h"

#include <X11/Xlib.h>

#include <optional>
#include <string>

namespace kvt::display::x11 {

class X11Presenter {
  public:
    X11Presenter(Connection& connection, HWND hwnd, ::Window xid, WindowRole role);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // What the core's presenter asks, in Presenter's words.
    void show(const kvt::user::PresentedWindow& window);
    void hide();
    void move(const RECT& window_rect, const kvt::user::PresentedWindow& window);
    bool wants_track_sizes(const RECT& window_rect, bool showing, bool minimized) const;
    void present_parts(cairo_surface_t* surface, std::span<const RECT> parts);
    void scroll(cairo_surface_t* surface, std::span<const RECT> moved, int dx, int dy);
    void set_title(std::string_view title);
    void raise();
    void lower();
    void activate();
    void show_cursor(kvt::user::PointerShape shape, HCURSOR cursor,
                     const kvt::user::IconPtr& image);
    // The window is gone from the core: the X window is destroyed and nothing more is asked.
    void close();
    // Another client destroyed the X window while the core still shows the window (a modal
    // box among them, which would wait for an answer no one could give): a new X window takes
    // its place, placed, titled and shown as the old one was. The new window's id.
    ::Window replace_destroyed_window();

    // Shown and not iconified: the server would give it the keyboard once viewable.
    bool shows_content() const { return shown_ && !iconic_ && !closed_; }

    ::Window xid() const { return xid_; }
    bool uses_shared_image() const { return use_shared_image_ && shared_image_.attached(); }
    HWND hwnd() const { return hwnd_; }
    // Where the window is on the screen as last asked for or reported.
    POINT origin() const { return {geometry_.left, geometry_.top}; }

    // The server reports the window at `rect` (root coordinates) in an event with `serial`.
    // True when that is news from the user or the window manager, not the echo of a move
    // this presenter asked for and has since changed again.
    bool note_configured(const RECT& rect, unsigned long serial);

    // The part to put again for an Expose of `area` reported with `serial`: an exposure the
    // server made before it ran our latest scroll's copy was copied along, stale, so then the
    // whole window is put.
    RECT exposed(const RECT& area, unsigned long serial) const;

    // What the window manager did behind the core's back, for the core to follow. `iconified`
    // tells of an unmap whether it iconified the window; a window taken down and put up again
    // otherwise (a manager framing it afresh) stays as it is.
    enum class StateChange { none, minimized, restored };
    StateChange note_mapped(bool mapped, bool iconified);
    // Whether the server last reported the window taken down: a manager may say only after
    // that it iconified it.
    bool unmapped() const { return unmapped_; }

  private:
    void set_size_hints(const kvt::user::PresentedWindow& window);
    void set_owner_hint(HWND owner);
    void set_icon_hint(const kvt::user::IconPtr& icon);
    bool can_draw() const;
    // Whether a minimise makes the window the manager's icon.
    bool iconified_by_manager() const { return connection_.has_manager() && !owned_; }
    bool usable() const { return !closed_ && !connection_.broken(); }
    void put(cairo_surface_t* surface, std::span<const RECT> parts);

    Connection& connection_;
    HWND hwnd_;
    ::Window xid_;
    GC gc_;
    SharedImage shared_image_;
    bool use_shared_image_ = false;
    RECT geometry_{};                     // last asked for or reported
    unsigned long configure_serial_ = 0;  // serial of the last move or resize asked for
    std::optional<RECT> manager_request_; // asked of the manager and not yet reported back
    RECT geometry_before_request_{};
    unsigned long scroll_serial_ = 0; // serial of the latest scroll's copy
    bool shown_ = false;
    bool iconic_ = false;
    // Transient for its owner: minimised, it stays a caption on the screen rather than an icon
    // of the manager's, which would take the owner with it.
    bool owned_ = false;
    // A minimise the core was asked for and has not carried out yet: a map that comes first
    // undoes it.
    bool minimize_asked_ = false;
    bool unmapped_ = false;
    bool closed_ = false;
    WindowRole role_;
    Cursor cursor_ = 0; // as defined on the window: 0 for the parent's
    // What the core last said of the window and its title, to show a replacement the same way.
    kvt::user::PresentedWindow presented_;
    std::string title_;
};

// A new X window of the backend's kind for a window of the role, unmapped at 0,0; 0 when the
// server refused.
::Window create_x_window(Connection& connection, WindowRole role);

} // namespace kvt::display::x11
