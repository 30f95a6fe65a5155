// The one table from errno values and resolver codes to Winsock's error numbers, and the
// thread's Winsock error (which is its Win32 last error, as in Winsock).
#pragma once

// The layer's files come here first and get the header without its name macros; a test that
// already included win/winsock.h keeps the macros it has.
#ifndef KVT_WINSOCK_INCLUDED
#include "os_sockets.h"
#endif
#include "win/kernel/errors.h"

#include <array>
#include <cerrno>
#include <utility>

namespace kvt::net {

inline constexpr std::array<std::pair<int, int>, 44> errno_to_wsa{{
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    // A non-blocking connect under way is a would-block in Winsock, not 10036.
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {EPIPE, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EUSERS, WSAEUSERS},
    {EDQUOT, WSAEDQUOT},
}};

// The resolver's h_errno codes.
inline constexpr std::array<std::pair<int, int>, 4> resolver_to_wsa{{
    {HOST_NOT_FOUND, WSAHOST_NOT_FOUND},
    {TRY_AGAIN, WSATRY_AGAIN},
    {NO_RECOVERY, WSANO_RECOVERY},
    {NO_DATA, WSANO_DATA},
}};

// getaddrinfo's codes.
inline constexpr std::array<std::pair<int, int>, 6> addrinfo_to_wsa{{
    {EAI_NONAME, WSAHOST_NOT_FOUND},
    {EAI_AGAIN, WSATRY_AGAIN},
    {EAI_FAIL, WSANO_RECOVERY},
    {EAI_NODATA, WSANO_DATA},
    {EAI_ADDRFAMILY, WSANO_DATA},
    {EAI_MEMORY, WSAENOBUFS},
}};

constexpr int lookup_code(const auto& table, int code, int fallback) {
    for (const auto& [from, to] : table)
        if (from == code) return to;
    return fallback;
}

// Errors Winsock has no name for are reported as the nearest general failure.
constexpr int wsa_error_from_errno(int error) {
    return lookup_code(errno_to_wsa, error, WSAEINVAL);
}
constexpr int wsa_error_from_resolver(int h_error) {
    return lookup_code(resolver_to_wsa, h_error, WSANO_RECOVERY);
}
constexpr int wsa_error_from_addrinfo(int eai_error) {
    return lookup_code(addrinfo_to_wsa, eai_error, WSANO_RECOVERY);
}

inline void set_wsa_error(int error) {
    SetLastError(DWORD(error));
}
inline void set_wsa_error_from_errno(int error) {
    set_wsa_error(wsa_error_from_errno(error));
}

// Sets the error and returns SOCKET_ERROR, for the common failure path.
inline int fail(int error) {
    set_wsa_error(error);
    return SOCKET_ERROR;
}
inline int fail_from_errno(int error) {
    return fail(wsa_error_from_errno(error));
}

} // namespace kvt::net
