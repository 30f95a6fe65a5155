// Window traffic across processes: the requests this process sends and the replies it
// waits for (serving sends to its own thread meanwhile), and the requests it receives,
// queued to the target window's thread as sent messages.
#include "remote_windows.h"

#include "cursor.h"
#include "desktop/desktop_channel.h"
#include "desktop/shared_region.h"
#include "message_queue.h"
#include "messages.h"
#include "own_process.h"
#include "remote_carriage.h"
#include "remote_wire.h"
#include "window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace kvt::user {
namespace {

// How often a waiting sender checks that its peer still runs.
constexpr int peer_check_ms = 50;

struct PendingReply {
    std::atomic<bool> done{false};
    LRESULT result = 0;
    wire::Status status = wire::Status::Answered;
    std::string text;
    int32_t values[4] = {};
    pid_t peer = 0;
    std::weak_ptr<ThreadQueue> waiter;
};

struct Pending {
    std::mutex mutex;
    std::map<uint64_t, std::shared_ptr<PendingReply>> replies;
    uint64_t next_serial = 1;
};

Pending& pending() {
    static auto* p = new Pending; // the receiver thread may use it until the process ends
    return *p;
}

std::vector<std::byte> pack(const void* record, size_t size, std::string_view text) {
    std::vector<std::byte> bytes(size + text.size());
    std::memcpy(bytes.data(), record, size);
    if (!text.empty()) std::memcpy(bytes.data() + size, text.data(), text.size());
    return bytes;
}

// Where the answer to a request goes: the sending thread's own socket when it came from one,
// else the sending process's.
struct ReplyTarget {
    pid_t pid = 0;
    std::string address;
};

void send_reply(const ReplyTarget& to, uint64_t serial, wire::Status status, LRESULT result,
                std::string_view text = {}, const int32_t* values = nullptr) {
    wire::Reply reply{};
    reply.serial = serial;
    reply.result = int64_t(result);
    reply.status = uint32_t(status);
    text = text.substr(0, kvt::max_packet_payload - sizeof reply);
    reply.text_size = uint32_t(text.size());
    if (values) std::memcpy(reply.values, values, sizeof reply.values);
    auto bytes = pack(&reply, sizeof reply, text);
    if (to.address.empty())
        kvt::send_packet(to.pid, kvt::PacketKind::WindowReply, bytes);
    else
        kvt::send_packet_to(to.address, kvt::PacketKind::WindowReply, bytes);
}

// What a request from another process runs on the target thread, with what it carries in
// and out.
struct IncomingCall {
    wire::Request request{};
    std::string text_in;
    std::string text_out;
    int32_t values[4] = {};
};

LRESULT run_operation(IncomingCall& call) {
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(call.request.hwnd));
    const int64_t* a = call.request.args;
    switch (wire::Operation(call.request.operation)) {
    case wire::Operation::ShowWindow:
        return ShowWindow(hwnd, int(a[0]));
    case wire::Operation::SetWindowPos:
        return SetWindowPos(hwnd, reinterpret_cast<HWND>(intptr_t(a[0])), int(a[1]), int(a[2]),
                            int(a[3]), int(a[4]), UINT(a[5]));
    case wire::Operation::WindowRect:
    case wire::Operation::ClientRect: {
        RECT r{};
        bool client = wire::Operation(call.request.operation) == wire::Operation::ClientRect;
        BOOL ok = client ? GetClientRect(hwnd, &r) : GetWindowRect(hwnd, &r);
        call.values[0] = r.left;
        call.values[1] = r.top;
        call.values[2] = r.right;
        call.values[3] = r.bottom;
        return ok;
    }
    case wire::Operation::IsVisible:
        return IsWindowVisible(hwnd);
    case wire::Operation::None:
        break;
    }
    return 0;
}

LRESULT run_message(IncomingCall& call) {
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(call.request.hwnd));
    const wire::Request& r = call.request;
    switch (carriage_of(r.message)) {
    case Carriage::TextOut: {
        // The buffer lives here; what the procedure wrote goes back in the reply.
        size_t size = size_t(std::min<uint64_t>(r.wparam, kvt::max_packet_payload / 2));
        if (size == 0) return 0;
        std::string buffer(size, '\0');
        LRESULT n =
            send_message(hwnd, r.message, WPARAM(size), reinterpret_cast<LPARAM>(buffer.data()));
        buffer[size - 1] = 0;
        call.text_out.assign(buffer.c_str(), std::min(std::strlen(buffer.c_str()), size - 1));
        return std::clamp<LRESULT>(n, 0, LRESULT(call.text_out.size()));
    }
    case Carriage::TextIn: {
        LPARAM text =
            (r.flags & wire::flag_has_text) ? reinterpret_cast<LPARAM>(call.text_in.c_str()) : 0;
        return send_message(hwnd, r.message, WPARAM(r.wparam), text);
    }
    case Carriage::Values:
        return send_message(hwnd, r.message, WPARAM(r.wparam), LPARAM(r.lparam));
    case Carriage::Refused:
        break;
    }
    return 0; // never queued: receive_request refuses it
}

