// Opening the X connection, its error handlers, the window table and the reactor watch that
// reads events in batches (X lock held only while reading, never while the core runs).
#include "display/x11/x11_connection.h"

#include "display/x11/x11_clipboard.h"
#include "display/x11/x11_events.h"
#include "display/x11/x11_focus_site.h"
#include "display/x11/x11_lock_indicators.h"
#include "display/x11/x11_screen.h"
#include "display/x11/x11_presenter.h"
#include "user/display_inbound.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <xcb/xcb.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kvt::display::x11 {
namespace {

constexpr size_t max_batch = 256;

struct AtomName {
    const char* name;
    Atom Atoms::*field;
};
constexpr AtomName atom_names[] = {
    {"WM_PROTOCOLS", &Atoms::wm_protocols},
    {"WM_DELETE_WINDOW", &Atoms::wm_delete_window},
    {"_NET_WM_PING", &Atoms::net_wm_ping},
    {"_NET_WM_NAME", &Atoms::net_wm_name},
    {"UTF8_STRING", &Atoms::utf8_string},
    {"XdndAware", &Atoms::xdnd_aware},
    {"XdndEnter", &Atoms::xdnd_enter},
    {"XdndPosition", &Atoms::xdnd_position},
    {"XdndStatus", &Atoms::xdnd_status},
    {"XdndLeave", &Atoms::xdnd_leave},
    {"XdndDrop", &Atoms::xdnd_drop},
    {"XdndFinished", &Atoms::xdnd_finished},
    {"XdndSelection", &Atoms::xdnd_selection},
    {"XdndTypeList", &Atoms::xdnd_type_list},
    {"XdndActionCopy", &Atoms::xdnd_action_copy},
    {"text/uri-list", &Atoms::text_uri_list},
    {"KVT_DROP", &Atoms::drop_property},
    {"CLIPBOARD", &Atoms::clipboard},
    {"TARGETS", &Atoms::targets},
    {"TEXT", &Atoms::text},
    {"KVT_CLIPBOARD", &Atoms::clipboard_property},
    {"WM_TAKE_FOCUS", &Atoms::wm_take_focus},
    {"WM_STATE", &Atoms::wm_state},
    {"_MOTIF_WM_HINTS", &Atoms::motif_wm_hints},
    {"_NET_WM_PID", &Atoms::net_wm_pid},
    {"_NET_WM_ICON", &Atoms::net_wm_icon},
    {"_NET_WM_WINDOW_TYPE", &Atoms::net_wm_window_type},
    {"_NET_WM_WINDOW_TYPE_NORMAL", &Atoms::net_wm_window_type_normal},
    {"_NET_WM_WINDOW_TYPE_DIALOG", &Atoms::net_wm_window_type_dialog},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &Atoms::net_wm_window_type_popup_menu},
    {"_NET_WM_WINDOW_TYPE_COMBO", &Atoms::net_wm_window_type_combo},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", &Atoms::net_wm_window_type_tooltip},
    {"_NET_ACTIVE_WINDOW", &Atoms::net_active_window},
    {"_NET_SUPPORTING_WM_CHECK", &Atoms::net_supporting_wm_check},
    {"_NET_SUPPORTED", &Atoms::net_supported},
    {"_NET_WORKAREA", &Atoms::net_workarea},
    {"_NET_CURRENT_DESKTOP", &Atoms::net_current_desktop},
    {"_NET_WM_MOVERESIZE", &Atoms::net_wm_moveresize},
};

} // namespace

namespace {
std::atomic<Connection*> opened_connection{nullptr};

// A connection of the layer's own, opened beside Xlib's, which the server holds as a client while
// Xlib opens the display: a server with a client does not reset under the opening. Opened on a
// thread of its own with a bound, since a connection the server accepted just as it reset is
// never answered; such an attempt is left to end by itself (its thread disconnects whatever it
// gets) and another is made.
class ServerHold {
  public:
    static std::unique_ptr<ServerHold> take(std::chrono::milliseconds bound) {
        auto attempt = std::make_shared<Attempt>();
        std::thread([attempt] {
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            std::lock_guard lock(attempt->mutex);
            if (attempt->abandoned || xcb_connection_has_error(c)) {
                xcb_disconnect(c);
            } else {
                attempt->connection = c;
            }
            attempt->done = true;
            attempt->changed.notify_all();
        }).detach();
        std::unique_lock lock(attempt->mutex);
        if (!attempt->changed.wait_for(lock, bound, [&] { return attempt->done; })) {
            attempt->abandoned = true;
            return nullptr;
        }
        if (!attempt->connection) return nullptr;
        return std::unique_ptr<ServerHold>(new ServerHold(attempt->connection));
    }
    ~ServerHold() { xcb_disconnect(connection_); }

