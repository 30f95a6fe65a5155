// One X window per top-level window: created unmapped with the events the backend needs,
// mapped, withdrawn, iconified, moved and titled as the core asks, painted from the surface.
#include "display/x11/x11_presenter.h"

#include "display/display_backend.h"
#include "display/x11/x11_image.h"
#include "display/x11/x11_window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cairo.h>
#include <string>

namespace kvt::display::x11 {
namespace {

constexpr long event_mask = ExposureMask | StructureNotifyMask | FocusChangeMask | KeyPressMask |
                            KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | PropertyChangeMask;

// The drag-and-drop protocol version the windows speak.
constexpr long xdnd_version = 5;

bool same_rect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

unsigned extent(LONG from, LONG to) {
    return unsigned(std::max<LONG>(1, to - from));
}

} // namespace

::Window create_x_window(Connection& connection, WindowRole role) {
    Display* d = connection.display();
    int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None; // the surface paints every pixel: no flash of grey
    attributes.event_mask = event_mask;
    attributes.bit_gravity = NorthWestGravity;
    attributes.override_redirect = placed_by_layer(role) ? True : False;
    ::Window xid =
        XCreateWindow(d, RootWindow(d, screen), 0, 0, 1, 1, 0, DefaultDepth(d, screen), InputOutput,
                      DefaultVisual(d, screen),
                      CWBackPixmap | CWEventMask | CWBitGravity | CWOverrideRedirect, &attributes);
    if (!xid) return 0;
    describe_window(connection, xid, role);
    long version = xdnd_version;
    XChangeProperty(d, xid, connection.atoms().xdnd_aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
    return xid;
}

X11Presenter::X11Presenter(Connection& connection, HWND hwnd, ::Window xid, WindowRole role)
    : connection_(connection), hwnd_(hwnd), xid_(xid), role_(role) {
    Display* d = connection_.display();
    gc_ = XCreateGC(d, xid_, 0, nullptr);
    use_shared_image_ = SharedImage::offered(d);
    connection_.flush();
}

X11Presenter::~X11Presenter() {
    close();
}

void X11Presenter::close() {
    if (closed_) return;
    closed_ = true;
    connection_.remove_window(xid_);
    if (!connection_.broken()) connection_.keyboard().window_gone(xid_);
    shared_image_.release(connection_.display(), !connection_.broken());
    if (connection_.broken()) return;
    Display* d = connection_.display();
    XFreeGC(d, gc_);
    XDestroyWindow(d, xid_);
    connection_.flush();
}

::Window X11Presenter::replace_destroyed_window() {
    if (!usable()) return 0;
    const ::Window gone = xid_;
    // Requests the core made before it learnt are answered with errors about the old id.
    connection_.note_destroyed_elsewhere(gone);
    const ::Window replacement = create_x_window(connection_, role_);
    if (!replacement) {
        connection_.keyboard().window_gone(gone);
        return 0;
    }
    connection_.keyboard().window_replaced(gone, replacement);
    xid_ = replacement;
    Display* d = connection_.display();
    if (!title_.empty()) set_title(std::string(title_));
    if (cursor_) XDefineCursor(d, xid_, cursor_);
    configure_serial_ = NextRequest(d);
    manager_request_.reset();
    XMoveResizeWindow(d, xid_, geometry_.left, geometry_.top,
                      extent(geometry_.left, geometry_.right),
                      extent(geometry_.top, geometry_.bottom));
    // Shown again as it was; its first exposure has it painted from the surface.
    unmapped_ = false;
    minimize_asked_ = false;
    if (shown_) {
        shown_ = false;
        const kvt::user::PresentedWindow as_shown = presented_;
        show(as_shown);
    }
    connection_.flush();
    return xid_;
}

void X11Presenter::set_size_hints(const kvt::user::PresentedWindow& window) {
    // What the window allows; a window without a sizing border keeps its size, as does a
    // minimised one shown as its caption.
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PPosition | USPosition | PMinSize | PMaxSize;
    hints->x = geometry_.left;
    hints->y = geometry_.top;
    if ((window.style & WS_THICKFRAME) && !(window.style & WS_MINIMIZE)) {
        hints->min_width = std::max<LONG>(1, window.min_track.x);
        hints->min_height = std::max<LONG>(1, window.min_track.y);
        hints->max_width = std::max<LONG>(hints->min_width, window.max_track.x);
        hints->max_height = std::max<LONG>(hints->min_height, window.max_track.y);
    } else {
        hints->min_width = hints->max_width = int(extent(geometry_.left, geometry_.right));
        hints->min_height = hints->max_height = int(extent(geometry_.top, geometry_.bottom));
    }
    XSetWMNormalHints(connection_.display(), xid_, hints);
    XFree(hints);
}

void X11Presenter::set_owner_hint(HWND owner) {
    ::Window owner_xid = owner ? connection_.xid_of(owner) : 0;
    owned_ = owner_xid != 0 && owner_xid != xid_;
    set_transient_for(connection_, xid_, owner_xid == xid_ ? 0 : owner_xid);
}

void X11Presenter::set_icon_hint(const kvt::user::IconPtr& icon) {
    if (!icon) return;
    set_icon(connection_, xid_,
             net_wm_icon_cardinals(icon->width, icon->height, icon->has_alpha, icon->image,
                                   icon->and_mask));
}

void X11Presenter::show(const kvt::user::PresentedWindow& window) {
    presented_ = window;
    if (shown_ || !usable()) return;
    shown_ = true;
    Display* d = connection_.display();
    set_size_hints(window);
    set_owner_hint(window.owner);
    set_icon_hint(window.icon);
    if (XWMHints* wm = XAllocWMHints()) {
        // Every window of the process in one group: the manager knows them as one program.
        wm->flags = StateHint | InputHint | WindowGroupHint;
        wm->input = True;
        wm->window_group = connection_.utility_window();
        wm->initial_state = iconic_ ? IconicState : NormalState;
        XSetWMHints(d, xid_, wm);
        XFree(wm);
    }
    if (!iconic_ || connection_.has_manager()) XMapRaised(d, xid_);
    connection_.flush();
}

void X11Presenter::hide() {
    if (!shown_ || !usable()) return;
    shown_ = false;
    connection_.keyboard().window_hiding(xid_);
    Display* d = connection_.display();
    XWithdrawWindow(d, xid_, DefaultScreen(d));
    connection_.flush();
}

bool X11Presenter::wants_track_sizes(const RECT& window_rect, bool showing, bool minimized) const {
    if (!usable()) return false;
    if (showing && !shown_) return true;
    if (minimized && iconified_by_manager()) return false;
    return shown_ && !same_rect(window_rect, geometry_);
}

void X11Presenter::move(const RECT& window_rect, const kvt::user::PresentedWindow& window) {
    presented_ = window;
    if (!usable()) return;
    Display* d = connection_.display();
    bool minimized = window.style & WS_MINIMIZE;
    if (minimized) minimize_asked_ = false;
    owned_ = window.owner != nullptr;
    // Under a manager a minimized window is iconified (the core parks it far off the screen);
    // without one the core keeps it on the screen as a small caption, moved like any window.
    if (minimized && iconified_by_manager()) {
        if (!iconic_ && shown_) XIconifyWindow(d, xid_, DefaultScreen(d));
        iconic_ = true;
        connection_.flush();
        return;
    }
    if (iconic_) {
        iconic_ = false;
        if (shown_) XMapRaised(d, xid_);
    }
    if (!same_rect(window_rect, geometry_)) {
        // Under a manager the request is only a wish until the manager acts on it; what it
        // reports meanwhile may still describe the geometry from before.
        if (connection_.has_manager()) {
            geometry_before_request_ = geometry_;
            manager_request_ = window_rect;
        }
        geometry_ = window_rect;
        // The hints first: a manager holds a request to the sizes they allow.
        if (shown_) set_size_hints(window);
        configure_serial_ = NextRequest(d);
        XMoveResizeWindow(d, xid_, window_rect.left, window_rect.top,
                          extent(window_rect.left, window_rect.right),
                          extent(window_rect.top, window_rect.bottom));
    }
    connection_.flush();
}

void X11Presenter::raise() {
    if (!usable()) return;
    XRaiseWindow(connection_.display(), xid_);
    connection_.flush();
}

void X11Presenter::lower() {
    if (!usable()) return;
    XLowerWindow(connection_.display(), xid_);
    connection_.flush();
}

void X11Presenter::activate() {
    if (!usable() || placed_by_layer(role_)) return;
    connection_.keyboard().activate_requested(xid_);
}

void X11Presenter::show_cursor(kvt::user::PointerShape shape, HCURSOR cursor,
                               const kvt::user::IconPtr& image) {
    if (!usable()) return;
    Cursor wanted = 0;
    if (shape == kvt::user::PointerShape::none) wanted = connection_.image_cursor(cursor, image);
    if (!wanted) wanted = connection_.font_cursor(shape);
    if (wanted == cursor_) return;
    cursor_ = wanted;
    XDefineCursor(connection_.display(), xid_, wanted);
    connection_.flush();
}

bool X11Presenter::can_draw() const {
    return shown_ && !iconic_ && usable();
}

void X11Presenter::put(cairo_surface_t* surface, std::span<const RECT> parts) {
    Display* d = connection_.display();
    int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    int depth = DefaultDepth(d, screen);
    if (use_shared_image_ && is_native_layout(visual, depth) &&
        shared_image_.put(d, xid_, gc_, visual, depth, surface, parts))
        return;
    for (const RECT& part : parts) put_surface(d, xid_, gc_, visual, depth, surface, part);
}

void X11Presenter::present_parts(cairo_surface_t* surface, std::span<const RECT> parts) {
    if (!can_draw() || !surface || parts.empty()) return;
    put(surface, parts);
    connection_.flush();
}

void X11Presenter::scroll(cairo_surface_t* surface, std::span<const RECT> moved, int dx, int dy) {
    if (!can_draw() || !surface || moved.empty()) return;
    Display* d = connection_.display();
    // One copy of the box, clipped to where the pixels land: the server moves what it shows
    // in the right order however the parts overlap. Parts it could not copy (covered by
    // another window) come back as GraphicsExpose and are put from the surface.
    std::vector<XRectangle> clip;
    RECT box = moved.front();
    for (const RECT& r : moved) {
        clip.push_back(XRectangle{short(r.left), short(r.top), (unsigned short)(r.right - r.left),
                                  (unsigned short)(r.bottom - r.top)});
        box = RECT{std::min(box.left, r.left), std::min(box.top, r.top),
                   std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    }
    XSetClipRectangles(d, gc_, 0, 0, clip.data(), int(clip.size()), Unsorted);
    scroll_serial_ = NextRequest(d);
    XCopyArea(d, xid_, xid_, gc_, int(box.left - dx), int(box.top - dy),
              unsigned(box.right - box.left), unsigned(box.bottom - box.top), int(box.left),
              int(box.top));
    XSetClipMask(d, gc_, None);
    connection_.flush();
}

void X11Presenter::set_title(std::string_view title) {
    title_ = title;
    if (!usable()) return;
    Display* d = connection_.display();
    std::string text(title);
    XChangeProperty(d, xid_, connection_.atoms().net_wm_name, connection_.atoms().utf8_string, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(text.c_str()),
                    int(text.size()));
    // WM_NAME for managers that read only it: Latin-1 or compound text, as ICCCM wants.
    char* list[] = {text.data()};
    XTextProperty property{};
    if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &property) >= Success) {
        XSetWMName(d, xid_, &property);
        XFree(property.value);
    }
    connection_.flush();
}

RECT X11Presenter::exposed(const RECT& area, unsigned long serial) const {
    if (serial >= scroll_serial_) return area;
    return RECT{0, 0, LONG(extent(geometry_.left, geometry_.right)),
                LONG(extent(geometry_.top, geometry_.bottom))};
}

bool X11Presenter::note_configured(const RECT& rect, unsigned long serial) {
    // A window never shown keeps the X window's first size, which says nothing of its place:
    // a restacking (its dialog gone, the owner raised) reports that size, not a user's move.
    if (!shown_) return false;
    // An event from before our latest request describes a geometry already overtaken.
    if (serial < configure_serial_) return false;
    // A manager's report sent before it took up our request carries the serial of a later
    // event (the server stamps what it relays when it delivers it), so only its content tells:
    // the geometry we asked to leave is stale; our own or any other the manager chose is news.
    if (manager_request_) {
        if (same_rect(rect, geometry_before_request_) && !same_rect(rect, *manager_request_))
            return false;
        manager_request_.reset();
    }
    geometry_ = rect;
    return true;
}

X11Presenter::StateChange X11Presenter::note_mapped(bool mapped, bool iconified) {
    unmapped_ = !mapped;
    if (!shown_) return StateChange::none;
    if (!mapped) {
        if (iconic_ || minimize_asked_ || !iconified) return StateChange::none;
        minimize_asked_ = true;
        return StateChange::minimized;
    }
    if (!iconic_ && !minimize_asked_) return StateChange::none;
    minimize_asked_ = false;
    return StateChange::restored;
}

namespace {

// The core's presenter: a handle on the X window's presenter, which the connection's table
// shares while an event for it is handled.
class X11PresenterHandle final : public kvt::user::Presenter {
  public:
    explicit X11PresenterHandle(std::shared_ptr<X11Presenter> presenter)
        : presenter_(std::move(presenter)) {}
    ~X11PresenterHandle() override { presenter_->close(); }

