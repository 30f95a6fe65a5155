// POSIX peers for the tests.
#include "posix_peer.h"

#include "testing/test_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace peer {
namespace {

// Port 0 leaves the choice of port to the kernel at bind.
sockaddr_in loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

int listen_loopback(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 16);
    // The bind asked for port 0, so the address is read back to learn the port the kernel gave.
    // The caller receives it in host order.
    socklen_t len = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
    port = ntohs(address.sin_port);
    return fd;
}

int accept_within(int listener, int timeout_ms) {
    pollfd p{listener, POLLIN, 0};
    // A timeout (0) and a failed poll (negative) both end as -1, so the accept below runs only
    // when poll has reported an event on the listener.
    if (::poll(&p, 1, timeout_ms) <= 0) return -1;
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int connect_loopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t refused_port() {
    // Built on the first call and kept until the process exits, so each call reports the port of
    // the same object.
    static const kvt::testing::RefusedPort held;
    return held.port();
}

// MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
// the test program. With urgent set, TCP marks only the last byte of text as out-of-band.
void send_text(int fd, std::string_view text, bool urgent) {
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL | (urgent ? MSG_OOB : 0));
}

// timeout_ms limits each wait, not the whole call, so a slow sender can stretch it. On a timeout,
// end of stream or error the caller gets what had arrived by then, possibly nothing.
std::string receive(int fd, size_t count, int timeout_ms) {
    std::string out;
    char buffer[4096];
    while (out.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) break;
        // Never asks for more than is still missing, so later bytes stay in the socket for the
        // next call. With count 5000 the first read takes at most 4096 bytes, and if it gets them
        // all the second asks for 904.
        ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (n <= 0) break;
        out.append(buffer, size_t(n));
    }
    return out;
}

size_t drain(int fd, int quiet_ms) {
    size_t total = 0;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quiet_ms) <= 0) return total;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // End of stream or a reset ends the count at once, without waiting for quiet_ms.
        if (n <= 0) return total;
        total += size_t(n);
    }
}

void close_gracefully(int fd) {
    ::close(fd);
}

void reset(int fd) {
    // Linger on with a time of zero makes close drop unsent data and send RST, where a plain close
    // would normally send FIN.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

void shrink_receive_buffer(int fd) {
    // Linux doubles the requested size for its own bookkeeping, so the buffer in effect is larger
    // than 4096.
    int size = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

} // namespace peer
