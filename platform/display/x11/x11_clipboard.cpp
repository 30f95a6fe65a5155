// CF_TEXT and the X CLIPBOARD selection: when a program of the desktop sets the clipboard,
// this process claims the selection and serves its text as UTF8_STRING, TEXT and STRING;
// when another X client claims it, the desktop's clipboard reads that client's text on
// demand, waiting a bounded time for its answer. Lines end in LF on the X side, in CR LF in
// the clipboard.
#include "display/x11/x11_clipboard.h"

#include "display/x11/x_text_lines.h"
#include "user/clipboard_bridge.h"

#include <X11/Xatom.h>
#include <chrono>
#include <mutex>
#include <optional>
#include <poll.h>

namespace kvt::display::x11 {
namespace {

constexpr auto reply_wait = std::chrono::milliseconds(1500);

// A reply to our own conversion that the reactor's drain took before the fetching thread
// saw it (when the fetch runs on another thread).
std::mutex reply_mutex;
std::optional<XSelectionEvent> drained_reply;

std::optional<std::string> read_text_property(Connection& connection) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::optional<std::string> text;
    if (XGetWindowProperty(connection.display(), connection.utility_window(),
                           connection.atoms().clipboard_property, 0, 1 << 22, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 8 && after == 0 &&
        (type == connection.atoms().utf8_string || type == XA_STRING))
        text = text_from_x(std::string_view(reinterpret_cast<const char*>(data), count));
    if (data) XFree(data);
    return text;
}

class X11ClipboardBridge final : public kvt::user::ClipboardBridge {
  public:
    explicit X11ClipboardBridge(Connection& connection) : connection_(connection) {}

    void clipboard_changed() override {
        if (connection_.broken()) return;
        XSetSelectionOwner(connection_.display(), connection_.atoms().clipboard,
                           connection_.utility_window(), CurrentTime);
        XFlush(connection_.display());
    }

    std::optional<std::string> fetch_outside_text() override {
        if (connection_.broken()) return std::nullopt;
        Display* d = connection_.display();
        const Atoms& atoms = connection_.atoms();
        {
            std::lock_guard lock(reply_mutex);
            drained_reply.reset();
        }
        XConvertSelection(d, atoms.clipboard, atoms.utf8_string, atoms.clipboard_property,
                          connection_.utility_window(), CurrentTime);
        XFlush(d);
        auto deadline = std::chrono::steady_clock::now() + reply_wait;
        std::optional<XSelectionEvent> reply;
        while (!reply && std::chrono::steady_clock::now() < deadline && !connection_.broken()) {
            XEvent event;
            XLockDisplay(d);
            bool found =
                XCheckTypedWindowEvent(d, connection_.utility_window(), SelectionNotify, &event);
            XUnlockDisplay(d);
            if (found && event.xselection.selection == atoms.clipboard) {
                reply = event.xselection;
                break;
            }
            {
                std::lock_guard lock(reply_mutex);
                if (drained_reply) reply = drained_reply;
            }
            if (!reply) {
                pollfd p{ConnectionNumber(d), POLLIN, 0};
                ::poll(&p, 1, 20);
            }
        }
        connection_.requests_done();
        if (!reply || reply->property == None) return std::nullopt;
        return read_text_property(connection_);
    }

  private:
    Connection& connection_;
};

void answer_request(Connection& connection, const XSelectionRequestEvent& request) {
    Display* d = connection.display();
    const Atoms& atoms = connection.atoms();
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Obsolete clients name no property: the target's name is used then.
    Atom property = request.property != None ? request.property : request.target;
    reply.xselection.property = None;
    if (request.selection == atoms.clipboard) {
        if (request.target == atoms.targets) {
            Atom offered[] = {atoms.targets, atoms.utf8_string, atoms.text, XA_STRING};
            XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 4);
            reply.xselection.property = property;
        } else if (request.target == atoms.utf8_string || request.target == atoms.text ||
                   request.target == XA_STRING) {
            if (auto clipboard_text = kvt::user::clipboard_text_for_outside()) {
                const std::string text = text_for_x(*clipboard_text);
                Atom type = request.target == XA_STRING ? XA_STRING : atoms.utf8_string;
                XChangeProperty(d, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                int(text.size()));
                reply.xselection.property = property;
            }
        }
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

} // namespace

void install_clipboard_bridge(Connection& connection) {
    // Lives as long as the connection, which lives as long as the process.
    static X11ClipboardBridge* bridge = new X11ClipboardBridge(connection);
    kvt::user::set_clipboard_bridge(bridge);
}

void handle_clipboard_event(Connection& connection, const XEvent& event) {
    switch (event.type) {
    case SelectionRequest:
        answer_request(connection, event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == connection.atoms().clipboard)
            kvt::user::outside_clipboard_changed();
        break;
    case SelectionNotify:
        if (event.xselection.selection == connection.atoms().clipboard) {
            std::lock_guard lock(reply_mutex);
            drained_reply = event.xselection;
        }
        break;
    default:
        break;
    }
}

} // namespace kvt::display::x11