  private:
    struct Attempt {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false, abandoned = false;
        xcb_connection_t* connection = nullptr;
    };
    explicit ServerHold(xcb_connection_t* c) : connection_(c) {}
    xcb_connection_t* connection_;
};

// The display, opened through a server's reset: a server that loses its last client resets,
// and a program starting just then (the one before it has ended, nothing else is on the screen)
// finds it refusing connections for a moment, or accepting one it never answers; so does a
// program started with the session a moment before its server listens. Opened once, the
// program would otherwise run on without a window for good, or hang. A display that stays out
// of reach is said so.
Display* open_display_as_told();

// A server that closes a connection before the client has written its greeting (one resetting,
// or gone) makes the write raise SIGPIPE, which would end the program: it is held back while
// the display is opened (the hold's threads take the mask with them) and taken out again
// unless one was already due.
Display* open_display() {
    sigset_t pipe_only, previous, pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    Display* display = open_display_as_told();
    if (!was_pending) {
        const timespec no_wait{};
        while (::sigtimedwait(&pipe_only, nullptr, &no_wait) >= 0 || errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return display;
}

Display* open_display_as_told() {
    using namespace std::chrono_literals;
    constexpr auto limit = 10s;
    const auto start = std::chrono::steady_clock::now();
    auto pause = 10ms;
    for (;;) {
        errno = 0;
        // Without the hold (a server that refuses it, or never answers it in time) Xlib is
        // asked all the same, once the limit is near: its own answer is the one to report.
        const bool last_try = std::chrono::steady_clock::now() - start >= limit - 2s;
        std::unique_ptr<ServerHold> hold = ServerHold::take(2s);
        if (hold || last_try) {
            if (Display* display = XOpenDisplay(nullptr)) return display;
        }
        const int error = errno;
        if (std::chrono::steady_clock::now() - start >= limit) {
            const char* name = std::getenv("DISPLAY");
            std::fprintf(stderr,
                         "kvt: the X display %s cannot be opened (%s); no window is shown\n",
                         name ? name : "", error ? std::strerror(error) : "refused");
            std::fflush(stderr);
            return nullptr;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(200));
    }
}

} // namespace

Connection* Connection::get() {
    static Connection* connection = []() -> Connection* {
        XInitThreads();
        Display* display = open_display();
        if (!display) return nullptr;
        // Deliberately leaked: windows may be destroyed during exit, after statics are gone.
        return new Connection(display);
    }();
    opened_connection = connection;
    return connection;
}

Connection* Connection::opened() {
    return opened_connection.load();
}

Connection::Connection(Display* display) : display_(display) {
    XSetErrorHandler(&Connection::on_error);
    XSetIOErrorExitHandler(display_, &Connection::on_io_error_exit, this);
    // Held keys repeat as presses only, as Win32's auto-repeat does.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);

    std::array<char*, std::size(atom_names)> names{};
    for (size_t i = 0; i < names.size(); ++i) names[i] = const_cast<char*>(atom_names[i].name);
    std::array<Atom, std::size(atom_names)> values{};
    XInternAtoms(display_, names.data(), int(names.size()), False, values.data());
    for (size_t i = 0; i < names.size(); ++i) atoms_.*atom_names[i].field = values[i];
    kick_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    utility_window_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0,
                                    InputOnly, CopyFromParent, CWEventMask, &attributes);
    focus_site_ = make_focus_site(*this);
    keyboard_ = std::make_unique<KeyboardFocus>(*focus_site_);
    install_clipboard_bridge(*this);
    watch_screen(*this);
    watch_lock_indicators(*this);
}

int Connection::on_error(Display* display, XErrorEvent* error) {
    Connection* self = opened();
    if (self && self->quiet_serial_ != 0 && error->serial == self->quiet_serial_) return 0;
    // One of the process's windows that the server no longer has was destroyed by another
    // client: what was asked of it before the news arrived is moot.
    if (self && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        const ::Window named = ::Window(error->resourceid);
        std::lock_guard lock(self->windows_mutex_);
        if (self->destroyed_elsewhere_.count(named) || self->windows_.count(named)) return 0;
    }
    // A request on a window the server already destroyed (or the like) is no reason to end
    // the program; it is reported and the request forgotten.
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "kvt x11: %s (request %d)\n", text, int(error->request_code));
    return 0;
}

