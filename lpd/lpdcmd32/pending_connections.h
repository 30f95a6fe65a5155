// Accepted connections that have not yet sent their first line (or a first byte that needs
// none). Their reads run on the event loop, each with its own time limit, so that clients that
// connect and stay silent wait side by side instead of one after another; a connection whose
// line is complete is handed to a thread of its own, in the order the lines came in.
#pragma once

#include "win/winsock.h"

#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <string>

namespace lpdcmd32 {

struct ArrivedConnection {
    SOCKET socket = INVALID_SOCKET;
    sockaddr_in peer{};
    std::string first_bytes; // the first line (or what came before the client stopped)
};

class PendingConnections {
  public:
    // Takes every connection the listen socket has waiting; false when the listen socket
    // failed (the error is in `listen_error`).
    bool accept_all(SOCKET listener);
    // Reads what a pending connection has sent (its socket's FD_READ or FD_CLOSE).
    void read_from(SOCKET socket);
    // Closes the pending connections that have been silent past the time limit.
    void expire(uint32_t now_ms);
    // The next connection whose first line is complete, in the order the lines arrived.
    std::optional<ArrivedConnection> next_ready();
    bool empty() const { return waiting_.empty(); }
    size_t waiting() const { return waiting_.size(); }
    void close_all();

    int listen_error = 0;

  private:
    struct Waiting {
        ArrivedConnection connection;
        uint32_t accepted_ms = 0;
    };
    void make_ready(std::list<Waiting>::iterator waiting);
    // Waiting for their first line, waiting for a thread, and in service.
    size_t open_connections() const;
    bool drop_oldest();

    std::list<Waiting> waiting_;
    std::deque<ArrivedConnection> ready_;
};

// A line longer than this is handed on as it is: the command's own checks refuse it.
inline constexpr size_t first_line_limit = 1024;

} // namespace lpdcmd32
