// An LPD server that costs next to nothing: it acknowledges every step of a job and keeps no
// byte of it. lpr sent to it shows what lpr itself costs a job, the pace no server can beat.
#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace lpdbench {

class NullLpdServer {
  public:
    NullLpdServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) ||
            ::listen(listener_, 128) ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length))
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~NullLpdServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    NullLpdServer(const NullLpdServer&) = delete;
    NullLpdServer& operator=(const NullLpdServer&) = delete;

    int port() const { return port_; }

  private:
    // Bytes of one connection, read in blocks; empty optional-like false at its end.
    class Reader {
      public:
        explicit Reader(int fd) : fd_(fd) {}
        bool byte(char& c) {
            if (next_ == held_) {
                ssize_t got = ::recv(fd_, block_, sizeof block_, 0);
                if (got <= 0) return false;
                held_ = size_t(got);
                next_ = 0;
            }
            c = block_[next_++];
            return true;
        }
        bool line(std::string& text) {
            text.clear();
            for (char c; byte(c);) {
                if (c == '\n') return true;
                text += c;
            }
            return false;
        }

      private:
        int fd_;
        char block_[16384];
        size_t held_ = 0, next_ = 0;
    };

    void run() {
        while (!stop_) {
            pollfd look{listener_, POLLIN, 0};
            if (::poll(&look, 1, 100) <= 0) continue;
            int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            timeval limit{5, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            serve(client);
            ::close(client);
        }
    }

    // The receive-job command, then its files: each header and each file's bytes (with the
    // closing 0 byte) acknowledged with a 0 byte.
    static void serve(int fd) {
        Reader reader(fd);
        std::string line;
        if (!reader.line(line) || line.empty() || line[0] != '\x02' || !acknowledge(fd)) return;
        while (reader.line(line)) {
            if (line.empty() || (line[0] != '\x02' && line[0] != '\x03')) return;
            if (!acknowledge(fd)) return;
            unsigned long long count = std::strtoull(line.c_str() + 1, nullptr, 10) + 1;
            for (char c; count > 0 && reader.byte(c);) --count;
            if (count > 0 || !acknowledge(fd)) return;
        }
    }

    static bool acknowledge(int fd) {
        const char zero = 0;
        return ::send(fd, &zero, 1, MSG_NOSIGNAL) == 1;
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace lpdbench
