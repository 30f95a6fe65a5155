// A plain UDP socket on loopback for the talk tests.
#include "udp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talk_test {

uint16_t free_udp_port() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

UdpPeer::UdpPeer() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
UdpPeer::~UdpPeer() {
    ::close(fd_);
}

void UdpPeer::send_to(uint16_t port, const uint8_t* bytes, size_t size) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::sendto(fd_, bytes, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

std::optional<std::vector<uint8_t>> UdpPeer::receive(std::chrono::milliseconds limit) {
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, int(limit.count())) <= 0) return std::nullopt;
    std::vector<uint8_t> bytes(256);
    ssize_t got = ::recv(fd_, bytes.data(), bytes.size(), 0);
    if (got < 0) return std::nullopt;
    bytes.resize(size_t(got));
    return bytes;
}

} // namespace talk_test