// Whether a request arrived with everything its message needs and no address of the
// sender's in it. A sender of this layer never sends anything else; a packet that does is
// refused before any window sees it.
bool arrives_whole(const wire::Request& request) {
    auto mode = wire::Mode(request.mode);
    if (mode == wire::Mode::Operation) return true;
    bool has_text = request.flags & wire::flag_has_text;
    switch (carriage_of(request.message)) {
    case Carriage::Values:
        return !has_text;
    case Carriage::TextIn:
        // A post has no call to keep the text in.
        return has_text ? mode != wire::Mode::Post && request.lparam == 0 : request.lparam == 0;
    case Carriage::TextOut:
        return mode == wire::Mode::Send && !has_text && request.lparam == 0;
    case Carriage::Refused:
        break;
    }
    return false;
}

void receive_request(const kvt::Packet& packet) {
    wire::Request request;
    if (packet.payload.size() < sizeof request) return;
    std::memcpy(&request, packet.payload.data(), sizeof request);
    if (request.text_size != packet.payload.size() - sizeof request) return;
    auto mode = wire::Mode(request.mode);
    bool wants_reply = mode == wire::Mode::Send || mode == wire::Mode::Operation;
    const ReplyTarget sender{packet.sender_pid, packet.reply_address};
    if (!arrives_whole(request)) {
        if (wants_reply) send_reply(sender, request.serial, wire::Status::Refused, 0);
        return;
    }
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t(request.hwnd));
    WindowPtr window = peek_window(hwnd);
    std::shared_ptr<ThreadQueue> queue;
    if (window) {
        std::lock_guard lock(window_lock());
        if (!window->destroyed) queue = find_queue(window->thread);
    }
    if (!queue) {
        if (wants_reply) send_reply(sender, request.serial, wire::Status::Gone, 0);
        return;
    }
    if (mode == wire::Mode::Post) {
        MSG msg{};
        msg.hwnd = hwnd;
        msg.message = request.message;
        msg.wParam = WPARAM(request.wparam);
        msg.lParam = LPARAM(request.lparam);
        msg.time = DWORD(now_ms());
        msg.pt = cursor_position();
        post_to_queue(*queue, msg);
        return;
    }
    if ((request.flags & wire::flag_abort_if_hung) && queue_seems_hung(*queue)) {
        send_reply(sender, request.serial, wire::Status::Hung, 0);
        return;
    }
    auto call = std::make_shared<IncomingCall>();
    call->request = request;
    const char* text = reinterpret_cast<const char*>(packet.payload.data() + sizeof request);
    // A string stops at its first NUL whatever length the packet claims.
    call->text_in.assign(text, strnlen(text, request.text_size));
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = mode == wire::Mode::Operation ? 0 : request.message;
    sent->wparam = WPARAM(request.wparam);
    sent->lparam = LPARAM(request.lparam);
    sent->wants_reply = wants_reply;
    bool operation = mode == wire::Mode::Operation;
    sent->run = [call, operation] { return operation ? run_operation(*call) : run_message(*call); };
    if (wants_reply) {
        sent->on_reply = [call, to = sender](LRESULT result) {
            send_reply(to, call->request.serial, wire::Status::Answered, result, call->text_out,
                       call->values);
        };
    }
    queue_incoming_send(*queue, std::move(sent));
}

void receive_reply(const kvt::Packet& packet) {
    wire::Reply reply;
    if (packet.payload.size() < sizeof reply) return;
    std::memcpy(&reply, packet.payload.data(), sizeof reply);
    if (reply.text_size != packet.payload.size() - sizeof reply) return;
    std::shared_ptr<PendingReply> waiting;
    {
        std::lock_guard lock(pending().mutex);
        auto it = pending().replies.find(reply.serial);
        // A reply nobody waits for any more (the send timed out) is dropped.
        if (it == pending().replies.end() || it->second->peer != packet.sender_pid) return;
        waiting = it->second;
        pending().replies.erase(it);
    }
    waiting->result = LRESULT(reply.result);
    waiting->status = wire::Status(reply.status);
    waiting->text.assign(reinterpret_cast<const char*>(packet.payload.data() + sizeof reply),
                         reply.text_size);
    std::memcpy(waiting->values, reply.values, sizeof reply.values);
    waiting->done = true;
    // A reply read by the waiting thread itself needs no wake.
    if (auto queue = waiting->waiter.lock()) wake_unless_own(*queue);
}

