// Test support: a plain UDP socket on loopback, kept apart from Winsock's names.
#pragma once

#include <chrono>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace talk_test {

uint16_t free_udp_port();

class UdpPeer {
  public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;
    // To the port of 127.0.0.1, or of the address given (network order).
    void send_to(uint16_t port, const uint8_t* bytes, size_t size, uint32_t address = 0);
    std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds limit);

  private:
    int fd_ = -1;
};

// A daemon of the test's script on a UDP port of loopback, on a thread of its own: each datagram
// goes to the script, whose bytes (when any) are sent back to the sender.
class ScriptedDaemon {
  public:
    using Script = std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)>;
    ScriptedDaemon(uint16_t port, Script script);
    ~ScriptedDaemon();
    ScriptedDaemon(const ScriptedDaemon&) = delete;
    ScriptedDaemon& operator=(const ScriptedDaemon&) = delete;
    bool listening() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
    Script script_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A TCP peer of the conversation on loopback: accepts one connection, sends its opening bytes,
// then keeps what it receives until the other side closes.
class TcpPeer {
  public:
    explicit TcpPeer(std::vector<uint8_t> opening);
    ~TcpPeer();
    TcpPeer(const TcpPeer&) = delete;
    TcpPeer& operator=(const TcpPeer&) = delete;
    uint16_t port() const { return port_; }
    // Everything received once the other side closed (or the limit passed).
    std::string received(std::chrono::milliseconds limit);

  private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<uint8_t> opening_;
    std::string received_;
    std::atomic<bool> closed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace talk_test
