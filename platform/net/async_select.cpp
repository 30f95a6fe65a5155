// WSAAsyncSelect: FD_* events posted to a window with Winsock's re-enabling rules.
#include "async_select.h"

#include "message_queue.h"
#include "win/user.h"

#include <algorithm>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace kvt::net {
namespace {

bool wants(const AsyncSelection& a, long event) {
    return (a.events & event) != 0;
}

void post_event(const SocketState& state, long event, int error) {
    const AsyncSelection& a = *state.async;
    PostMessageA(a.hwnd, a.message, WPARAM(state.fd), LPARAM(WSAMAKESELECTREPLY(event, error)));
}

short watched_events(const SocketState& state) {
    const AsyncSelection& a = *state.async;
    if (a.quiet) return 0;
    switch (state.phase) {
    case Phase::Connecting:
        // Completion matters even when FD_CONNECT is not wanted: FD_WRITE follows it.
        return POLLOUT;
    case Phase::Listening:
        return wants(a, FD_ACCEPT) && a.accept_enabled ? POLLIN : 0;
    case Phase::Connected:
    case Phase::Datagram: {
        short events = 0;
        bool close_watch = state.type == SOCK_STREAM && wants(a, FD_CLOSE) && a.close_enabled;
        if (a.read_enabled && (wants(a, FD_READ) || close_watch)) events |= POLLIN;
        if (a.oob_enabled && wants(a, FD_OOB) && !state.oob_inline && state.type == SOCK_STREAM)
            events |= POLLPRI;
        if (a.write_enabled && wants(a, FD_WRITE)) events |= POLLOUT;
        return events;
    }
    case Phase::Fresh:
    case Phase::Failed:
        return 0;
    }
    return 0;
}

// Hands the reactor what the socket now waits for; a reactor of another thread may be asleep
// in poll with the old set.
void apply_watch(SocketState& state) {
    AsyncSelection& a = *state.async;
    auto queue = a.queue.lock();
    if (!queue) return;
    queue->reactor.rearm(a.token, watched_events(state));
    if (a.queue_thread != user::current_thread_id()) queue->reactor.wake();
}

// A stream socket readable with nothing to read has reached its end: the peer's FIN, or a
// reset (kept, since the kernel reports a reset only once).
void note_end_of_stream(SocketState& state) {
    AsyncSelection& a = *state.async;
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(state.fd, os::sol_socket, os::so_error, &error, &len);
    if (error == ECONNRESET || error == ECONNABORTED || error == ETIMEDOUT) state.reset_seen = true;
    a.read_enabled = false; // nothing will arrive any more
    if (wants(a, FD_CLOSE) && a.close_enabled) {
        a.close_enabled = false;
        post_event(state, FD_CLOSE, state.reset_seen ? wsa_error_from_errno(error) : 0);
    }
}

// Asks the kernel how much the socket holds; for a stream this is also what recv may take
// before it could block, so it is remembered.
int bytes_waiting(SocketState& state) {
    int waiting = 0;
    if (::ioctl(state.fd, os::fionread, &waiting) != 0 || waiting < 0) waiting = 0;
    if (state.type == SOCK_STREAM) state.async->bytes_known_waiting = size_t(waiting);
    return waiting;
}

// Whether a recv that filled its buffer left data behind. A stream counts down what the kernel
// last reported, so a run of reads asks once; a datagram socket asks each time.
bool data_remains(SocketState& state) {
    if (state.type == SOCK_STREAM && state.async->bytes_known_waiting > 0) return true;
    return bytes_waiting(state) > 0;
}

void on_ready(int fd, uint64_t serial, short revents) {
    std::lock_guard lock(sockets_mutex());
    auto it = sockets().find(fd);
    if (it == sockets().end() || it->second.serial != serial || !it->second.async) return;
    SocketState& state = it->second;
    AsyncSelection& a = *state.async;
    const Phase phase_before = state.phase;
    bool acted = false;

    if (state.phase == Phase::Connecting) {
        settle_connect(state);
        if (state.phase == Phase::Failed) {
            if (wants(a, FD_CONNECT) && a.connect_enabled)
                post_event(state, FD_CONNECT, state.pending_error);
            a.connect_enabled = false;
            apply_watch(state);
            return;
        }
        if (state.phase == Phase::Connected && wants(a, FD_CONNECT) && a.connect_enabled) {
            a.connect_enabled = false;
            post_event(state, FD_CONNECT, 0);
        }
        if (state.phase != Phase::Connected) {
            apply_watch(state);
            return;
        }
        revents = POLLOUT; // newly connected: writable, and nothing can have been read yet
    }

    if (state.phase == Phase::Listening) {
        if ((revents & POLLIN) && a.accept_enabled && wants(a, FD_ACCEPT)) {
            a.accept_enabled = false;
            post_event(state, FD_ACCEPT, 0);
            acted = true;
        }
    } else if (state.phase == Phase::Connected || state.phase == Phase::Datagram) {
        if ((revents & POLLPRI) && a.oob_enabled && wants(a, FD_OOB) && !state.oob_inline) {
            a.oob_enabled = false;
            post_event(state, FD_OOB, 0);
            acted = true;
        }
        if ((revents & (POLLIN | POLLHUP | POLLERR)) && a.read_enabled) {
            // A datagram socket is readable whenever it is ready; only a stream asks the kernel
            // whether readiness means data or its end (one call fewer a datagram).
            if (state.type != SOCK_STREAM || bytes_waiting(state) > 0) {
                // Until recv is called no further FD_READ, and no FD_CLOSE before the data.
                a.read_enabled = false;
                if (wants(a, FD_READ)) post_event(state, FD_READ, 0);
                acted = true;
            } else {
                note_end_of_stream(state);
                acted = true;
            }
        }
        if ((revents & POLLOUT) && a.write_enabled && wants(a, FD_WRITE)) {
            a.write_enabled = false;
            post_event(state, FD_WRITE, 0);
            acted = true;
        }
    }
    if (!acted && state.phase == phase_before) a.quiet = true;
    apply_watch(state);
}

} // namespace

