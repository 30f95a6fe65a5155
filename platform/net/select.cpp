// select over Winsock's fd_sets (a count and an array of sockets; nfds is ignored), with a
// failed non-blocking connect reported in the exception set as Winsock reports it.
#include "blocking_calls.h"
#include "socket_table.h"

#include <chrono>
#include <poll.h>
#include <vector>

using namespace kvt::net;

namespace {

// Turns the three Winsock sets into one list of socket and role pairs, polls that list and
// rewrites the sets with the sockets found ready. WSock_select gathers the pairs, asks
// ready_entries once without waiting and, if nothing is ready, repeats in short slices so that the
// blocking hook can run. The table mutex is released during poll, so ready_entries looks each
// socket up again afterwards. The sets are rewritten on success alone; a failure leaves them as
// the caller passed them.
enum Role { reading, writing, excepting };

struct Entry {
    SOCKET socket;
    Role role;
};

// Which sockets of the three sets are ready now; polls with timeout_ms first.
std::vector<Entry> ready_entries(const std::vector<Entry>& entries, int timeout_ms, int& error) {
    // One pollfd per entry, in the same order, because the second loop pairs fds[i] with
    // entries[i].
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(sockets_mutex());
        for (const auto& entry : entries) {
            auto it = sockets().find(int(entry.socket));
            if (it == sockets().end()) {
                error = WSAENOTSOCK;
                return {};
            }
            short events = entry.role == reading   ? POLLIN
                           : entry.role == writing ? POLLOUT
                                                   : POLLPRI;
            // The end of a handshake shows as POLLOUT, so a connecting socket is polled for that
            // whatever its role.
            if (it->second.phase == Phase::Connecting) events = POLLOUT;
            fds.push_back({it->first, events, 0});
        }
    }
    // After EINTR the revents are still the zeros pushed above, so no socket counts as readable or
    // writable and the caller can simply poll again.
    if (::poll(fds.data(), fds.size(), timeout_ms) < 0 && errno != EINTR) {
        error = wsa_error_from_errno(errno);
        return {};
    }
    std::vector<Entry> ready;
    std::lock_guard lock(sockets_mutex());
    for (size_t i = 0; i < entries.size(); ++i) {
        auto it = sockets().find(int(entries[i].socket));
        if (it == sockets().end()) continue; // closed by the blocking hook
        SocketState& state = it->second;
        // Must come before the roles are judged: a refused connect also polls as writable, and
        // only the move to Failed sends it to the exception set instead of the write set.
        settle_connect(state);
        const short revents = fds[i].revents;
        bool is_ready = false;
        switch (entries[i].role) {
        case reading:
            // A hang-up or error counts as readable on a connected socket, since a receive would
            // then return at once.
            is_ready = (state.phase == Phase::Listening && (revents & POLLIN)) ||
                       ((state.phase == Phase::Connected || state.phase == Phase::Datagram) &&
                        (revents & (POLLIN | POLLHUP | POLLERR)));
            break;
        case writing:
            is_ready = (state.phase == Phase::Connected || state.phase == Phase::Datagram) &&
                       (revents & (POLLOUT | POLLERR | POLLHUP));
            break;
        case excepting:
            // With oob_inline set, urgent data is part of the normal stream and is not reported
            // here.
            is_ready = state.phase == Phase::Failed || (state.phase == Phase::Connected &&
                                                        !state.oob_inline && (revents & POLLPRI));
            break;
        }
        if (is_ready) ready.push_back(entries[i]);
    }
    return ready;
}

void collect(WSock_fd_set* set, Role role, std::vector<Entry>& entries) {
    if (!set) return;
    for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; ++i)
        entries.push_back({set->fd_array[i], role});
}

void store(WSock_fd_set* set, Role role, const std::vector<Entry>& ready) {
    if (!set) return;
    // The set shrinks in place, keeping its order. It cannot overflow, as each ready entry of this
    // role was collected from this same set.
    set->fd_count = 0;
    for (const auto& entry : ready)
        if (entry.role == role) set->fd_array[set->fd_count++] = entry.socket;
}

} // namespace

extern "C" {

KVT_API int WINAPI WSock_select(int nfds, WSock_fd_set* readfds, WSock_fd_set* writefds,
                                WSock_fd_set* exceptfds, const struct timeval* timeout) {
    if (!check_started()) return SOCKET_ERROR;
    std::vector<Entry> entries;
    collect(readfds, reading, entries);
    collect(writefds, writing, entries);
    collect(exceptfds, excepting, entries);
    // Null sets and empty sets are treated alike, so a call with no sockets at all fails and
    // cannot serve as a sleep.
    if (entries.empty()) return fail(WSAEINVAL);
    if (timeout && (timeout->tv_sec < 0 || timeout->tv_usec < 0)) return fail(WSAEINVAL);

    using clock = std::chrono::steady_clock;
    const bool forever = timeout == nullptr;
    const auto deadline = forever ? clock::time_point::max()
                                  : clock::now() + std::chrono::seconds(timeout->tv_sec) +
                                        std::chrono::microseconds(timeout->tv_usec);
    int error = 0;
    std::vector<Entry> ready = ready_entries(entries, 0, error);
    if (error) return fail(error);
    // A timeout of zero has already reached its deadline here, so it polls once and never enters
    // the blocking scope.
    if (ready.empty() && (forever || clock::now() < deadline)) {
        // Waiting is a blocking call: the hook runs between slices.
        BlockingScope scope;
        if (scope.error()) return fail(scope.error());
        while (ready.empty()) {
            if (int cancelled = scope.run_hook()) return fail(cancelled);
            int slice = blocking_slice_ms;
            if (!forever) {
                auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
                // Whole milliseconds are counted: with 0.6 ms left the count is 0 and the wait
                // ends, while 3 ms left cuts a longer slice to 3.
                if (left.count() <= 0) break;
                if (left.count() < slice) slice = int(left.count());
            }
            ready = ready_entries(entries, slice, error);
            if (error) return fail(error);
            if (!forever && clock::now() >= deadline) break;
        }
    }
    store(readfds, reading, ready);
    store(writefds, writing, ready);
    store(exceptfds, excepting, ready);
    // A socket ready in two sets counts twice, as it has an entry for each.
    return int(ready.size());
}

KVT_API int WINAPI __WSAFDIsSet(SOCKET fd, WSock_fd_set* set) {
    if (!set) return 0;
    for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; ++i)
        if (set->fd_array[i] == fd) return 1;
    return 0;
}

} // extern "C"
