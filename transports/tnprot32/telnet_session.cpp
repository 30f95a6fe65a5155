// Telnet sessions: the slot table, name resolution, the non-blocking connect with fall-over to
// the host's further addresses, the socket events of the hidden windows, reading and closing.
#include "telnet_service.h"
#include "term_type_list.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "kvtut32_runtime.h"
#include "win/kernel.h"

namespace tnprot32 {
namespace {

// Takes each session through its slot states: ServiceSession claims a Free slot, ServiceConnect
// resolves the host and starts the connect, and mark_connected ends that phase. Winsock reports to
// TelWndProc by posted messages. Received bytes go from recv into the session's buffer, then
// through the protocol into the buffer given to ServiceRead, and the caller learns the outcome
// from a posted TRM_ message. The functions share this one state object. Sends pump messages, so
// free_slot can run in the middle of another call; code that holds a slot has to check its session
// again afterwards.
ServiceState state;

// Service calls return these negated, so -115 from ServiceRead is kWrongState. The protocol class
// itself returns -117, -119 and -120, so those numbers are left out here and must not be reused.
enum Message : int {
    kInvalidSession = 101,
    kBadVersion = 102,
    kAllInUse = 104,
    kCannotCancel = 105,
    kInvalidHost = 106,
    kCloseFailed = 107,
    kNoSocket = 108,
    kBindFailed = 109,
    kSetsockoptFailed = 110,
    kIoctlFailed = 111,
    kConnectFailed = 112,
    kRefused = 113,
    kTimedOut = 114,
    kWrongState = 115,
    kAlreadyClosed = 116,
    kReadOutstanding = 118,
    kCancelled = 121,
    kBadWinsock = 124,
    kNoWindow = 125,
    kNoMoreAddresses = 126,
    kOutOfMemory = 127,
    kAsyncSelectFailed = 128,
    kReadFailed = 129,
    kConnectionFailed = 130,
    kWinsockFails = 131,
};

// Gives the positive code that TelWndProc hands to fail_connect; an error without a case of its
// own becomes kConnectFailed.
int connect_error_message(int error) {
    switch (error) {
    case WSAEINVAL:
    case WSAEISCONN:
        return kBindFailed;
    case WSAEADDRNOTAVAIL:
        return kInvalidHost;
    case WSAENETDOWN:
        return kWinsockFails;
    case WSAETIMEDOUT:
        return kTimedOut;
    case WSAECONNREFUSED:
        return kRefused;
    default:
        return kConnectFailed;
    }
}

// A non-null window limits the loop to messages of that window and its children, so socket events
// of the hidden session windows stay queued. The dispatched procedures may call back into this
// service and even close the session being sent on.
void pump_messages(HWND window) {
    MSG msg;
    while (PeekMessage(&msg, window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void wait_writable(SOCKET socket) {
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(socket, &writable);
    // 20000 microseconds, so at most 20 ms pass before send_bytes gets back to pumping messages.
    // Winsock ignores the first argument of select.
    timeval timeout{0, 20000};
    select(0, nullptr, &writable, nullptr, &timeout);
}

// The field is 16 bits wide and the dialog edits it as unsigned: ports above 32767 are stored
// with the sign bit set and are ports all the same; only 0 means the telnet port.
WORD destination_port(const TelnetControls& controls) {
    // A stored -25536 becomes 40000 here, because the cast keeps the 16 bits and only drops the
    // sign.
    const WORD port = WORD(controls.header.port);
    return port != 0 ? port : kDefaultPort;
}

// Session numbers start at 1, so slots[0] is session 1. The argument must be an element of
// state.slots, not a copy, since the number comes from its address.
int index_of(const Slot& slot) {
    return int(&slot - state.slots.data()) + 1;
}

// A fresh socket for each address tried: a socket whose connect was refused is not reused.
int open_socket(Slot& slot) {
    Session& s = *slot.session;
    if (s.socket != INVALID_SOCKET) {
        closesocket(s.socket);
        s.socket = INVALID_SOCKET;
    }
    SOCKET sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock == INVALID_SOCKET) return -kNoSocket;
    // Stored before the steps that can fail: on an error the callers end in free_slot, which
    // closes whatever socket the session holds.
    s.socket = sock;
    sockaddr_in local{};
    // With address and port left at zero, the system picks the local interface and a free port.
    local.sin_family = AF_INET;
    if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR)
        return -kBindFailed;
    // Keeps urgent data in the normal stream, so that a data mark sent as urgent reaches the
    // receive machine in its place, where IAC DM ends the discarding of output.
    BOOL inline_oob = TRUE;
    if (setsockopt(sock, SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char*>(&inline_oob),
                   sizeof inline_oob) == SOCKET_ERROR)
        return -kSetsockoptFailed;
    u_long non_blocking = 1;
    if (ioctlsocket(sock, FIONBIO, &non_blocking) == SOCKET_ERROR) return -kIoctlFailed;
    // Requested before connect is called, so the outcome of the connect is reported to the slot's
    // window as FD_CONNECT.
    if (WSAAsyncSelect(sock, slot.window, TEL_SOCKETEVENT, FD_READ | FD_CONNECT | FD_CLOSE) ==
        SOCKET_ERROR)
        return -kAsyncSelectFailed;
    return 0;
}

void mark_connected(Slot& slot) {
    slot.state = SlotState::Connected;
    slot.session->stage = 3;
    // A session starts with remote echo in its settings; the host's WILL ECHO is refused while
    // echo_from is 0.
    slot.session->controls->echo_from = 1;
    notify(index_of(slot), TRM_CONNECTED, 0);
}

// Opens a socket and connects it to the session's current address. 0 when connected or in
// progress (a refusal is handed to the window procedure, which tries the next address).
int connect_current(Slot& slot) {
    if (int failed = open_socket(slot); failed < 0) return failed;
    Session& s = *slot.session;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(destination_port(*s.controls));
    // The address was copied as it came from the resolver, already in network order; only the port
    // needs htons.
    peer.sin_addr.s_addr = s.address;
    if (connect(s.socket, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != SOCKET_ERROR) {
        mark_connected(slot);
        return 0;
    }
    const int error = WSAGetLastError();
    s.stage = 2;
    if (error == WSAECONNREFUSED) {
        // Posting an FD_CONNECT of our own sends an immediate refusal down the same path as a late
        // one. The next address is then tried from TelWndProc, not by recursion from here. The
        // event carries the current socket, which TelWndProc compares with the session's.
        PostMessage(slot.window, TEL_SOCKETEVENT, WPARAM(s.socket),
                    WSAMAKESELECTREPLY(FD_CONNECT, WSAECONNREFUSED));
        return 0;
    }
    if (error == WSAEWOULDBLOCK || error == WSAEINPROGRESS) return 0;
    return -kConnectFailed;
}

void fail_connect(Slot& slot, LPARAM message) {
    const int session = index_of(slot);
    // Must come before free_slot: notify finds the caller's window through the session, which the
    // slot then loses.
    notify(session, TRM_CONNECTFAILED, message);
    free_slot(session);
}

void try_next_address(Slot& slot) {
    Session& s = *slot.session;
    // The index moves on before the test. With two addresses, the first refusal raises it to 1 and
    // tries addresses[1]; the second raises it to 2 and ends the attempt.
    if (++s.address_index >= s.addresses.size()) {
        fail_connect(slot, kNoMoreAddresses);
        return;
    }
    s.address = s.addresses[s.address_index];
    if (connect_current(slot) < 0) fail_connect(slot, -kConnectFailed);
}

// Hands buffered bytes to the pending read. Negotiation alone produces no data, so the machine
// runs on until it produces some or the buffer is used up: bytes left in the buffer would
// otherwise wait for the host's next packet.
void deliver_pending(int session_number) {
    Slot* slot = slot_of(session_number);
    if (!slot || !slot->session) return;
    // receive may answer an option request, and that send pumps messages that can free the slot.
    // This reference keeps the session alive so that closed can still be read afterwards.
    std::shared_ptr<Session> keep = slot->session;
    Session& s = *keep;
    while (s.pending_size > 0 && s.read_position < s.fill && !s.closed) {
        // The protocol needs room for as many bytes as it is given. With 300 bytes buffered and a
        // pending read of 100, it gets 100 and the other 200 stay for a later read.
        const size_t budget = std::min(s.fill - s.read_position, size_t(s.pending_size));
        size_t consumed = 0;
        const int produced = s.protocol.receive(
            std::span(s.receive.data() + s.read_position, budget),
            std::span(reinterpret_cast<uint8_t*>(s.pending_buffer), size_t(s.pending_size)),
            consumed);
        if (s.closed) return;
        // Advanced before the result is examined, because the input was used up even when an
        // answer to the host could not be sent.
        s.read_position += consumed;
        if (produced < 0) {
            s.pending_size = 0;
            notify(session_number, TRM_READFAILED, -produced);
            return;
        }
        if (produced > 0) {
            // Zero marks the read as finished, so the caller may start the next one when it gets
            // the message.
            s.pending_size = 0;
            // The flags go in the high word and the count in the low word. The count always fits,
            // since one pass takes at most the 2048 bytes of the receive buffer.
            notify(session_number, TRM_READDONE,
                   LPARAM(DWORD(s.protocol.flags()) << 16 | DWORD(produced)));
            return;
        }
        s.protocol.clear_flags(TERM_READ_END_OF_RECORD); // an empty record carries nothing
    }
}

// The host's close is reported once the bytes it sent before have been read.
void finish_close_if_drained(int session_number) {
    Slot* slot = slot_of(session_number);
    if (!slot || !slot->session) return;
    Session& s = *slot->session;
    // Bytes still buffered postpone the notice; a later ServiceRead that finds the buffer empty
    // calls this again.
    if (!s.peer_closed || s.read_position < s.fill) return;
    s.pending_size = 0;
    notify(session_number, TRM_CLOSED, -kAlreadyClosed);
    free_slot(session_number);
}

void read_event(Slot& slot) {
    const int number = index_of(slot);
    if (slot.state != SlotState::Connected) return;
    Session& s = *slot.session;
    if (s.read_position >= s.fill) s.read_position = s.fill = 0;
    if (s.read_position > 0) {
        // Moves unread bytes to the front to make room at the end: with read_position 500 and fill
        // 2048, 1548 bytes move and recv can take 500 more. The ranges can overlap, hence memmove.
        std::memmove(s.receive.data(), s.receive.data() + s.read_position,
                     s.fill - s.read_position);
        s.fill -= s.read_position;
        s.read_position = 0;
    }
    if (s.fill >= kReceiveBufferSize) {
        // Nothing is received now, and Winsock posts no further FD_READ until recv is called. The
        // flag tells ServiceRead to post that event itself once there is room.
        slot.receive_full = true;
    } else if (!s.peer_closed) {
        slot.receive_full = false;
        const int n = recv(s.socket, reinterpret_cast<char*>(s.receive.data() + s.fill),
                           int(kReceiveBufferSize - s.fill), 0);
        if (n == 0) {
            s.peer_closed = true;
        } else if (n > 0) {
            s.fill += size_t(n);
        } else {
            // A reset or abort counts as the host's close, so buffered bytes are still delivered
            // first. Would-block leaves the pending read waiting for the next FD_READ; another
            // error fails it.
            const int error = WSAGetLastError();
            if (error == WSAECONNRESET || error == WSAECONNABORTED) {
                s.peer_closed = true;
            } else if (error != WSAEWOULDBLOCK && s.pending_size > 0) {
                s.pending_size = 0;
                notify(number, TRM_READFAILED, kReadFailed);
            }
        }
    }
    // This may free the slot, so the call after it takes the session number and looks the slot up
    // again instead of using the references held here.
    deliver_pending(number);
    finish_close_if_drained(number);
}

} // namespace

ServiceState& service_state() {
    return state;
}

Slot* slot_of(int session) {
    if (session < 1 || session > kSlotCount) return nullptr;
    return &state.slots[size_t(session - 1)];
}

void notify(int session, UINT message, LPARAM lparam) {
    Slot* slot = slot_of(session);
    if (!slot || !slot->session) return;
    // service_handle has its low byte clear and session numbers end at 64, so the OR gives the
    // same handle that ServiceSession returned. The message is posted, so the caller's procedure
    // does not run inside this call.
    PostMessage(slot->session->notify, message, WPARAM(state.service_handle | session), lparam);
}

// A free slot or a number out of range counts as success, so a second call for the same session
// does no harm.
bool free_slot(int session) {
    Slot* slot = slot_of(session);
    if (!slot || slot->state == SlotState::Free) return true;
    bool closed_cleanly = true;
    // The session is taken out of the slot first, so code that compares slot.session sees the
    // change. Another holder may keep the object alive beyond this block.
    if (std::shared_ptr<Session> s = std::move(slot->session)) {
        if (s->socket != INVALID_SOCKET) {
            closed_cleanly = closesocket(s->socket) != SOCKET_ERROR;
            s->socket = INVALID_SOCKET;
        }
        // Tells a send_bytes or deliver_pending further up the stack to stop when control returns
        // to it.
        s->closed = true;
        s->pending_size = 0;
        // ServiceConnect counts a session when it sets stage 1, so one closed before its host was
        // resolved must not be subtracted.
        if (s->stage >= 1) --state.counted_sessions;
        if (slot->owns_controls) {
            forget_term_types(*s->controls);
            GlobalFree(GlobalHandle(s->controls));
        }
    }
    if (slot->window) DestroyWindow(slot->window);
    *slot = Slot{};
    // Balances the Winsock startup made by ServiceSession for this slot.
    WSACleanup();
    return closed_cleanly;
}

// Returns the full length or a negated socket error, never a partial count. If send takes 3 of 5
// bytes, the next round offers the other 2.
int Session::send_bytes(std::span<const uint8_t> bytes) {
    std::shared_ptr<Session> keep; // the slot may let go of this session while messages pump
    for (const Slot& slot : state.slots)
        if (slot.session.get() == this) keep = slot.session;
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (closed || socket == INVALID_SOCKET) return -WSAENOTSOCK;
        const int n = send(socket, reinterpret_cast<const char*>(bytes.data() + sent),
                           int(bytes.size() - sent), 0);
        if (n >= 0) {
            sent += size_t(n);
            continue;
        }
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) return -error;
        // Inside this method, notify is the session's window member, not the function of that
        // name.
        pump_messages(notify);
        // The pumped messages may have closed the session and its socket; the test at the top of
        // the loop then ends the send.
        if (!closed) wait_writable(socket);
    }
    return int(bytes.size());
}

} // namespace tnprot32

