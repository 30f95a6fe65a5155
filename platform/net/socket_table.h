// The process's Winsock state: the start-up count and the table of sockets it made, with
// what Winsock keeps per socket (the blocking mode the application chose, the connection's
// phase, the error a failed connect left, the message-driven events).
#pragma once

#include "winsock_errors.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace kvt::user {
class ThreadQueue;
}

namespace kvt::net {

// Where a socket stands; an unconnected stream socket looks writable and hung up to poll,
// so the phase decides what its readiness means.
enum class Phase { Fresh, Connecting, Connected, Listening, Failed, Datagram };

// WSAAsyncSelect's registration and its re-enabling flags: an event is posted once and then
// waits for the call that re-enables it.
struct AsyncSelection {
    HWND hwnd = nullptr;
    UINT message = 0;
    long events = 0;
    std::weak_ptr<user::ThreadQueue> queue;
    DWORD queue_thread = 0;
    int token = 0;
    bool read_enabled = true;
    bool write_enabled = true;
    bool oob_enabled = true;
    bool accept_enabled = true;
    bool connect_enabled = true;
    bool close_enabled = true;
    // Poll kept reporting something no event can be posted for (a hang-up while data waits
    // to be read): stay quiet until the next call on the socket.
    bool quiet = false;
    // Stream sockets: bytes certainly in the receive queue, as the kernel last counted them
    // less what recv has taken since. While some remain, a recv that filled its buffer
    // re-posts FD_READ without asking the kernel again.
    size_t bytes_known_waiting = 0;
};

struct SocketState {
    int fd = -1;
    uint64_t serial = 0;
    int type = 0;
    Phase phase = Phase::Fresh;
    bool app_nonblocking = false;
    bool oob_inline = false;
    // A failed connect's error, kept for SO_ERROR after readiness was settled.
    int pending_error = 0;
    // The peer reset the connection; the kernel reports that only once.
    bool reset_seen = false;
    // shutdown(SD_RECEIVE): Winsock fails later reads, where the kernel would report an end.
    bool receive_shut = false;
    std::optional<AsyncSelection> async;
};

// Guards the table and every SocketState in it.
std::mutex& sockets_mutex();
std::map<int, SocketState>& sockets();

// The number of WSAStartup calls not yet matched by WSACleanup.
int& startup_count();

// The socket's state with the lock held, or null with the right error set
// (WSANOTINITIALISED, WSAENOTSOCK).
class LockedSocket {
  public:
    explicit LockedSocket(SOCKET s);
    SocketState* operator->() { return state_; }
    SocketState& operator*() { return *state_; }
    explicit operator bool() const { return state_ != nullptr; }
    void unlock() { lock_.unlock(); }
    void relock() { lock_.lock(); }

  private:
    std::unique_lock<std::mutex> lock_;
    SocketState* state_ = nullptr;
};

// Fails with WSANOTINITIALISED before WSAStartup.
bool check_started();

// Adds a socket the layer just made (the descriptor is already non-blocking).
SocketState& add_socket(int fd, int type, Phase phase);

// Settles a connect under way without blocking: Connected, or Failed with pending_error.
void settle_connect(SocketState& state);

} // namespace kvt::net