    void show(const kvt::user::PresentedWindow& window) override { presenter_->show(window); }
    void hide() override { presenter_->hide(); }
    void move(const RECT& window_rect, const kvt::user::PresentedWindow& window) override {
        presenter_->move(window_rect, window);
    }
    bool wants_track_sizes(const RECT& window_rect, bool showing, bool minimized) const override {
        return presenter_->wants_track_sizes(window_rect, showing, minimized);
    }
    void present(cairo_surface_t* surface, const RECT& dirty) override {
        presenter_->present_parts(surface, {&dirty, 1});
    }
    void present_parts(cairo_surface_t* surface, std::span<const RECT> parts) override {
        presenter_->present_parts(surface, parts);
    }
    void scroll(cairo_surface_t* surface, std::span<const RECT> moved, int dx, int dy) override {
        presenter_->scroll(surface, moved, dx, dy);
    }
    void set_title(std::string_view title) override { presenter_->set_title(title); }
    void raise() override { presenter_->raise(); }
    void lower() override { presenter_->lower(); }
    void activate() override { presenter_->activate(); }
    void show_cursor(kvt::user::PointerShape shape, HCURSOR cursor,
                     const kvt::user::IconPtr& image) override {
        presenter_->show_cursor(shape, cursor, image);
    }

  private:
    std::shared_ptr<X11Presenter> presenter_;
};

} // namespace

unsigned long x11_window_of(HWND hwnd) {
    Connection* connection = Connection::opened();
    return connection ? connection->xid_of(hwnd) : 0;
}

bool x11_window_uses_shared_image(HWND hwnd) {
    Connection* connection = Connection::opened();
    if (!connection) return false;
    std::shared_ptr<X11Presenter> presenter = connection->presenter_of(connection->xid_of(hwnd));
    return presenter && presenter->uses_shared_image();
}

} // namespace kvt::display::x11

namespace kvt::display {

std::unique_ptr<kvt::user::Presenter> make_x11_presenter(HWND hwnd,
                                                         const kvt::user::PresentedWindow& window) {
    x11::Connection* connection = x11::Connection::get();
    if (!connection || connection->broken()) return nullptr;
    const x11::WindowRole role =
        x11::role_of(window.class_name, window.style, window.ex_style, window.owner != nullptr);
    ::Window xid = x11::create_x_window(*connection, role);
    if (!xid) return nullptr;
    auto presenter = std::make_shared<x11::X11Presenter>(*connection, hwnd, xid, role);
    connection->add_window(xid, hwnd, presenter);
    connection->watch_from_current_thread();
    return std::make_unique<x11::X11PresenterHandle>(std::move(presenter));
}

} // namespace kvt::display