void async_after_recv(SocketState& state, bool oob, ssize_t result, int requested) {
    if (!state.async) return;
    AsyncSelection& a = *state.async;
    a.quiet = false;
    if (oob) {
        // The urgent byte is outside the kernel's count, and may have moved its mark.
        a.bytes_known_waiting = 0;
        a.oob_enabled = true;
        apply_watch(state);
        return;
    }
    const bool filled = result > 0 && result == requested;
    size_t& known = a.bytes_known_waiting;
    // A short read, an error or a would-block means the count no longer holds.
    known = filled && state.type == SOCK_STREAM ? known - std::min(known, size_t(result)) : 0;
    if (!a.read_enabled || filled) {
        if (filled && wants(a, FD_READ) && data_remains(state)) {
            // Data remains: post again at once rather than through another poll.
            a.read_enabled = false;
            post_event(state, FD_READ, 0);
        } else {
            // Emptied (or nothing was waiting for it): FD_READ waits for new data.
            a.read_enabled = true;
        }
    }
    apply_watch(state);
}

void async_after_would_block_send(SocketState& state) {
    if (!state.async) return;
    state.async->quiet = false;
    state.async->write_enabled = true;
    apply_watch(state);
}

void async_after_accept(SocketState& listener) {
    if (!listener.async) return;
    listener.async->quiet = false;
    listener.async->accept_enabled = true;
    apply_watch(listener);
}

void async_refresh(SocketState& state) {
    if (!state.async) return;
    state.async->quiet = false;
    apply_watch(state);
}

void async_stop(SocketState& state) {
    if (!state.async) return;
    if (auto queue = state.async->queue.lock()) {
        queue->reactor.unwatch(state.async->token);
        if (state.async->queue_thread != user::current_thread_id()) queue->reactor.wake();
    }
    state.async.reset();
}

namespace {

// Registers the socket with the reactor of the thread that owns the window, so the events
// are seen wherever that thread waits for messages.
void async_start(SocketState& state, HWND hwnd, UINT message, long events) {
    DWORD process = 0;
    DWORD thread = GetWindowThreadProcessId(hwnd, &process);
    std::shared_ptr<user::ThreadQueue> queue;
    if (process == GetCurrentProcessId()) queue = user::find_queue(thread);
    if (!queue) queue = user::current_queue_ptr();
    AsyncSelection a;
    a.hwnd = hwnd;
    a.message = message;
    a.events = events;
    a.queue = queue;
    a.queue_thread = queue->thread_id;
    const int fd = state.fd;
    const uint64_t serial = state.serial;
    a.token = queue->reactor.watch(
        fd, 0, [fd, serial](int, short revents) { on_ready(fd, serial, revents); });
    state.async = a;
    apply_watch(state);
}

} // namespace

void async_adopt(SocketState& accepted, const SocketState& listener) {
    if (!listener.async) return;
    const AsyncSelection& l = *listener.async;
    async_start(accepted, l.hwnd, l.message, l.events);
}

} // namespace kvt::net

using namespace kvt::net;

extern "C" KVT_API int WINAPI WSAAsyncSelect(SOCKET s, HWND hWnd, u_int wMsg, long lEvent) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    constexpr long known = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    if (lEvent & ~known) return fail(WSAEINVAL);
    if (lEvent != 0 && !IsWindow(hWnd)) return fail(WSAEINVAL);
    async_stop(*state);
    state->app_nonblocking = true;
    if (lEvent != 0) async_start(*state, hWnd, wMsg, lEvent);
    return 0;
}