using namespace tnprot32;

extern "C" TermHandle WINAPI ServiceSession(int service_index, TermControls** controls,
                                            HWND notify_window) {
    // Returns directly, not through fail, because a startup that failed must not be matched by
    // WSACleanup.
    if (!transports::winsock_startup()) return -kBadWinsock;
    // Leaves the low byte for the session number: service index 2 gives 512, and its third slot is
    // returned as 515.
    state.service_handle = TermHandle(service_index) << 8;
    auto fail = [](int code) {
        WSACleanup();
        return -code;
    };
    if (!controls) return fail(kOutOfMemory);
    bool owned = false;
    auto* block = reinterpret_cast<TelnetControls*>(*controls);
    if (block && block->header.version == 0)
        fill_defaults(*block);
    else if (block && block->header.version != TERM_CONTROLS_VERSION)
        return fail(kBadVersion);
    auto* slot_it = std::find_if(state.slots.begin(), state.slots.end(),
                                 [](const Slot& s) { return s.state == SlotState::Free; });
    if (slot_it == state.slots.end()) return fail(kAllInUse);
    // A caller that passes a null block gets one allocated here. The slot is marked as its owner,
    // and free_slot releases it with the session.
    if (!block) {
        block = static_cast<TelnetControls*>(GlobalAlloc(GPTR, sizeof(TelnetControls)));
        if (!block) return fail(kOutOfMemory);
        fill_defaults(*block);
        *controls = &block->header;
        owned = true;
    }
    HWND window = CreateWindowEx(0, "kvttelnet", "telnet", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                                 nullptr, state.module, nullptr);
    if (!window) {
        if (owned) GlobalFree(GlobalHandle(block));
        return fail(kNoWindow);
    }
    Slot& slot = *slot_it;
    slot.state = SlotState::Created;
    slot.receive_full = false;
    slot.owns_controls = owned;
    slot.window = window;
    slot.session = std::make_shared<Session>(notify_window, *block);
    return state.service_handle | index_of(slot);
}