void Connection::on_io_error_exit(Display*, void* self) {
    // The server went away: the windows live on, headless from now on.
    static_cast<Connection*>(self)->broken_ = true;
}

void Connection::add_window(::Window xid, HWND hwnd, std::shared_ptr<X11Presenter> presenter) {
    std::lock_guard lock(windows_mutex_);
    windows_[xid] = {hwnd, std::move(presenter)};
}

void Connection::remove_window(::Window xid) {
    std::shared_ptr<X11Presenter> leaving; // let go outside the lock
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(xid);
    if (found == windows_.end()) return;
    leaving = std::move(found->second.presenter);
    windows_.erase(found);
}

HWND Connection::hwnd_of(::Window xid) const {
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(xid);
    return found == windows_.end() ? nullptr : found->second.hwnd;
}

::Window Connection::xid_of(HWND hwnd) const {
    if (!hwnd) return 0;
    std::lock_guard lock(windows_mutex_);
    for (const auto& [xid, shown] : windows_)
        if (shown.hwnd == hwnd) return xid;
    return 0;
}

bool Connection::window_exists(::Window xid) {
    if (broken_) return false;
    XLockDisplay(display_);
    XWindowAttributes attributes{};
    quiet_serial_ = NextRequest(display_);
    const bool exists = XGetWindowAttributes(display_, xid, &attributes) != 0;
    quiet_serial_ = 0;
    XUnlockDisplay(display_);
    requests_done();
    return exists;
}

void Connection::note_destroyed_elsewhere(::Window xid) {
    std::lock_guard lock(windows_mutex_);
    destroyed_elsewhere_.insert(xid);
}

std::shared_ptr<X11Presenter> Connection::presenter_of(::Window xid) const {
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(xid);
    return found == windows_.end() ? nullptr : found->second.presenter;
}

namespace {

unsigned font_cursor_glyph(kvt::user::PointerShape shape) {
    using kvt::user::PointerShape;
    switch (shape) {
    case PointerShape::ibeam:
        return XC_xterm;
    case PointerShape::wait:
        return XC_watch;
    case PointerShape::cross:
        return XC_crosshair;
    case PointerShape::up_arrow:
        return XC_sb_up_arrow;
    case PointerShape::size_nwse:
        return XC_bottom_right_corner;
    case PointerShape::size_nesw:
        return XC_bottom_left_corner;
    case PointerShape::size_we:
        return XC_sb_h_double_arrow;
    case PointerShape::size_ns:
        return XC_sb_v_double_arrow;
    case PointerShape::size_all:
        return XC_fleur;
    case PointerShape::no:
        return XC_X_cursor;
    case PointerShape::hand:
        return XC_hand2;
    case PointerShape::app_starting:
        return XC_watch;
    case PointerShape::help:
        return XC_question_arrow;
    case PointerShape::none:
    case PointerShape::arrow:
        break;
    }
    return XC_left_ptr;
}

} // namespace

Cursor Connection::font_cursor(kvt::user::PointerShape shape) {
    std::lock_guard lock(cursors_mutex_);
    auto found = cursors_.find(shape);
    if (found != cursors_.end()) return found->second;
    Cursor cursor = XCreateFontCursor(display_, font_cursor_glyph(shape));
    cursors_[shape] = cursor;
    return cursor;
}

