// Making, binding, connecting, accepting, shutting down and closing sockets, and their names.
#include "async_select.h"
#include "blocking_calls.h"
#include "inheritable_descriptors.h"
#include "socket_table.h"

#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvt::net;

namespace {

// Carries the Winsock socket calls out on kernel sockets that are always non-blocking, and keeps
// each socket's phase in the shared table. Calls reach that state through LockedSocket, which
// holds the table mutex. Where the application expects to block, accept and connect release the
// mutex, wait in run_blocking and lock again; the entry may be gone by then, so they find it anew
// by descriptor and serial. Phases move from Fresh to Listening or Connecting and on to Connected
// or Failed, while datagram and raw sockets stay in Datagram.
constexpr int address_size = int(sizeof(sockaddr_in));

// The name calls need room for a whole sockaddr_in; a shorter buffer is refused, not filled in
// part.
bool valid_address_buffer(const sockaddr* name, const int* namelen) {
    return name && namelen && *namelen >= address_size;
}

// A blocking connect's wait: done when the handshake has finished either way.
ssize_t connect_finished(int fd) {
    // A zero timeout makes this a test and not a wait. EAGAIN reports a handshake still under way,
    // in the form a non-blocking call would use.
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0 || p.revents == 0) {
        errno = EAGAIN;
        return -1;
    }
    int error = 0;
    // Writable means finished, not successful: SO_ERROR tells which, and reading it clears it in
    // the kernel. Any error goes back through errno.
    socklen_t len = sizeof error;
    ::getsockopt(fd, os::sol_socket, os::so_error, &error, &len);
    if (error == 0) return 0;
    errno = error;
    return -1;
}

} // namespace

extern "C" {

KVT_API SOCKET WINAPI WSock_socket(int af, int type, int protocol) {
    if (!check_started()) return INVALID_SOCKET;
    if (af != AF_INET) {
        set_wsa_error(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM && type != SOCK_DGRAM && type != SOCK_RAW) {
        set_wsa_error(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    // The kernel socket is non-blocking even though the application's view starts separately in
    // app_nonblocking; blocking is imitated by run_blocking.
    int fd = ::socket(af, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        set_wsa_error_from_errno(errno);
        return INVALID_SOCKET;
    }
    std::lock_guard lock(sockets_mutex());
    add_socket(fd, type, type == SOCK_STREAM ? Phase::Fresh : Phase::Datagram);
    return SOCKET(fd);
}

KVT_API int WINAPI WSock_bind(SOCKET s, const struct sockaddr* name, int namelen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!name || namelen < address_size) return fail(WSAEFAULT);
    if (name->sa_family != AF_INET) return fail(WSAEAFNOSUPPORT);
    if (::bind(state->fd, name, sizeof(sockaddr_in)) != 0) return fail_from_errno(errno);
    return 0;
}

KVT_API int WINAPI WSock_listen(SOCKET s, int backlog) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (state->type != SOCK_STREAM) return fail(WSAEOPNOTSUPP);
    if (state->phase == Phase::Connected || state->phase == Phase::Connecting)
        return fail(WSAEISCONN);
    // Winsock wants an address first; the kernel would pick a port of its own.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(state->fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_port == 0)
        return fail(WSAEINVAL);
    // A backlog of 0 or below becomes 1.
    if (::listen(state->fd, backlog < 1 ? 1 : backlog) != 0) return fail_from_errno(errno);
    state->phase = Phase::Listening;
    async_refresh(*state);
    return 0;
}

KVT_API SOCKET WINAPI WSock_accept(SOCKET s, struct sockaddr* addr, int* addrlen) {
    LockedSocket state(s);
    if (!state) return INVALID_SOCKET;
    if (state->phase != Phase::Listening) {
        set_wsa_error(WSAEINVAL);
        return INVALID_SOCKET;
    }
    // Checked before accepting, so that a bad buffer does not cost the caller a connection already
    // taken from the queue.
    if (addr && (!addrlen || *addrlen < address_size)) {
        set_wsa_error(WSAEFAULT);
        return INVALID_SOCKET;
    }
    const int fd = state->fd;
    // The descriptor number can be reused once the socket is closed; the serial tells the old
    // socket from a new one with the same number.
    const uint64_t serial = state->serial;
    sockaddr_in peer{};
    auto attempt = [&] {
        // accept4 must be given the flags itself, since on Linux the accepted socket does not take
        // them from the listener.
        socklen_t len = sizeof peer;
        return ssize_t(
            ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC));
    };
    ssize_t accepted;
    if (state->app_nonblocking) {
        accepted = run_blocking(fd, true, POLLIN, attempt);
    } else {
        state.unlock(); // the blocking hook may call Winsock
        accepted = run_blocking(fd, false, POLLIN, attempt);
        state.relock();
    }
    // The hook may have closed the listening socket meanwhile.
    auto it = sockets().find(fd);
    if (it == sockets().end() || it->second.serial != serial) {
        // No table entry owns the new descriptor yet, so it would leak if it were not closed here.
        if (accepted >= 0) ::close(int(accepted));
        set_wsa_error(WSAEINTR);
        return INVALID_SOCKET;
    }
    SocketState& listener = it->second;
    // Runs for a failed accept too, before the result is examined.
    async_after_accept(listener);
    if (accepted < 0) return INVALID_SOCKET;
    // Adding to a std::map leaves references to other entries valid, so listener can still be used
    // below.
    SocketState& created = add_socket(int(accepted), SOCK_STREAM, Phase::Connected);
    // The new socket starts with the listener's blocking mode and inline setting, not with the
    // defaults add_socket gives.
    created.app_nonblocking = listener.app_nonblocking;
    created.oob_inline = listener.oob_inline;
    async_adopt(created, listener);
    if (addr) {
        std::memcpy(addr, &peer, sizeof peer);
        *addrlen = address_size;
    }
    return SOCKET(accepted);
}

KVT_API int WINAPI WSock_connect(SOCKET s, const struct sockaddr* name, int namelen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!name || namelen < address_size) return fail(WSAEFAULT);
    if (name->sa_family != AF_INET) return fail(WSAEAFNOSUPPORT);
    if (state->phase == Phase::Listening) return fail(WSAEINVAL);
    const int fd = state->fd;
    // Success at once is usual for datagram sockets, where connect only sets the peer; they keep
    // their Datagram phase and can connect again.
    if (::connect(fd, name, sizeof(sockaddr_in)) == 0) {
        if (state->phase != Phase::Datagram) state->phase = Phase::Connected;
        async_refresh(*state);
        return 0;
    }
    if (errno != EINPROGRESS) return fail_from_errno(errno);
    state->phase = Phase::Connecting;
    state->pending_error = 0;
    if (state->async) state->async->connect_enabled = true;
    async_refresh(*state);
    // The outcome is picked up later by settle_connect, for instance from select or a query of
    // SO_ERROR.
    if (state->app_nonblocking) return fail(WSAEWOULDBLOCK);

    const uint64_t serial = state->serial;
    state.unlock();
    ssize_t result = run_blocking(fd, false, POLLOUT, [fd] { return connect_finished(fd); });
    // Saved straight after the wait, because fail at the end has to report this error and not one
    // set in between.
    const int error = WSAGetLastError();
    state.relock();
    auto it = sockets().find(fd);
    if (it != sockets().end() && it->second.serial == serial) {
        // WSAEINTR leaves the phase at Connecting: the wait was cut short, but the kernel's
        // handshake goes on and can still be settled later.
        if (result == 0)
            it->second.phase = Phase::Connected;
        else if (error != WSAEINTR)
            it->second.phase = Phase::Failed;
    }
    if (result == 0) return 0;
    return fail(error);
}

