// WSAStartup and WSACleanup: Winsock's version negotiation and start-up count, and the
// thread's Winsock error.
#include "os_sockets.h"

#include "async_lookups.h"
#include "async_select.h"
#include "inheritable_descriptors.h"
#include "socket_table.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace kvt::net {
namespace {

constexpr WORD highest_version = MAKEWORD(1, 1);
constexpr char description[] = "KVT Winsock 1.1 on POSIX sockets";
constexpr char system_status[] = "Running";

void fill_data(WSADATA& data, WORD version) {
    data = WSADATA{};
    data.wVersion = version;
    data.wHighVersion = highest_version;
    std::memcpy(data.szDescription, description, sizeof description);
    std::memcpy(data.szSystemStatus, system_status, sizeof system_status);
    // As many sockets as the process may open descriptors (every socket is one).
    rlimit descriptors{};
    data.iMaxSockets = ::getrlimit(RLIMIT_NOFILE, &descriptors) == 0
                           ? (unsigned short)(std::min<rlim_t>(descriptors.rlim_cur, 0xFFFF))
                           : 1024;
    data.iMaxUdpDg = 65467;
    data.lpVendorInfo = nullptr;
}

// What a socket the parent passed on is: its type, and for a stream socket whether it listens
// or is connected.
Phase phase_of(int fd, int type) {
    if (type != SOCK_STREAM) return Phase::Datagram;
    int listening = 0;
    socklen_t length = sizeof listening;
    if (::getsockopt(fd, os::sol_socket, os::so_acceptconn, &listening, &length) == 0 && listening)
        return Phase::Listening;
    sockaddr_in peer{};
    length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? Phase::Connected
                                                                               : Phase::Fresh;
}

// The first start-up takes the IPv4 sockets the parent passed on into the table, under the
// numbers the parent knew them by. Anything else among them is left alone.
void adopt_inherited_sockets() {
    for (int fd : take_inherited_descriptors()) {
        int domain = 0, type = 0;
        socklen_t length = sizeof domain;
        if (::getsockopt(fd, os::sol_socket, os::so_domain, &domain, &length) != 0 ||
            domain != AF_INET)
            continue;
        length = sizeof type;
        if (::getsockopt(fd, os::sol_socket, os::so_type, &type, &length) != 0 ||
            sockets().count(fd))
            continue;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        add_socket(fd, type, phase_of(fd, type));
    }
}

} // namespace
} // namespace kvt::net

using namespace kvt::net;

extern "C" {

KVT_API int WINAPI WSAStartup(WORD wVersionRequired, LPWSADATA lpWSAData) {
    const BYTE major = LOBYTE(wVersionRequired);
    const BYTE minor = HIBYTE(wVersionRequired);
    // 1.0 is served as itself; anything newer than 1.1 is offered 1.1, as the caller may accept.
    const WORD version = (major == 1 && minor == 0) ? MAKEWORD(1, 0) : highest_version;
    if (!lpWSAData) return WSAEFAULT;
    fill_data(*lpWSAData, version);
    if (major < 1) return WSAVERNOTSUPPORTED;
    std::lock_guard lock(sockets_mutex());
    if (++startup_count() == 1) adopt_inherited_sockets();
    return 0;
}

KVT_API int WINAPI WSACleanup(void) {
    std::vector<int> to_close;
    {
        std::lock_guard lock(sockets_mutex());
        if (startup_count() == 0) return fail(WSANOTINITIALISED);
        if (--startup_count() > 0) return 0;
        // The last cleanup ends every socket the process still has, as Winsock does.
        for (auto& [fd, state] : sockets()) {
            async_stop(state);
            kvt::forget_inheritable(fd);
            to_close.push_back(fd);
        }
        sockets().clear();
    }
    for (int fd : to_close) ::close(fd);
    cancel_all_lookups();
    return 0;
}

KVT_API int WINAPI WSAGetLastError(void) {
    return int(GetLastError());
}

KVT_API void WINAPI WSASetLastError(int iError) {
    SetLastError(DWORD(iError));
}

} // extern "C"