extern "C" int WINAPI ServiceConnect(int session, LPCSTR host, LONG) {
    Slot* slot = slot_of(session);
    // Only a slot fresh from ServiceSession can connect. A failed attempt frees the slot, so a
    // retry needs a new session.
    if (!slot || slot->state != SlotState::Created) return -kWrongState;
    // A lookup that waits may let the caller cancel: the session is then another's or none.
    const std::shared_ptr<Session> keep = slot->session;
    auto cancelled = [&] { return slot->session != keep; };
    Session& s = *keep;
    const std::string name = host ? host : "";
    // Set before the lookup, since ServiceOpenCancel accepts only a slot in this state.
    slot->state = SlotState::Connecting;
    s.socket = INVALID_SOCKET;
    if (std::optional<std::string> types = named_term_types(*s.controls)) {
        s.term_types = std::move(*types);
        // The protocol writes terminators into this string as it hands out names and keeps a
        // pointer into it, so term_types must not be changed while the session lives.
        s.protocol.set_term_type_cursor(s.term_types.data());
    } else {
        s.protocol.set_term_type_cursor(nullptr);
    }

    const u_long dotted = inet_addr(name.c_str());
    const bool is_dotted = !name.empty() && dotted != INADDR_NONE;
    // A dotted address is looked up in reverse; if that finds nothing, the branch below still
    // connects to the address itself.
    hostent* entry = is_dotted ? gethostbyaddr(reinterpret_cast<const char*>(&dotted), 4, AF_INET)
                               : (name.empty() ? nullptr : gethostbyname(name.c_str()));
    if (cancelled()) return -kCancelled;
    if (entry && entry->h_addr_list && entry->h_addr_list[0]) {
        // The resolver's result belongs to Winsock and may be overwritten by a later lookup, so
        // the addresses are copied out now for the fall-over.
        for (char** a = entry->h_addr_list; *a; ++a) {
            uint32_t address;
            std::memcpy(&address, *a, 4);
            s.addresses.push_back(address);
        }
    } else if (is_dotted) {
        s.addresses.push_back(uint32_t(dotted));
    } else {
        const int error = WSAGetLastError();
        const int code = (error == WSAHOST_NOT_FOUND || error == WSATRY_AGAIN ||
                          error == WSANO_DATA || name.empty())
                             ? -kInvalidHost
                             : -kConnectionFailed;
        // A failed lookup is told by the return value alone; no TRM_CONNECTFAILED is posted,
        // unlike for a failure in connect_current below.
        free_slot(session);
        return code;
    }
    s.address_index = 0;
    s.address = s.addresses[0];
    // The stage and the counter change together: free_slot subtracts a session from the count only
    // when its stage is at least 1.
    s.stage = 1;
    ++state.counted_sessions;
    const int result = connect_current(*slot);
    if (result < 0) fail_connect(*slot, result);
    return result;
}

