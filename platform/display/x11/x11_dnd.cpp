// Drops from other X clients (the XDND protocol): a source enters, moves over a window and
// drops; the offered text/uri-list is fetched through the XdndSelection and its local files
// reach the window under the point that accepts files as WM_DROPFILES.
#include "display/x11/uri_list.h"
#include "display/x11/x11_events.h"
#include "dos_path.h"
#include "display/x11/x11_presenter.h"
#include "user/display_inbound.h"
#include "user/drop_files.h"

#include <X11/Xatom.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kvt::display::x11 {
namespace {

// One drag at a time reaches a process: the protocol has a single pointer.
struct Drag {
    ::Window source = 0;
    ::Window over = 0; // our X window under the pointer
    // Settled once at the enter message and read again at each position.
    bool offers_uri_list = false;
    // The answer given to the latest position; the drop relies on it and does not ask the window
    // again.
    bool accepted = false;
    // True from the conversion request until its SelectionNotify is handled, so a selection event
    // that no drop asked for is ignored.
    bool fetching = false;
    // The point of the last position, in the layer's coordinates, kept because the drop message
    // brings no point of its own.
    POINT screen{};
};
Drag drag;

bool list_offers(Connection& connection, ::Window source, const XClientMessageEvent& enter) {
    Atom wanted = connection.atoms().text_uri_list;
    // Bit 0 set means the list is in the property: 0x05000001 leads there, 0x05000000 is answered
    // from l[2] to l[4], where an unused slot is 0 and matches nothing.
    if (!(enter.data.l[1] & 1)) {
        for (int i = 2; i <= 4; ++i)
            if (Atom(enter.data.l[i]) == wanted) return true;
        return false;
    }
    // More than three types: the source lists them in a property.
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(connection.display(), source, connection.atoms().xdnd_type_list, 0, 1024,
                           False, XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data) {
        // Xlib hands format 32 items over as longs, eight bytes each on a 64-bit system, so they
        // can be read as Atoms directly.
        auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
    }
    // Freed outside the test above, since Xlib can return a buffer even when the type or format is
    // not the one wanted.
    if (data) XFree(data);
    return found;
}

// Addresses the message from the shared drag, so it must run before the drag is cleared.
void send_to_source(Connection& connection, Atom type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = connection.display();
    event.xclient.window = drag.source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(drag.over);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(connection.display(), drag.source, False, NoEventMask, &event);
    XFlush(connection.display());
}

// Ends the drag on both outcomes. The reply goes out first, because the reset wipes the source it
// is sent to.
void finish(Connection& connection, bool done) {
    Atom action = done ? connection.atoms().xdnd_action_copy : None;
    send_to_source(connection, connection.atoms().xdnd_finished, done ? 1 : 0, long(action), 0, 0);
    drag = {};
}

void position(Connection& connection, const XClientMessageEvent& message) {
    if (::Window(message.data.l[0]) != drag.source) return;
    drag.over = message.window;
    // Both coordinates share one value, x in the high 16 bits: 0x012C0064 is x 300, y 100.
    int root_x = int((message.data.l[2] >> 16) & 0xFFFF);
    int root_y = int(message.data.l[2] & 0xFFFF);
    int x = 0, y = 0;
    ::Window child;
    // The root point is made relative to the window, then added to the presenter's origin: with an
    // origin of 200,50 an offset of 100,50 gives 300,100.
    XTranslateCoordinates(connection.display(), DefaultRootWindow(connection.display()),
                          message.window, root_x, root_y, &x, &y, &child);
    HWND top = connection.hwnd_of(message.window);
    std::shared_ptr<X11Presenter> presenter = connection.presenter_of(message.window);
    drag.accepted = false;
    if (top && presenter && drag.offers_uri_list) {
        POINT origin = presenter->origin();
        drag.screen = {origin.x + x, origin.y + y};
        drag.accepted = kvt::user::window_takes_drop_at(top, drag.screen);
    }
    // Bit 1: keep sending positions, the answer depends on the window under the point.
    Atom action = drag.accepted ? connection.atoms().xdnd_action_copy : None;
    // Accepted sends 3 with the copy action, refused sends 2 with None. The zeros are an empty
    // rectangle, so there is no area in which the source may stay silent.
    send_to_source(connection, connection.atoms().xdnd_status, (drag.accepted ? 1 : 0) | 2, 0, 0,
                   long(action));
}

void drop(Connection& connection, const XClientMessageEvent& message) {
    if (::Window(message.data.l[0]) != drag.source) return;
    drag.over = message.window;
    if (!drag.accepted) {
        finish(connection, false);
        return;
    }
    drag.fetching = true;
    Time time = Time(message.data.l[2]);
    // Only asks: the data comes later as a SelectionNotify. The requestor is the window just
    // stored in drag.over, which the handler compares.
    XConvertSelection(connection.display(), connection.atoms().xdnd_selection,
                      connection.atoms().text_uri_list, connection.atoms().drop_property,
                      message.window, time ? time : CurrentTime);
    XFlush(connection.display());
}

std::string host_name() {
    // The last byte stays zero, so a name cut short is still terminated.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

} // namespace

void handle_dnd_message(Connection& connection, const XClientMessageEvent& message) {
    const Atoms& atoms = connection.atoms();
    if (message.message_type == atoms.xdnd_enter) {
        // A new enter drops whatever an earlier drag left behind, a pending fetch included.
        drag = {};
        drag.source = ::Window(message.data.l[0]);
        drag.over = message.window;
        drag.offers_uri_list = list_offers(connection, drag.source, message);
    } else if (message.message_type == atoms.xdnd_position) {
        position(connection, message);
    } else if (message.message_type == atoms.xdnd_leave) {
        if (::Window(message.data.l[0]) == drag.source) drag = {};
    } else if (message.message_type == atoms.xdnd_drop) {
        drop(connection, message);
    }
    connection.requests_done();
}

void handle_dnd_selection(Connection& connection, const XSelectionEvent& selection) {
    const Atoms& atoms = connection.atoms();
    if (!drag.fetching || selection.selection != atoms.xdnd_selection ||
        selection.requestor != drag.over)
        return;
    // The source could not convert its data; it is still told that the drag is over.
    if (selection.property == None) {
        finish(connection, false);
        return;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Stays empty when the read is refused, which yields no paths and a failed finish. The length
    // counts four-byte units, so 1 << 20 allows 4 MiB; a longer list is refused whole, not cut.
    std::string list;
    // Read whole and deleted, as the selection protocol asks; an INCR transfer is refused.
    if (XGetWindowProperty(connection.display(), selection.requestor, selection.property, 0,
                           1 << 20, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        format == 8 && data && after == 0)
        list.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    connection.requests_done();
    std::vector<std::string> dos_paths;
    for (const std::string& path : linux_paths_from_uri_list(list, host_name()))
        dos_paths.push_back(kvt::dos_path_from_linux(path));
    bool done = !dos_paths.empty() && kvt::user::drop_files_at(drag.screen, dos_paths);
    finish(connection, done);
}

} // namespace kvt::display::x11
