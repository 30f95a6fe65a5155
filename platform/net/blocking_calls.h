// Blocking calls as Winsock 1.1 runs them: the descriptor is always non-blocking, and a call
// the application made blocking loops, calling the thread's blocking hook between short
// waits, until it completes or WSACancelBlockingCall ends it with WSAEINTR.
#pragma once

#include "winsock_errors.h"

#include <cerrno>
#include <poll.h>
#include <sys/types.h>

namespace kvt::net {

// The thread's blocking call in progress, if any; made only by BlockingScope.
class BlockingScope {
  public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

    // WSAEINPROGRESS when the thread was already inside a blocking call.
    int error() const { return error_; }

    // Runs the hook until it has nothing more to do; WSAEINTR once the call was cancelled.
    int run_hook();

  private:
    int error_ = 0;
};

// True while the calling thread is inside a blocking call (its hook is running).
bool blocking_in_progress();

// How long one wait on the descriptor lasts before the hook runs again.
inline constexpr int blocking_slice_ms = 10;

// Runs attempt() (which returns a result >= 0, or -1 with errno) until it does not would-block.
// A socket the application made non-blocking gets WSAEWOULDBLOCK instead of the loop.
// Returns the result, or -1 with the Winsock error set.
template <typename Attempt>
ssize_t run_blocking(int fd, bool nonblocking, short events, Attempt attempt) {
    // Winsock 1.1 allows one blocking call per thread; the hook may not start another.
    if (!nonblocking && blocking_in_progress()) {
        set_wsa_error(WSAEINPROGRESS);
        return -1;
    }
    ssize_t result = attempt();
    if (result >= 0) return result;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        set_wsa_error_from_errno(errno);
        return -1;
    }
    if (nonblocking) {
        set_wsa_error(WSAEWOULDBLOCK);
        return -1;
    }
    BlockingScope scope;
    if (scope.error()) {
        set_wsa_error(scope.error());
        return -1;
    }
    for (;;) {
        if (int error = scope.run_hook()) {
            set_wsa_error(error);
            return -1;
        }
        pollfd p{fd, events, 0};
        ::poll(&p, 1, blocking_slice_ms);
        result = attempt();
        if (result >= 0) return result;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            set_wsa_error_from_errno(errno);
            return -1;
        }
    }
}

} // namespace kvt::net
