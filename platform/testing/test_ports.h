// Ports for the tests' servers and for connections that must be refused. A port taken by
// binding to port 0 and closed again lies in the kernel's ephemeral range: under a parallel run
// any connect or send may pick it as its own source port at once, and another test asking the
// same way may get it too. These ports stay out of that range or stay held.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <random>
#include <set>

namespace kvt::testing {

// A loopback port that refuses connections for as long as the holder lives: it stays bound on
// every address and never listens, so nothing else can take it, not even as a source port.
class RefusedPort {
  public:
    RefusedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        socklen_t length = sizeof address;
        if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~RefusedPort() {
        if (socket_ >= 0) ::close(socket_);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

namespace detail {

inline bool can_bind(int type, std::uint16_t port) {
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return free;
}

inline std::uint16_t kernel_chosen_port(int type) {
    const int s = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

} // namespace detail

// A port (SOCK_STREAM or SOCK_DGRAM) free on every address for a server the test starts: drawn
// at random below the ephemeral range, never the same twice in one process.
inline std::uint16_t port_for_a_server(int type = SOCK_STREAM) {
    constexpr unsigned lowest = 10000;
    unsigned ephemeral_low = 32768, ephemeral_high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> ephemeral_low >> ephemeral_high;
    if (ephemeral_low <= lowest + 1000) return detail::kernel_chosen_port(type);
    static std::mutex guard;
    static std::set<std::uint16_t> handed_out;
    static std::mt19937 draw{std::random_device{}()};
    const std::lock_guard lock(guard);
    std::uniform_int_distribution<unsigned> pick(lowest, ephemeral_low - 1);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(draw));
        if (handed_out.count(port) || !detail::can_bind(type, port)) continue;
        handed_out.insert(port);
        return port;
    }
    return detail::kernel_chosen_port(type);
}

// A TCP socket listening on a loopback port the kernel chose, held for as long as the caller keeps
// it open (so no one else can take the port); the port goes to *port. -1 when it cannot listen.
inline int listen_on_loopback(std::uint16_t* port, int backlog = 1) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(s, backlog) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(s);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return s;
}

} // namespace kvt::testing
