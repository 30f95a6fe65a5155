// send, recv, sendto and recvfrom: blocking as the application chose, never raising SIGPIPE,
// and re-enabling the message-driven events they govern.
#include "async_select.h"
#include "blocking_calls.h"
#include "socket_table.h"

#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using namespace kvt::net;

namespace {

constexpr int address_size = int(sizeof(sockaddr_in));

// Stream sockets move data only once connected; a connect may have finished unnoticed.
int check_connected(SocketState& state) {
    settle_connect(state);
    if (state.type != SOCK_STREAM) return 0;
    if (state.phase == Phase::Connected) return 0;
    return WSAENOTCONN;
}

// Runs one transfer with the lock dropped while it blocks; state is looked up again after,
// since the blocking hook may have closed the socket. Returns the result (or -1 with the
// error set) and the socket's state, or null when it is gone.
template <typename Attempt>
std::pair<ssize_t, SocketState*> transfer(LockedSocket& state, short events, Attempt attempt) {
    const int fd = state->fd;
    if (state->app_nonblocking) return {run_blocking(fd, true, events, attempt), &*state};
    const uint64_t serial = state->serial;
    state.unlock();
    ssize_t result = run_blocking(fd, false, events, attempt);
    const DWORD error = GetLastError();
    state.relock();
    auto it = sockets().find(fd);
    SetLastError(error);
    if (it == sockets().end() || it->second.serial != serial) return {result, nullptr};
    return {result, &it->second};
}

int receive(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!buf || len < 0) return fail(WSAEFAULT);
    if (from && (!fromlen || *fromlen < address_size)) return fail(WSAEFAULT);
    if (flags & ~(MSG_OOB | MSG_PEEK)) return fail(WSAEOPNOTSUPP);
    if (int error = check_connected(*state)) return fail(error);
    if (state->receive_shut) return fail(WSAESHUTDOWN);
    const bool oob = (flags & MSG_OOB) != 0;
    if (oob && state->oob_inline) return fail(WSAEINVAL);
    const int fd = state->fd;
    sockaddr_in peer{};
    // recvmsg, because only its flags tell a datagram cut to the buffer from a whole one.
    bool cut = false;
    auto attempt = [&] {
        iovec part{buf, size_t(len)};
        msghdr message{};
        message.msg_name = from ? &peer : nullptr;
        message.msg_namelen = from ? socklen_t(sizeof peer) : 0;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        ssize_t got = ::recvmsg(fd, &message, flags | MSG_DONTWAIT);
        cut = got >= 0 && (message.msg_flags & MSG_TRUNC) != 0;
        return got;
    };
    auto [result, now] = transfer(state, oob ? POLLPRI : POLLIN, attempt);
    if (!now) return result < 0 ? SOCKET_ERROR : int(result);
    const int error = WSAGetLastError();
    // Winsock fails a read that cut a datagram; the first part stays in the buffer and the
    // sender is reported, so a caller can still answer the one who sent too much.
    if (cut && now->type != SOCK_STREAM) {
        if (!(flags & MSG_PEEK)) async_after_recv(*now, oob, result, len);
        if (from) {
            std::memcpy(from, &peer, sizeof peer);
            *fromlen = address_size;
        }
        return fail(WSAEMSGSIZE);
    }
    if (result < 0 && error == WSAECONNRESET) now->reset_seen = true;
    if (!(flags & MSG_PEEK)) async_after_recv(*now, oob, result, len);
    // The kernel reports a reset once; after that a read sees an end of stream.
    if (result == 0 && now->reset_seen && now->type == SOCK_STREAM) return fail(WSAECONNRESET);
    if (result < 0) return fail(error);
    if (from) {
        std::memcpy(from, &peer, sizeof peer);
        *fromlen = address_size;
    }
    return int(result);
}

int transmit(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!buf || len < 0) return fail(WSAEFAULT);
    if (to && tolen < address_size) return fail(WSAEFAULT);
    if (flags & ~(MSG_OOB | MSG_DONTROUTE)) return fail(WSAEOPNOTSUPP);
    if (state->type == SOCK_STREAM) to = nullptr; // a connected stream ignores the address
    if (int error = check_connected(*state)) return fail(error);
    const int fd = state->fd;
    const int send_flags = flags | MSG_NOSIGNAL | MSG_DONTWAIT;
    // A blocking send buffers everything before it returns, as Winsock's does.
    size_t sent = 0;
    for (;;) {
        auto attempt = [&] {
            return ::sendto(fd, buf + sent, size_t(len) - sent, send_flags, to,
                            to ? socklen_t(sizeof(sockaddr_in)) : 0);
        };
        auto [result, now] = transfer(state, POLLOUT, attempt);
        const int error = WSAGetLastError();
        if (!now) return result < 0 ? SOCKET_ERROR : int(sent + size_t(result));
        if (result < 0) {
            if (error == WSAEWOULDBLOCK) async_after_would_block_send(*now);
            if (error == WSAECONNRESET) now->reset_seen = true;
            if (sent > 0) return int(sent);
            if (error == WSAESHUTDOWN && now->reset_seen) return fail(WSAECONNRESET);
            return fail(error);
        }
        sent += size_t(result);
        if (sent >= size_t(len) || now->app_nonblocking || now->type != SOCK_STREAM)
            return int(sent);
    }
}

} // namespace

extern "C" {

KVT_API int WINAPI WSock_recv(SOCKET s, char* buf, int len, int flags) {
    return receive(s, buf, len, flags, nullptr, nullptr);
}

KVT_API int WINAPI WSock_recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from,
                                  int* fromlen) {
    return receive(s, buf, len, flags, from, fromlen);
}

KVT_API int WINAPI WSock_send(SOCKET s, const char* buf, int len, int flags) {
    return transmit(s, buf, len, flags, nullptr, 0);
}

KVT_API int WINAPI WSock_sendto(SOCKET s, const char* buf, int len, int flags,
                                const struct sockaddr* to, int tolen) {
    return transmit(s, buf, len, flags, to, tolen);
}

} // extern "C"
