// WSAStartup and WSACleanup: Winsock's version negotiation and start-up count, and the
// thread's Winsock error.
#include "async_lookups.h"
#include "async_select.h"
#include "socket_table.h"

#include <cstring>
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
    data.iMaxSockets = 1024;
    data.iMaxUdpDg = 65467;
    data.lpVendorInfo = nullptr;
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
    ++startup_count();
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
