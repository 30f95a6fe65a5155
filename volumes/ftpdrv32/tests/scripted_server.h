// A scripted FTP server for the driver's tests: listens on a loopback ephemeral port, accepts
// one client and plays a script of sends, expected lines, stalls and a close, recording what
// the client sent. Covers what no real server sends.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ftp_test {

struct Step {
    enum Kind { say, hear, wait, hang_up } kind;
    std::string bytes;                  // say: sent as they stand
    std::chrono::milliseconds pause{0}; // pause
};

inline Step say(std::string bytes) {
    return {Step::say, std::move(bytes), {}};
}
inline Step hear() {
    return {Step::hear, {}, {}};
}
inline Step pause_for(std::chrono::milliseconds pause) {
    return {Step::wait, {}, pause};
}
inline Step hang_up() {
    return {Step::hang_up, {}, {}};
}

// A plain client connection to 127.0.0.1:port from the given loopback source address (any of
// 127.0.0.0/8); its descriptor, or -1.
int connect_from(const char* source, std::uint16_t port);
// Whether the other end closed the connection (waits up to two seconds).
bool closed_by_peer(int fd);
void close_fd(int fd);

class ScriptedServer {
  public:
    explicit ScriptedServer(std::vector<Step> script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The lines the client sent, each with its line end; waits for the script to finish.
    std::vector<std::string> received();

  private:
    void run();

    std::vector<Step> script_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

} // namespace ftp_test
