// setsockopt, getsockopt and ioctlsocket: Winsock's option numbers and records on the
// kernel's.
#include "async_select.h"
#include "socket_table.h"

#include <array>
#include <cstring>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using namespace kvt::net;

namespace {

// Translates option numbers, flag sizes and the linger record between Winsock and the kernel. Most
// options go through find_option, whose table gives the kernel's level and name; linger, SO_ERROR
// and SO_TYPE are handled apart because their layout or source differs. SO_OOBINLINE and FIONBIO
// also change the socket's table entry, which other calls such as select and accept consult. Each
// call works under the table mutex held by LockedSocket.
struct BoolOption {
    // The number the application passes and the one find_option compares; it can differ from name,
    // which goes to the kernel.
    int winsock;
    int level; // the kernel's
    int name;  // the kernel's
};

// The options that are a BOOL (or an int) on both sides.
constexpr std::array<BoolOption, 9> plain_options{{
    {SO_REUSEADDR, os::sol_socket, os::so_reuseaddr},
    {SO_KEEPALIVE, os::sol_socket, os::so_keepalive},
    {SO_BROADCAST, os::sol_socket, os::so_broadcast},
    {SO_OOBINLINE, os::sol_socket, os::so_oobinline},
    {SO_DONTROUTE, os::sol_socket, os::so_dontroute},
    {SO_DEBUG, os::sol_socket, os::so_debug},
    {SO_SNDBUF, os::sol_socket, os::so_sndbuf},
    {SO_RCVBUF, os::sol_socket, os::so_rcvbuf},
    {SO_ACCEPTCONN, os::sol_socket, os::so_acceptconn},
}};

// The result points to static storage, so it stays valid after the call; null means the option is
// not supported at that level.
const BoolOption* find_option(int level, int name) {
    if (level == IPPROTO_TCP && name == TCP_NODELAY) {
        static constexpr BoolOption nodelay{TCP_NODELAY, IPPROTO_TCP, TCP_NODELAY};
        return &nodelay;
    }
    if (level != SOL_SOCKET) return nullptr;
    for (const auto& option : plain_options)
        if (option.winsock == name) return &option;
    return nullptr;
}

// Separates two errors: an unknown level gives WSAEINVAL, while a known level without the option
// gives WSAENOPROTOOPT. IPPROTO_IP passes here but has no entries, so its options end in the
// second.
bool known_level(int level) {
    return level == SOL_SOCKET || level == IPPROTO_TCP || level == IPPROTO_IP;
}

// Winsock takes a BOOL as four bytes, and many callers pass a single char.
int read_flag(const char* optval, int optlen) {
    // Callers must have checked that optval is not null and optlen is at least 1. Four bytes 01 00
    // 00 00 read as 1, and so does a single byte 01; with two or three bytes only the first
    // counts.
    if (optlen >= int(sizeof(int))) {
        int value;
        // Copied, because the caller's buffer need not be aligned for an int.
        std::memcpy(&value, optval, sizeof value);
        return value;
    }
    return optval[0];
}

// optlen is both input and output: the room on entry, the bytes written on success. On failure
// neither buffer is touched.
int write_int(char* optval, int* optlen, int value) {
    if (*optlen < int(sizeof(int))) return fail(WSAEFAULT);
    std::memcpy(optval, &value, sizeof value);
    *optlen = int(sizeof(int));
    return 0;
}

// A zero timeout, so this never waits, and the urgent byte is not consumed.
bool urgent_data_waiting(int fd) {
    pollfd p{fd, POLLPRI, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLPRI);
}

} // namespace

