// A real telnet server (the system's telnetd) on a loopback port for the terminal's tests: it
// accepts one connection and runs telnetd on it with the scripted login in place of a login.
#pragma once

// Found from here, so that the tests of every component that use this host need no include
// folder for it.
#include "../../../../transports/tnprot32/tests/telnetd_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace trmvue32_test {

using telnetd_process::kTelnetd;

inline bool telnetd_available() {
    return ::access(kTelnetd, X_OK) == 0;
}

class TelnetHost {
  public:
    // login: the program run in place of a login, given the record file and first_output (a
    // file it writes first); with whole_command, login is the whole command line instead.
    explicit TelnetHost(const std::string& login, const std::string& first_output = "",
                        bool whole_command = false) {
        char pattern[] = "/tmp/trmvue32-host-XXXXXX";
        if (::mkdtemp(pattern)) dir_ = pattern;
        record_ = dir_ + "/record";
        const std::string script = dir_ + "/login.sh";
        telnetd_process::write_login_script(
            script, whole_command ? login : login + " " + record_ + " " + first_output);
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        server_ = std::thread([this, script] { serve(script); });
    }
    ~TelnetHost() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (server_.joinable()) server_.join();
        ::close(listener_);
        telnetd_process::reap(telnetd_);
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    int port() const { return port_; }
    std::string recorded() const { return telnetd_process::read_record(record_); }

  private:
    void serve(const std::string& script) {
        pollfd p{listener_, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!stop_ && ::poll(&p, 1, 50) <= 0)
            if (std::chrono::steady_clock::now() > deadline) return;
        if (stop_) return;
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        telnetd_ = telnetd_process::spawn_on(c, script);
        ::close(c);
    }

    std::string dir_, record_;
    int listener_ = -1;
    int port_ = 0;
    std::thread server_;
    std::atomic<bool> stop_{false};
    std::atomic<pid_t> telnetd_{-1};
};

// The DOS form of a Linux path (drive Z: is the root).
inline std::string dos_path(const std::string& linux_path) {
    std::string out = "Z:";
    for (char c : linux_path) out += c == '/' ? '\\' : c;
    return out;
}

} // namespace trmvue32_test
