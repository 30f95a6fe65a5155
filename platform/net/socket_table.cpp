// The process's socket table and start-up count.
#include "inheritable_descriptors.h"
#include "socket_table.h"

#include <poll.h>
#include <sys/socket.h>

namespace kvt::net {

// Holds the state the socket calls share: one mutex, the map from descriptor to SocketState and
// the start-up count. LockedSocket takes the mutex, checks start-up and finds the entry;
// add_socket and settle_connect change entries and expect their caller to hold the mutex already.
std::mutex& sockets_mutex() {
    static auto* mutex = new std::mutex; // reactor callbacks may run during exit
    return *mutex;
}

std::map<int, SocketState>& sockets() {
    static auto* table = new std::map<int, SocketState>;
    return *table;
}

int& startup_count() {
    static int count = 0;
    return count;
}

// Takes the mutex itself, which is not recursive, so it must not be called with the mutex held.
bool check_started() {
    std::lock_guard lock(sockets_mutex());
    if (startup_count() > 0) return true;
    set_wsa_error(WSANOTINITIALISED);
    return false;
}

LockedSocket::LockedSocket(SOCKET s) : lock_(sockets_mutex()) {
    if (startup_count() == 0) {
        set_wsa_error(WSANOTINITIALISED);
        return;
    }
    auto& table = sockets();
    // The range check comes before the cast, which could otherwise turn a large value such as
    // INVALID_SOCKET into some other int.
    auto it = s > SOCKET(INT32_MAX) ? table.end() : table.find(int(s));
    if (it == table.end()) {
        set_wsa_error(WSAENOTSOCK);
        return;
    }
    state_ = &it->second;
}

SocketState& add_socket(int fd, int type, Phase phase) {
    static uint64_t next_serial = 1;
    SocketState& state = sockets()[fd];
    // Clears whatever an earlier socket with this number may have left.
    state = SocketState{};
    state.fd = fd;
    state.serial = next_serial++;
    state.type = type;
    state.phase = phase;
    // A socket is inheritable, as Winsock's are: a child started with bInheritHandles has it.
    mark_inheritable(fd);
    return state;
}

void settle_connect(SocketState& state) {
    if (state.phase != Phase::Connecting) return;
    pollfd p{state.fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0 || p.revents == 0) return;
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(state.fd, os::sol_socket, os::so_error, &error, &len);
    if (error == 0) {
        state.phase = Phase::Connected;
    } else {
        state.phase = Phase::Failed;
        // Reading SO_ERROR cleared it in the kernel, so it is kept here for getsockopt.
        state.pending_error = wsa_error_from_errno(error);
    }
}

} // namespace kvt::net
