// Socket steps with a message pump between attempts, shared by the request loops of the
// remote shell and the finger client.
#include "pumped_socket.h"

namespace netutil {

void wait_slice(SOCKET s, bool for_writing) {
    fd_set ready{}, failed{};
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval slice{0, 50 * 1000};
    select(0, for_writing ? nullptr : &ready, for_writing ? &ready : nullptr, &failed, &slice);
}

Connect connect_pumped(SOCKET s, in_addr address, u_short port, const bool& cancelled,
                       void (*pump)()) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr = address;
    peer.sin_port = htons(port);
    if (connect(s, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0)
        return Connect::Connected;
    if (WSAGetLastError() != WSAEWOULDBLOCK) return Connect::Failed;
    for (;;) {
        if (cancelled) return Connect::Cancelled;
        fd_set writable{}, failed{};
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval slice{0, 50 * 1000};
        const int ready = select(0, nullptr, &writable, &failed, &slice);
        if (ready == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) return Connect::Failed;
        // A refused connect shows in the exception set, as Winsock reports it; its reason is
        // left as the last error, as for a connect that fails at once.
        if (ready > 0 && FD_ISSET(s, &failed)) {
            int error = 0;
            int length = sizeof error;
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
            WSASetLastError(error);
            return Connect::Failed;
        }
        if (ready > 0 && FD_ISSET(s, &writable)) return Connect::Connected;
        pump();
    }
}

Sent send_pumped(SOCKET s, std::string_view bytes, const bool& cancelled, void (*pump)()) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (cancelled) return Sent::Cancelled;
        const int put = send(s, bytes.data() + sent, int(bytes.size() - sent), 0);
        if (put > 0)
            sent += size_t(put);
        else if (WSAGetLastError() != WSAEWOULDBLOCK)
            return Sent::Failed;
        pump();
        if (put <= 0) wait_slice(s, true);
    }
    return Sent::All;
}

} // namespace netutil