// The socket the answers to this thread's requests come to, watched by this thread's own
// reactor: the answer wakes the waiting thread itself, not the process's receiver thread,
// which would have to wake it in turn. -1 when the thread has none; its answers then come
// through the receiver thread.
class ThreadReplies {
  public:
    int socket() {
        int fd = kvt::own_thread_reply_socket();
        // The socket stays the thread's own for its life; only a forked child makes another.
        if (watch_token_ >= 0 && owner_ == kvt::own_pid()) return fd;
        if (auto queue = queue_.lock(); queue && watch_token_ >= 0)
            queue->reactor.unwatch(watch_token_);
        watch_token_ = -1;
        owner_ = kvt::own_pid();
        if (fd < 0) return fd;
        auto queue = current_queue_ptr();
        queue_ = queue;
        watch_token_ = queue->reactor.watch(fd, POLLIN, [](int socket, short) {
            kvt::receive_waiting_packets(socket, kvt::PacketKind::WindowReply);
        });
        return fd;
    }

    ~ThreadReplies() {
        if (auto queue = queue_.lock(); queue && watch_token_ >= 0)
            queue->reactor.unwatch(watch_token_);
    }

  private:
    int watch_token_ = -1;
    pid_t owner_ = 0;
    std::weak_ptr<ThreadQueue> queue_;
};

int reply_socket() {
    thread_local ThreadReplies replies;
    return replies.socket();
}

std::shared_ptr<PendingReply> expect_reply(const kvt::RegisteredWindow& target, uint64_t& serial) {
    auto reply = std::make_shared<PendingReply>();
    reply->peer = target.pid;
    reply->waiter = current_queue_ptr();
    std::lock_guard lock(pending().mutex);
    serial = pending().next_serial++;
    pending().replies[serial] = reply;
    return reply;
}

void forget_reply(uint64_t serial) {
    std::lock_guard lock(pending().mutex);
    pending().replies.erase(serial);
}

SendStatus status_of(kvt::SendResult result) {
    switch (result) {
    case kvt::SendResult::Sent:
        return SendStatus::Answered;
    case kvt::SendResult::PeerGone:
        return SendStatus::Gone;
    default:
        return SendStatus::Failed;
    }
}

// Waits for a reply, serving sends to this thread unless told not to.
SendStatus await_reply(PendingReply& reply, uint64_t serial, const kvt::RegisteredWindow& target,
                       const SendOptions& options) {
    ThreadQueue& own = current_queue();
    uint64_t start = now_ms();
    bool waited = false;
    while (!reply.done) {
        own.last_look_ms = now_ms(); // waiting on a send is not being hung
        if (!(options.smto_flags & SMTO_BLOCK)) serve_incoming_sends(own);
        if (reply.done) break;
        // A peer that answers at once is never asked after: the check is for one that went
        // while the request waited.
        if (waited && !kvt::process_alive(target.pid, target.start_time)) {
            forget_reply(serial);
            return SendStatus::Gone;
        }
        int wait = peer_check_ms;
        if (options.timeout != INFINITE) {
            uint64_t elapsed = now_ms() - start;
            if (elapsed >= options.timeout) {
                forget_reply(serial);
                return SendStatus::TimedOut;
            }
            wait = int(std::min<uint64_t>(uint64_t(wait), options.timeout - elapsed));
        }
        own.reactor.wait_once(wait);
        waited = true;
    }
    switch (reply.status) {
    case wire::Status::Answered:
        return SendStatus::Answered;
    case wire::Status::Hung:
        return SendStatus::Hung;
    case wire::Status::Gone:
        return SendStatus::Gone;
    case wire::Status::Refused:
        SetLastError(ERROR_INVALID_PARAMETER);
        break;
    }
    return SendStatus::Failed;
}

wire::Request make_request(const kvt::RegisteredWindow& target, wire::Mode mode, UINT message,
                           WPARAM wparam, LPARAM lparam) {
    wire::Request request{};
    request.hwnd = uint32_t(reinterpret_cast<uintptr_t>(target.hwnd));
    request.message = message;
    request.wparam = uint64_t(wparam);
    request.lparam = int64_t(lparam);
    request.mode = uint16_t(mode);
    return request;
}

// Puts the string of a TextIn message into the request in place of its address; false
// (with the last error set) when it does not fit in a packet.
bool carry_text(wire::Request& request, LPARAM lparam, std::string& carried) {
    if (carriage_of(request.message) != Carriage::TextIn || !lparam) return true;
    std::string_view text = reinterpret_cast<LPCSTR>(lparam);
    if (text.size() + 1 > kvt::max_packet_payload - sizeof request) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    carried.assign(text);
    carried.push_back('\0');
    request.flags |= wire::flag_has_text;
    request.lparam = 0;
    request.text_size = uint32_t(carried.size());
    return true;
}

} // namespace

