// Test support: a plain UDP socket on loopback, kept apart from Winsock's names.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace talk_test {

uint16_t free_udp_port();

class UdpPeer {
  public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    void send_to(uint16_t port, const uint8_t* bytes, size_t size);
    std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds limit);

  private:
    int fd_ = -1;
};

} // namespace talk_test