Cursor Connection::image_cursor(HCURSOR handle, const kvt::user::IconPtr& icon) {
    std::lock_guard lock(cursors_mutex_);
    auto found = image_cursors_.find(handle);
    if (found != image_cursors_.end()) return found->second;
    Cursor cursor = 0;
    if (icon && icon->width > 0 && icon->height > 0 &&
        icon->image.size() >= size_t(icon->width) * size_t(icon->height)) {
        // X cursors have two colours and a mask: a pixel the AND mask keeps is drawn black
        // or white by its brightness (an inverting one as black); the others show through.
        int stride = (icon->width + 7) / 8;
        std::vector<char> source(size_t(stride * icon->height)), mask(source.size());
        for (int y = 0; y < icon->height; ++y)
            for (int x = 0; x < icon->width; ++x) {
                size_t i = size_t(y) * size_t(icon->width) + size_t(x);
                uint32_t pixel = icon->image[i] & 0xFFFFFF;
                bool through = i < icon->and_mask.size() && icon->and_mask[i];
                if (icon->has_alpha) through = (icon->image[i] >> 24) < 0x80;
                bool shown = !through || pixel != 0;
                bool light = !through && ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) +
                                          (pixel & 0xFF)) >= 3 * 0x80;
                char bit = char(1 << (x % 8)); // X bitmaps: least significant bit first
                if (shown) mask[size_t(y * stride + x / 8)] |= bit;
                if (shown && !light) source[size_t(y * stride + x / 8)] |= bit;
            }
        ::Window root = DefaultRootWindow(display_);
        Pixmap source_map = XCreateBitmapFromData(display_, root, source.data(),
                                                  unsigned(icon->width), unsigned(icon->height));
        Pixmap mask_map = XCreateBitmapFromData(display_, root, mask.data(), unsigned(icon->width),
                                                unsigned(icon->height));
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xFFFF;
        cursor =
            XCreatePixmapCursor(display_, source_map, mask_map, &black, &white,
                                unsigned(std::clamp<LONG>(icon->hotspot.x, 0, icon->width - 1)),
                                unsigned(std::clamp<LONG>(icon->hotspot.y, 0, icon->height - 1)));
        XFreePixmap(display_, source_map);
        XFreePixmap(display_, mask_map);
    }
    image_cursors_[handle] = cursor;
    return cursor;
}

std::optional<::Window> Connection::manager_check_window(::Window of) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, of, atoms_.net_supporting_wm_check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) != Success)
        return std::nullopt;
    ::Window named = 0;
    if (data && count == 1 && format == 32)
        named = ::Window(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return named;
}

bool Connection::has_manager() {
    if (broken_) return false;
    XLockDisplay(display_);
    const ::Window check = manager_check_window(DefaultRootWindow(display_)).value_or(0);
    // A manager that ended without tidying up (killed) leaves the root naming a window that
    // went with it; a running manager's window is there, and names itself when it names any.
    // Asking a window that is gone is an error of no interest.
    bool running = false;
    if (check) {
        quiet_serial_ = NextRequest(display_);
        const std::optional<::Window> named = manager_check_window(check);
        quiet_serial_ = 0;
        running = named && (*named == 0 || *named == check);
    }
    XUnlockDisplay(display_);
    requests_done();
    return running;
}

std::vector<POINT> Connection::shown_window_corners() {
    std::vector<POINT> corners;
    if (broken_) return corners;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable && !attributes.override_redirect)
                corners.push_back({attributes.x, attributes.y});
        }
        if (children) XFree(children);
    }
    requests_done();
    return corners;
}

void Connection::watch_from_current_thread() {
    if (watched_) return;
    watched_ = true;
    kvt::user::watch_display_descriptor(ConnectionNumber(display_), [this] { drain(); });
    if (kick_fd_ >= 0)
        kvt::user::watch_display_descriptor(kick_fd_, [this] {
            uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(kick_fd_, &count, sizeof count);
            drain();
        });
    requests_done();
}

void Connection::requests_done() {
    if (broken_ || kick_fd_ < 0) return;
    if (XEventsQueued(display_, QueuedAlready) == 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(kick_fd_, &one, sizeof one);
}

void Connection::flush() {
    if (broken_) return;
    XFlush(display_);
    requests_done();
}

void Connection::drain() {
    if (broken_) return;
    std::vector<XEvent> batch;
    XLockDisplay(display_);
    while (!broken_ && batch.size() < max_batch && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        batch.push_back(event);
    }
    XUnlockDisplay(display_);
    for (XEvent& event : batch) handle_event(*this, event);
    end_of_batch(*this);
    // What is left for the next round (a full batch, or events the handlers' replies
    // brought in) makes the reactor come back.
    if (batch.size() == max_batch) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(kick_fd_, &one, sizeof one);
    } else {
        requests_done();
    }
}

} // namespace kvt::display::x11
