// The scripted FTP server of the tests, on plain POSIX sockets.
#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ftp_test {

namespace {
// Plays a fixed script to one client on a background thread. The constructor listens before it
// starts the thread, so a client can connect as soon as the object exists. The thread takes the
// steps in order, then closes the connection; received() and the destructor both join it, so they
// block until the script ends or a wait runs out.
constexpr int kWaitMs = 10'000; // every wait of the script is bounded
}

int connect_from(const char* source, std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    remote.sin_port = htons(port);
    if (::bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool closed_by_peer(int fd) {
    pollfd readable{fd, POLLIN, 0};
    char c = 0;
    // recv gives 0 for an orderly close and -1 for a reset, and both count as closed. Unread data
    // makes the answer false and loses one byte.
    return ::poll(&readable, 1, 2000) == 1 && ::recv(fd, &c, 1, 0) <= 0;
}

void close_fd(int fd) {
    if (fd >= 0) ::close(fd);
}

ScriptedServer::ScriptedServer(std::vector<Step> script) : script_(std::move(script)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    // The address was bound with port 0, so the kernel chose the port and it has to be read back.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer() {
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

std::vector<std::string> ScriptedServer::received() {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    return received_;
}

void ScriptedServer::run() {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kWaitMs) != 1) return;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    for (const Step& step : script_) {
        if (step.kind == Step::say) {
            // MSG_NOSIGNAL makes a send to a closed connection fail here instead of raising
            // SIGPIPE, which would end the test process.
            if (::send(client, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) < 0) break;
        } else if (step.kind == Step::wait) {
            std::this_thread::sleep_for(step.pause);
        } else if (step.kind == Step::hang_up) {
            break;
        } else {
            std::string line;
            char c = 0;
            pollfd readable{client, POLLIN, 0};
            // Reading single bytes leaves whatever follows the line feed for the next hear step,
            // even if two commands arrive together.
            while (::poll(&readable, 1, kWaitMs) == 1 && ::recv(client, &c, 1, 0) == 1) {
                line += c;
                if (c == '\n') break;
            }
            std::lock_guard lock(mutex_);
            // After a timeout or a close the partial line is recorded too, even when empty.
            received_.push_back(line);
        }
    }
    ::close(client);
}

} // namespace ftp_test