void ensure_remote_service() {
    static const bool listening = [] {
        bool ok = kvt::set_packet_handler(kvt::PacketKind::WindowRequest, receive_request);
        return kvt::set_packet_handler(kvt::PacketKind::WindowReply, receive_reply) && ok;
    }();
    (void)listening;
}

void set_send_error(SendStatus status) {
    switch (status) {
    case SendStatus::Answered:
        break;
    case SendStatus::TimedOut:
    case SendStatus::Hung:
        SetLastError(ERROR_TIMEOUT);
        break;
    case SendStatus::Gone:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        break;
    case SendStatus::Failed:
        if (GetLastError() == 0) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        break;
    }
}

SendStatus send_remote(const kvt::RegisteredWindow& target, UINT message, WPARAM wparam,
                       LPARAM lparam, const SendOptions& options, LRESULT* result) {
    ensure_remote_service();
    *result = 0;
    Carriage carriage = carriage_of(message);
    if (carriage == Carriage::Refused) {
        // Its address would mean nothing, or something else, over there.
        SetLastError(ERROR_INVALID_PARAMETER);
        return SendStatus::Failed;
    }
    wire::Request request = make_request(target, wire::Mode::Send, message, wparam, lparam);
    if (options.smto_flags & SMTO_ABORTIFHUNG) request.flags |= wire::flag_abort_if_hung;
    std::string carried;
    if (!carry_text(request, lparam, carried)) return SendStatus::Failed;
    if (carriage == Carriage::TextOut) request.lparam = 0; // the buffer stays here
    uint64_t serial = 0;
    auto reply = expect_reply(target, serial);
    request.serial = serial;
    SendStatus sent = status_of(kvt::send_packet(target.pid, kvt::PacketKind::WindowRequest,
                                                 pack(&request, sizeof request, carried),
                                                 reply_socket()));
    if (sent != SendStatus::Answered) {
        forget_reply(serial);
        set_send_error(sent);
        return sent;
    }
    SendStatus status = await_reply(*reply, serial, target, options);
    if (status != SendStatus::Answered) {
        set_send_error(status);
        return status;
    }
    *result = reply->result;
    if (carriage == Carriage::TextOut && lparam && wparam > 0) {
        auto* buffer = reinterpret_cast<char*>(lparam);
        size_t n = std::min(reply->text.size(), size_t(wparam) - 1);
        std::memcpy(buffer, reply->text.data(), n);
        buffer[n] = 0;
        *result = LRESULT(n);
    }
    return SendStatus::Answered;
}

bool notify_remote(const kvt::RegisteredWindow& target, UINT message, WPARAM wparam,
                   LPARAM lparam) {
    Carriage carriage = carriage_of(message);
    if (carriage == Carriage::TextOut || carriage == Carriage::Refused) {
        // A buffer needs a waiting sender to hold it; other addresses do not cross at all.
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    wire::Request request = make_request(target, wire::Mode::Notify, message, wparam, lparam);
    std::string carried;
    if (!carry_text(request, lparam, carried)) return false;
    SendStatus status = status_of(kvt::send_packet(target.pid, kvt::PacketKind::WindowRequest,
                                                   pack(&request, sizeof request, carried)));
    set_send_error(status);
    return status == SendStatus::Answered;
}

bool post_remote(const kvt::RegisteredWindow& target, UINT message, WPARAM wparam, LPARAM lparam) {
    // A posted message has nobody to hold what an address pointed at.
    Carriage carriage = carriage_of(message);
    if (carriage != Carriage::Values && !(carriage == Carriage::TextIn && lparam == 0)) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    wire::Request request = make_request(target, wire::Mode::Post, message, wparam, lparam);
    SendStatus status = status_of(kvt::send_packet(target.pid, kvt::PacketKind::WindowRequest,
                                                   pack(&request, sizeof request, {})));
    set_send_error(status);
    return status == SendStatus::Answered;
}

bool run_remote_operation(const kvt::RegisteredWindow& target, wire::Operation operation,
                          const int64_t (&args)[6], LRESULT* result, int32_t (&values)[4]) {
    ensure_remote_service();
    wire::Request request = make_request(target, wire::Mode::Operation, 0, 0, 0);
    request.operation = uint32_t(operation);
    std::memcpy(request.args, args, sizeof request.args);
    uint64_t serial = 0;
    auto reply = expect_reply(target, serial);
    request.serial = serial;
    SendStatus status = status_of(kvt::send_packet(target.pid, kvt::PacketKind::WindowRequest,
                                                   pack(&request, sizeof request, {}),
                                                   reply_socket()));
    if (status == SendStatus::Answered)
        status = await_reply(*reply, serial, target, {});
    else
        forget_reply(serial);
    if (status != SendStatus::Answered) {
        set_send_error(status);
        return false;
    }
    *result = reply->result;
    std::memcpy(values, reply->values, sizeof values);
    return true;
}

} // namespace kvt::user