extern "C" LRESULT CALLBACK TelWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != TEL_SOCKETEVENT) return DefWindowProc(window, message, wparam, lparam);
    auto it = std::find_if(state.slots.begin(), state.slots.end(),
                           [&](const Slot& s) { return s.window && s.window == window; });
    if (it == state.slots.end() || !it->session) return 0;
    Slot& slot = *it;
    // Events of a socket given up after a refused connect belong to no one any more.
    if (SOCKET(wparam) != slot.session->socket) return 0;
    const int event = WSAGETSELECTEVENT(lparam);
    const int error = WSAGETSELECTERROR(lparam);
    switch (event) {
    case FD_CONNECT:
        // A connect event that arrives when the slot is no longer connecting is ignored, so the
        // session is not reported as connected twice.
        if (slot.state != SlotState::Connecting) break;
        if (error == 0)
            mark_connected(slot);
        else if (error == WSAECONNREFUSED)
            try_next_address(slot);
        else
            fail_connect(slot, connect_error_message(error));
        break;
    case FD_READ:
        if (error != 0)
            notify(index_of(slot), TRM_READFAILED, kReadFailed);
        else
            read_event(slot);
        break;
    case FD_CLOSE:
        // A reset is a close too: the session cannot carry data any more.
        if (slot.state == SlotState::Connected) {
            read_event(slot);
            // read_event may have reported the close and freed the slot already.
            if (slot.session) {
                slot.session->peer_closed = true;
                finish_close_if_drained(index_of(slot));
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

// Zero means the read was accepted, not that data arrived: the result comes as TRM_READDONE,
// TRM_READFAILED or TRM_CLOSED, and the buffer must stay valid until then. A size of zero or less,
// or a null buffer, also returns 0 but starts no read, so no message follows.
extern "C" int WINAPI ServiceRead(int session, int size, LPSTR buffer) {
    Slot* slot = slot_of(session);
    if (!slot || slot->state != SlotState::Connected) return -kWrongState;
    Session& s = *slot->session;
    if (s.pending_size > 0) return -kReadOutstanding;
    if (size <= 0 || !buffer) return 0;
    // Cleared before delivery, so that an end-of-record flag sent with this read's data belongs to
    // this read and not to the one before.
    s.protocol.clear_flags(TERM_READ_END_OF_RECORD);
    s.pending_buffer = buffer;
    s.pending_size = size;
    deliver_pending(session);
    // The read is complete, or the session went away during delivery; in both cases nothing is
    // left to wait for.
    if (!slot->session || slot->session->pending_size == 0) return 0;
    // With the buffer drained, what the host sent since is read at once rather than after a
    // round of the message loop; a socket with nothing waiting leaves the read to FD_READ.
    if (!slot->receive_full && !s.peer_closed && s.read_position >= s.fill) {
        read_event(*slot);
        if (!slot->session || slot->session->pending_size == 0) return 0;
    }
    if (slot->receive_full) {
        // The read is still pending, so the buffer has been drained. This posted event stands in
        // for the FD_READ that Winsock withholds until recv is called.
        slot->receive_full = false;
        PostMessage(slot->window, TEL_SOCKETEVENT, WPARAM(s.socket),
                    WSAMAKESELECTREPLY(FD_READ, 0));
    } else if (s.peer_closed) {
        finish_close_if_drained(session);
    }
    return 0;
}

extern "C" int WINAPI ServiceOpenCancel(int session) {
    Slot* slot = slot_of(session);
    if (!slot || slot->state == SlotState::Free) return -kInvalidSession;
    if (slot->state != SlotState::Connecting) return -kCannotCancel;
    // Replacing the slot's session is also what tells a ServiceConnect still in its lookup that it
    // was cancelled.
    free_slot(session);
    return 0;
}

// Returns how many counted sessions remain, so closing one of two gives 1, or -107 if closing the
// socket failed. A free or invalid session just returns the count.
extern "C" int WINAPI ServiceClose(int session) {
    Slot* slot = slot_of(session);
    if (!slot || slot->state == SlotState::Free) return state.counted_sessions;
    if (slot->session && slot->state == SlotState::Connected) {
        // The send may pump messages, and a window procedure may close the session meanwhile.
        const std::shared_ptr<Session> keep = slot->session;
        // A line still held by local line editing is sent before the socket closes; a failure here
        // does not stop the close.
        keep->protocol.flush_send_buffer();
        if (slot->session != keep) return state.counted_sessions;
    }
    const bool clean = free_slot(session);
    return clean ? state.counted_sessions : -kCloseFailed;
}

extern "C" void WINAPI ServiceReset(void) {
    // Free slots pass through ServiceClose unchanged, so no test is needed here.
    for (int session = 1; session <= kSlotCount; ++session) ServiceClose(session);
}

extern "C" int WINAPI CheckRhostCancel(LONG dialog_and_slot) {
    HWND dialog = reinterpret_cast<HWND>(static_cast<UINT_PTR>(LOWORD(dialog_and_slot)));
    // The high word counts slots from 0, so 2 there means session 3.
    const int session = HIWORD(dialog_and_slot) + 1;
    Slot* slot = slot_of(session);
    if (!slot || slot->state == SlotState::Free) return -1;
    // Copied before the loop, because a dispatched message may cancel the connect and free the
    // session.
    HWND notify_window = slot->session->notify;
    notify(session, TRM_CONNECTING, 0);
    MSG msg;
    while (PeekMessage(&msg, notify_window, 0, 0, PM_REMOVE)) {
        if (dialog && IsDialogMessage(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The slot itself lives in a fixed array and can still be read after the session is gone; -1
    // tells the caller that the slot was freed while messages were handled.
    return slot->state == SlotState::Free ? -1 : 0;
}