KVT_API int WINAPI WSock_shutdown(SOCKET s, int how) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    static constexpr int directions[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
    if (how < SD_RECEIVE || how > SD_BOTH) return fail(WSAEINVAL);
    // A non-blocking connect may have finished with nobody asking; without this step its socket
    // would still be refused as not connected.
    settle_connect(*state);
    if (state->type == SOCK_STREAM && state->phase != Phase::Connected) return fail(WSAENOTCONN);
    // how is the index: SD_RECEIVE is 0, SD_SEND 1 and SD_BOTH 2, so a how of 1 gives SHUT_WR.
    if (::shutdown(state->fd, directions[how]) != 0) return fail_from_errno(errno);
    if (how != SD_SEND) state->receive_shut = true;
    return 0;
}

KVT_API int WINAPI closesocket(SOCKET s) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    const int fd = state->fd;
    // The order matters. Async work stops while the state still exists, erase then destroys it,
    // and state must not be used except to unlock. The entry is gone before close frees the
    // number, so a new socket given the same number cannot meet the old state.
    async_stop(*state);
    sockets().erase(fd);
    kvt::forget_inheritable(fd);
    // close can wait for the linger time, which must not hold up other sockets' calls.
    state.unlock();
    // The kernel applies the linger setting: a graceful close in the background by default,
    // a reset for a zero timeout, a bounded wait otherwise.
    if (::close(fd) != 0 && errno != EINTR) return fail_from_errno(errno);
    return 0;
}

KVT_API int WINAPI WSock_getsockname(SOCKET s, struct sockaddr* name, int* namelen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!valid_address_buffer(name, namelen)) return fail(WSAEFAULT);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (::getsockname(state->fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return fail_from_errno(errno);
    // An unbound socket has no name in Winsock.
    if (local.sin_port == 0 && local.sin_addr.s_addr == 0 && state->phase != Phase::Connected)
        return fail(WSAEINVAL);
    std::memcpy(name, &local, sizeof local);
    *namelen = address_size;
    return 0;
}

KVT_API int WINAPI WSock_getpeername(SOCKET s, struct sockaddr* name, int* namelen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!valid_address_buffer(name, namelen)) return fail(WSAEFAULT);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // The kernel decides whether there is a peer; the phase is not consulted, so a connected
    // datagram socket has a name here too.
    if (::getpeername(state->fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return fail_from_errno(errno);
    std::memcpy(name, &peer, sizeof peer);
    *namelen = address_size;
    return 0;
}

} // extern "C"
