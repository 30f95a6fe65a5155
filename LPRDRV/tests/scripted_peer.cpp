// The scripted LPD host (see scripted_peer.h).
#include "scripted_peer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lpr_testing {
namespace {

// Reads one byte within the time limit; false at the end, an error or the limit.
bool read_byte(int s, char& c, int limit_ms = 10000) {
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, limit_ms) <= 0) return false;
    return recv(s, &c, 1, 0) == 1;
}

void answer(int s, char byte) {
    (void)send(s, &byte, 1, MSG_NOSIGNAL);
}

} // namespace

ScriptedPeer::ScriptedPeer(PeerFault fault, int port) : fault_(fault), port_(port) {
    // Not inherited by the programs a test starts: a listener kept open in a child would still
    // take connections after the peer has gone.
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(s, 4) != 0) {
        close(s);
        return;
    }
    listener_ = s;
    thread_ = std::thread([this] { serve(); });
}

ScriptedPeer::~ScriptedPeer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) close(listener_);
}

std::string ScriptedPeer::received() {
    std::lock_guard lock(mutex_);
    return received_;
}

void ScriptedPeer::serve() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int s = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (s < 0) continue;
        ++connections_;
        serve_connection(s);
        close(s);
    }
}

void ScriptedPeer::serve_connection(int s) {
    auto keep = [&](char c) {
        std::lock_guard lock(mutex_);
        received_ += c;
    };
    auto read_line = [&](std::string& line) {
        line.clear();
        char c;
        while (read_byte(s, c)) {
            keep(c);
            if (c == '\n') return true;
            line += c;
        }
        return false;
    };
    auto reply = [&](bool removal = false) {
        std::string text;
        {
            std::lock_guard lock(mutex_);
            text = removal && removal_reply_ ? *removal_reply_ : status_reply_;
        }
        (void)send(s, text.data(), text.size(), MSG_NOSIGNAL);
    };
    if (port_ != 515) {
        // Remote execution: error port, user, password and command, each ended by a NUL.
        char c;
        for (int strings = 0; strings < 4 && read_byte(s, c);)
            if (keep(c), c == '\0') ++strings;
        reply();
        return;
    }
    char first;
    if (!read_byte(s, first)) return;
    keep(first);
    if (first == '\x06') {
        reply();
        return;
    }
    std::string line(1, first);
    if (first != '\n') {
        std::string rest;
        if (!read_line(rest)) return;
        line += rest;
    }
    if (line[0] != '\x02') {
        // A status or removal request: the scripted reply, then the end of the connection.
        reply(line[0] == '\x05');
        return;
    }
    if (fault_ == PeerFault::refuse_queue) {
        answer(s, 1);
        return;
    }
    answer(s, 0);
    // Subcommands: "\3size dname" with its data, "\2size cname" with the control file.
    while (read_line(line) && !line.empty()) {
        char kind = line[0];
        size_t size = std::stoul(line.substr(1));
        if (kind == '\x03' && fault_ == PeerFault::no_memory_on_data) {
            answer(s, 2);
            return;
        }
        answer(s, 0);
        for (size_t got = 0; got < size + 1; ++got) {
            if (kind == '\x03' && got == size / 2) {
                if (fault_ == PeerFault::reset_in_data) {
                    linger reset{1, 0};
                    setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
                    return;
                }
                if (fault_ == PeerFault::stall_in_data) {
                    if (on_stall_) on_stall_();
                    // Never acknowledged: the rest is taken and dropped until the client
                    // gives up and closes (or the limit).
                    char sink[4096];
                    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (std::chrono::steady_clock::now() < until) {
                        pollfd p{s, POLLIN, 0};
                        if (poll(&p, 1, 100) > 0 && recv(s, sink, sizeof(sink), 0) <= 0) break;
                    }
                    return;
                }
            }
            char c;
            if (!read_byte(s, c)) return;
            keep(c);
        }
        answer(s, 0);
    }
}

} // namespace lpr_testing
