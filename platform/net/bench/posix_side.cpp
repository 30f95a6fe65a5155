// POSIX sockets for the throughput benchmark.
#include "posix_side.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Supplies loopback TCP endpoints and the bulk send and receive loops that run over them. The
// listener binds to port 0 and reads the port the kernel picked back through getsockname, so it
// has to be set up before a peer can connect. Descriptors belong to the caller, who ends them with
// close_socket.
int listen_loopback(uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    socklen_t len = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &len);
    port = ntohs(address.sin_port);
    return fd;
}

int accept_one(int listener) {
    return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

int connect_loopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return fd;
}

void close_socket(int fd) {
    ::close(fd);
}

void send_all(int fd, size_t total, size_t chunk) {
    std::vector<char> block(chunk, 'x');
    size_t sent = 0;
    while (sent < total) {
        ssize_t n = ::send(fd, block.data(), std::min(chunk, total - sent), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

// Drains the socket until recv fails, normally with EAGAIN, before polling again, so total is
// compared only between drains. Five seconds without data, a poll error or the peer's close ends
// the transfer early, and the caller sees a count below total.
size_t poll_receive(int fd, size_t total, size_t chunk) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::vector<char> buffer(chunk);
    size_t received = 0;
    while (received < total) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        for (;;) {
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n < 0) break;
            if (n == 0) return received;
            received += size_t(n);
        }
    }
    return received;
}

} // namespace bench