extern "C" {

KVT_API int WINAPI WSock_setsockopt(SOCKET s, int level, int optname, const char* optval,
                                    int optlen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!optval || optlen < 1) return fail(WSAEFAULT);
    if (!known_level(level)) return fail(WSAEINVAL);
    const int fd = state->fd;
    // Linger is not in plain_options because Winsock's record has 16-bit fields and the kernel's
    // has ints, so it cannot be passed through as it is.
    if (level == SOL_SOCKET && (optname == SO_LINGER || optname == SO_DONTLINGER)) {
        ::linger value{};
        if (optname == SO_LINGER) {
            if (optlen < int(sizeof(WSock_linger))) return fail(WSAEFAULT);
            WSock_linger given;
            std::memcpy(&given, optval, sizeof given);
            value.l_onoff = given.l_onoff != 0;
            value.l_linger = given.l_linger;
        } else {
            // Turning "don't linger" off lingers with the timeout set before.
            socklen_t len = sizeof value;
            ::getsockopt(fd, os::sol_socket, os::so_linger, &value, &len);
            // The sense is reversed: TRUE for "don't linger" stores l_onoff 0, and FALSE stores 1.
            value.l_onoff = read_flag(optval, optlen) == 0;
        }
        if (::setsockopt(fd, os::sol_socket, os::so_linger, &value, sizeof value) != 0)
            return fail_from_errno(errno);
        return 0;
    }
    const BoolOption* option = find_option(level, optname);
    // SO_ACCEPTCONN is in the table for getsockopt; it reports a state and cannot be set.
    if (!option || optname == SO_ACCEPTCONN) return fail(WSAENOPROTOOPT);
    int value = read_flag(optval, optlen);
    // A buffer size is a quantity, so it needs the full int and keeps its value; the one-byte form
    // is for flags.
    if (option->winsock == SO_SNDBUF || option->winsock == SO_RCVBUF) {
        if (optlen < int(sizeof(int))) return fail(WSAEFAULT);
    } else {
        // Any nonzero flag becomes 1, so a caller's TRUE of -1 reaches the kernel as 1.
        value = value != 0;
    }
    if (::setsockopt(fd, option->level, option->name, &value, sizeof value) != 0)
        return fail_from_errno(errno);
    if (level == SOL_SOCKET && optname == SO_OOBINLINE) {
        // Kept beside the kernel's setting because select reads it to decide whether urgent data
        // belongs in the exception set.
        state->oob_inline = value != 0;
        async_refresh(*state);
    }
    return 0;
}

KVT_API int WINAPI WSock_getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!optval || !optlen) return fail(WSAEFAULT);
    if (!known_level(level)) return fail(WSAEINVAL);
    const int fd = state->fd;
    if (level == SOL_SOCKET) {
        switch (optname) {
        case SO_LINGER:
        case SO_DONTLINGER: {
            ::linger value{};
            socklen_t len = sizeof value;
            if (::getsockopt(fd, os::sol_socket, os::so_linger, &value, &len) != 0)
                return fail_from_errno(errno);
            if (optname == SO_DONTLINGER) return write_int(optval, optlen, value.l_onoff == 0);
            if (*optlen < int(sizeof(WSock_linger))) return fail(WSAEFAULT);
            WSock_linger out{u_short(value.l_onoff != 0), u_short(value.l_linger)};
            std::memcpy(optval, &out, sizeof out);
            *optlen = int(sizeof out);
            return 0;
        }
        case SO_ERROR: {
            // Moves the result of a finished connect into pending_error. After a refused connect
            // the first query returns WSAECONNREFUSED and clears it; the next finds 0 unless a new
            // error has come up.
            settle_connect(*state);
            int error = state->pending_error;
            state->pending_error = 0;
            if (error == 0) {
                int kernel_error = 0;
                socklen_t len = sizeof kernel_error;
                ::getsockopt(fd, os::sol_socket, os::so_error, &kernel_error, &len);
                // The kernel is asked only when nothing was pending, and its errno value must be
                // turned into a Winsock number.
                if (kernel_error != 0) error = wsa_error_from_errno(kernel_error);
            }
            return write_int(optval, optlen, error);
        }
        case SO_TYPE:
            // Answered from the table, which holds the type given when the socket was added.
            return write_int(optval, optlen, state->type);
        default:
            break;
        }
    }
    const BoolOption* option = find_option(level, optname);
    if (!option) return fail(WSAENOPROTOOPT);
    int value = 0;
    socklen_t len = sizeof value;
    if (::getsockopt(fd, option->level, option->name, &value, &len) != 0)
        return fail_from_errno(errno);
    // Flags are reported as exactly 0 or 1, but buffer sizes as the kernel gives them. Linux
    // doubles a requested size for its own overhead, so 8192 normally reads back as 16384.
    if (option->winsock != SO_SNDBUF && option->winsock != SO_RCVBUF) value = value != 0;
    return write_int(optval, optlen, value);
}

KVT_API int WINAPI ioctlsocket(SOCKET s, long cmd, u_long* argp) {
    LockedSocket state(s);
    if (!state) return SOCKET_ERROR;
    if (!argp) return fail(WSAEFAULT);
    switch (cmd) {
    case FIONBIO:
        // Message-driven sockets stay non-blocking until WSAAsyncSelect is cancelled.
        if (*argp == 0 && state->async) return fail(WSAEINVAL);
        // Only the application's view changes; the descriptor is non-blocking in either mode.
        state->app_nonblocking = *argp != 0;
        return 0;
    case FIONREAD: {
        // The kernel writes an int, so it gets one of its own before the value is widened to
        // u_long.
        int waiting = 0;
        if (::ioctl(state->fd, os::fionread, &waiting) != 0) return fail_from_errno(errno);
        *argp = u_long(waiting);
        return 0;
    }
    case SIOCATMARK:
        // TRUE when no urgent data waits to be read.
        *argp = urgent_data_waiting(state->fd) ? 0 : 1;
        return 0;
    default:
        return fail(WSAEINVAL);
    }
}

} // extern "C"
