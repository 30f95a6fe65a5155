// A plain UDP socket on loopback for the talk tests.
#include "udp_peer.h"

#include "testing/test_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talk_test {

// Gives tests network peers to talk to: a socket driven from the test's own thread, and two peers
// that each answer on a background thread. Those threads wait in polls of 50 ms so that they
// notice stop_ soon after it is set. Shutdown therefore runs in a fixed order: set stop_, join,
// then close the descriptor the thread was polling. The TCP peer's received bytes have no lock,
// and are read only after the join.
uint16_t free_udp_port() {
    return kvt::testing::port_for_a_server(SOCK_DGRAM);
}

// No bind here: the system assigns a port at the first send, so a test sends before it expects an
// answer.
UdpPeer::UdpPeer() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
UdpPeer::~UdpPeer() {
    ::close(fd_);
}

void UdpPeer::send_to(uint16_t port, const uint8_t* bytes, size_t size, uint32_t to) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = to ? to : htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::sendto(fd_, bytes, size, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
}

std::optional<std::vector<uint8_t>> UdpPeer::receive(std::chrono::milliseconds limit) {
    pollfd waiting{fd_, POLLIN, 0};
    if (::poll(&waiting, 1, int(limit.count())) <= 0) return std::nullopt;
    // A datagram longer than 256 bytes is cut to that size; an empty one gives an empty vector,
    // not nullopt.
    std::vector<uint8_t> bytes(256);
    ssize_t got = ::recv(fd_, bytes.data(), bytes.size(), 0);
    if (got < 0) return std::nullopt;
    bytes.resize(size_t(got));
    return bytes;
}

ScriptedDaemon::ScriptedDaemon(uint16_t port, Script script) : script_(std::move(script)) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        // A failed bind leaves -1, which listening() reports as false, and no thread starts; the
        // destructor's two checks rely on this.
        fd_ = -1;
        return;
    }
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            std::vector<uint8_t> bytes(256);
            sockaddr_in from{};
            socklen_t from_length = sizeof from;
            const ssize_t got = ::recvfrom(fd_, bytes.data(), bytes.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &from_length);
            if (got < 0) continue;
            bytes.resize(size_t(got));
            // An empty optional from the script means silence, which lets a test play out a lost
            // reply.
            if (auto answer = script_(bytes))
                ::sendto(fd_, answer->data(), answer->size(), 0, reinterpret_cast<sockaddr*>(&from),
                         from_length);
        }
    });
}

ScriptedDaemon::~ScriptedDaemon() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

TcpPeer::TcpPeer(std::vector<uint8_t> opening) : opening_(std::move(opening)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at zero, so the system picks a free one and getsockname reads it back for
    // port().
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
        int fd = -1;
        while (!stop_ && fd < 0) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) > 0) fd = ::accept(listener_, nullptr, nullptr);
        }
        // Reached without a connection only when stop_ was set while still waiting.
        if (fd < 0) return;
        ::send(fd, opening_.data(), opening_.size(), MSG_NOSIGNAL);
        while (!stop_) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            char bytes[256];
            const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
            // Zero means the other side closed, a negative value an error; both end the
            // collecting.
            if (got <= 0) break;
            received_.append(bytes, size_t(got));
        }
        ::close(fd);
        closed_ = true;
    });
}

TcpPeer::~TcpPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

std::string TcpPeer::received(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!closed_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // After the limit the thread may still be appending, so it is stopped and joined before the
    // string is copied. A later call returns the same bytes.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return received_;
}

} // namespace talk_test
