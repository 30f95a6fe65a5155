// A scripted LPD client for the tests and the benchmarks, on loopback.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace lpdtest {

// A scripted LPD client: blocking socket with time limits on connecting and receiving.
class Client {
  public:
    // A send stalled for `send_limit_seconds` fails; 0 lets it wait.
    explicit Client(int port, int send_limit_seconds = 10) {
        // Not inherited: a server program a test starts meanwhile would keep the connection open
        // after the client closes it.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A server that stops accepting leaves connect retrying for minutes: bounded here.
        timeval limit{send_limit_seconds, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Client() { ::close(fd_); }
    bool connected() const { return connected_; }
    // The client's own port, as the server sees it.
    int local_port() const {
        sockaddr_in a{};
        socklen_t length = sizeof a;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return -1;
        return ntohs(a.sin_port);
    }
    // Sends all of `bytes`; false when the connection failed first.
    bool send(std::string_view bytes) const {
        while (!bytes.empty()) {
            ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }
    // Ends the client's sending; the server may still answer.
    void close_sending() const { ::shutdown(fd_, SHUT_WR); }
    // One reply byte; -1 on close or after the time limit.
    int reply(int timeout_ms = 10000) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0) return -1;
        unsigned char byte;
        return ::recv(fd_, &byte, 1, 0) == 1 ? byte : -1;
    }
    // Whether the server keeps the connection open with nothing more sent to the client.
    bool held_open() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }
    // Whether the next reply byte is the positive acknowledgement.
    bool acknowledged(int timeout_ms = 10000) const { return reply(timeout_ms) == 0; }
    // Everything until the server closes.
    std::string rest(int timeout_ms = 10000) const {
        std::string all;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeout_ms) <= 0) return all + "<timeout>";
            char piece[1024];
            ssize_t n = ::recv(fd_, piece, sizeof piece, 0);
            if (n <= 0) return all;
            all.append(piece, size_t(n));
        }
    }
    // Sends a file subcommand and its bytes; the two acknowledgements.
    std::pair<int, int> file(char subcommand, const std::string& name, const std::string& data) {
        send(std::string(1, subcommand) + std::to_string(data.size()) + " " + name + "\n");
        int first = reply();
        if (first != 0) return {first, -2};
        send(data + std::string(1, '\0'));
        return {first, reply()};
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

} // namespace lpdtest
