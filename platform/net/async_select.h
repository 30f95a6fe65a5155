// WSAAsyncSelect's machinery: a socket registered for FD_* events is watched by the reactor of
// the thread that owns the window, and each event is posted once, then re-enabled by the call
// Winsock names for it (recv for FD_READ, a would-block send for FD_WRITE, accept for
// FD_ACCEPT, recv with MSG_OOB for FD_OOB). All of these run with sockets_mutex() held.
#pragma once

#include "socket_table.h"

namespace kvt::net {

// recv or recvfrom (not a peek) returned result (-1: failed) for a buffer of `requested` bytes.
void async_after_recv(SocketState& state, bool oob, ssize_t result, int requested);
// send or sendto would have blocked.
void async_after_would_block_send(SocketState& state);
// accept was called on a listening socket.
void async_after_accept(SocketState& listener);
// An accepted socket takes on the listening socket's registration.
void async_adopt(SocketState& accepted, const SocketState& listener);
// The socket's phase changed (connect started, listen): what is watched changes with it.
void async_refresh(SocketState& state);
// The registration ends (closesocket, WSAAsyncSelect with no events).
void async_stop(SocketState& state);

} // namespace kvt::net
