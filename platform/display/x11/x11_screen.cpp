// Following the X screen's size and work area.
#include "display/x11/x11_screen.h"

#include "win/user.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <mutex>
#include <optional>

namespace kvt::display::x11 {
namespace {

// The last stored geometry, shared by the event handling and current_screen under the mutex; the
// rectangles mean nothing until known is set.
struct ScreenState {
    std::mutex mutex;
    bool known = false;
    RECT screen{};
    RECT work_area{};
};

ScreenState& state() {
    static ScreenState s;
    return s;
}

std::optional<long> current_desktop(Connection& connection) {
    Display* d = connection.display();
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<long> desktop;
    // Xlib hands back 32-bit property items as an array of long, whatever the size of long, hence
    // the cast. A property that is missing or of another type leaves the result empty.
    if (XGetWindowProperty(d, DefaultRootWindow(d), connection.atoms().net_current_desktop, 0, 1,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        desktop = reinterpret_cast<long*>(data)[0];
    if (data) XFree(data);
    return desktop;
}

// The work area of the current desktop, inside the screen; the whole screen when no manager
// publishes one (or publishes nonsense).
RECT read_work_area(Connection& connection, const RECT& screen) {
    Display* d = connection.display();
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    RECT area = screen;
    // The length is in 32-bit units: four values for each of up to 64 desktops.
    if (XGetWindowProperty(d, DefaultRootWindow(d), connection.atoms().net_workarea, 0, 4 * 64,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        const long* values = reinterpret_cast<long*>(data);
        size_t desktop = size_t(std::max(0L, current_desktop(connection).value_or(0)));
        // A desktop beyond the values read falls back to the first. With eight values, desktop 1
        // needs 1 * 4 + 4 = 8 and is used; desktop 2 needs 12 and becomes 0.
        if (desktop * 4 + 4 > count) desktop = 0;
        const long* a = values + desktop * 4;
        // Published as left, top, width and height, turned into edges here: 0, 30, 1920, 1050
        // gives a bottom of 1080.
        RECT published{LONG(a[0]), LONG(a[1]), LONG(a[0] + a[2]), LONG(a[1] + a[3])};
        RECT inside{std::max(published.left, screen.left), std::max(published.top, screen.top),
                    std::min(published.right, screen.right),
                    std::min(published.bottom, screen.bottom)};
        if (inside.right > inside.left && inside.bottom > inside.top) area = inside;
    }
    if (data) XFree(data);
    return area;
}

RECT root_size(Connection& connection) {
    Display* d = connection.display();
    ::Window root;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    // Asks the server, since DisplayWidth and DisplayHeight come from Xlib's own record of the
    // screen, which can lag behind a resize; they serve only when the request fails.
    if (!XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &width, &height, &border, &depth))
        return {0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))};
    return {0, 0, LONG(width), LONG(height)};
}

// Replaces both rectangles under one lock, so a reader never sees a new screen with an old work
// area. True when either differs, and for the first store.
bool store(const RECT& screen, const RECT& work_area) {
    ScreenState& s = state();
    std::lock_guard lock(s.mutex);
    bool same = s.known && EqualRect(&s.screen, &screen) && EqualRect(&s.work_area, &work_area);
    s.known = true;
    s.screen = screen;
    s.work_area = work_area;
    return !same;
}

} // namespace

void watch_screen(Connection& connection) {
    Display* d = connection.display();
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, DefaultRootWindow(d), &attributes);
    // XSelectInput replaces this client's whole mask on the window, so the events already selected
    // are kept in it. Selecting before reading means a change made in between still arrives as an
    // event.
    XSelectInput(d, DefaultRootWindow(d),
                 attributes.your_event_mask | StructureNotifyMask | PropertyChangeMask);
    RECT screen = root_size(connection);
    store(screen, read_work_area(connection, screen));
}

bool handle_root_event(Connection& connection, const XEvent& event) {
    RECT screen;
    {
        // The lock covers only this copy: store takes the same mutex, which is not recursive, and
        // read_work_area waits on the server. A property change keeps this size.
        std::lock_guard lock(state().mutex);
        screen = state().screen;
    }
    if (event.type == ConfigureNotify) {
        screen = {0, 0, event.xconfigure.width, event.xconfigure.height};
    } else if (event.type != PropertyNotify ||
               (event.xproperty.atom != connection.atoms().net_workarea &&
                event.xproperty.atom != connection.atoms().net_current_desktop)) {
        return false;
    }
    // The work area is read again after a resize too, because it is clipped to the screen.
    bool changed = store(screen, read_work_area(connection, screen));
    connection.requests_done();
    return changed;
}

bool current_screen(RECT* screen, RECT* work_area) {
    ScreenState& s = state();
    std::lock_guard lock(s.mutex);
    // Before the first store the caller's rectangles are left untouched.
    if (!s.known) return false;
    *screen = s.screen;
    *work_area = s.work_area;
    return true;
}

} // namespace kvt::display::x11
