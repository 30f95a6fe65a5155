// Resolving the host and connecting the control connection, one address after the other,
// while the caller's connect callback keeps its windows alive and may cancel.
#include "control/driver_state.h"
#include "session/session.h"

#include "kvtut32.h"

#include "win/kernel.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ftpdrv {

namespace {

constexpr int kCancelled = FSERR_CONNCANCELLED;

bool cancelled_by_caller() {
    const FS_CONNECT_CALLBACK callback = driver_state().connect_callback;
    return callback && callback() == -1;
}

std::vector<in_addr> resolve(std::string_view host, int& error) {
    std::vector<in_addr> addresses;
    HGLOBAL name = GlobalAlloc(GHND, 256);
    if (!name) {
        error = FSERR_NOMEM;
        return addresses;
    }
    if (char* text = static_cast<char*>(GlobalLock(name))) {
        host.copy(text, std::min<std::size_t>(host.size(), 255));
        GlobalUnlock(name);
    }
    DWORD dotted = 0;
    hostent* entry = wrhostent(name, reinterpret_cast<FARPROC>(&LocalBlockingHook), &dotted);
    GlobalFree(name);
    if (entry == nullptr) {
        in_addr address{};
        address.s_addr = dotted;
        addresses.push_back(address);
    } else if (entry != reinterpret_cast<hostent*>(-1) && entry->h_addr_list) {
        for (char** item = entry->h_addr_list; *item; ++item) {
            in_addr address{};
            std::memcpy(&address, *item, sizeof address);
            addresses.push_back(address);
        }
    }
    if (addresses.empty()) error = cancelled_by_caller() ? kCancelled : FSERR_NOHOST;
    return addresses;
}

} // namespace

// A non-blocking connect that pumps the caller's messages and asks the callback between polls.
int connect_stream(const in_addr& address, WORD port, SOCKET& out) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return last_socket_error();
    const int on = 1;
    if (setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on) ==
            SOCKET_ERROR ||
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on) ==
            SOCKET_ERROR) {
        const int error = last_socket_error();
        closesocket(s);
        return error;
    }
    int result = make_non_blocking(s);
    if (result == 0) {
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(port);
        peer.sin_addr = address;
        if (connect(s, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == SOCKET_ERROR) {
            result = last_socket_error();
            if (result == -35 || result == -36) {
                result = 0;
                while (true) {
                    if (cancelled_by_caller()) {
                        result = kCancelled;
                        break;
                    }
                    const int ready = wait_for_socket(s, true, 20);
                    if (ready < 0) {
                        result = ready;
                        break;
                    }
                    if (ready > 0) {
                        int error = 0;
                        int length = sizeof error;
                        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                   &length);
                        result = error ? -(error - 10000) : ready == 2 ? -57 : 0;
                        break;
                    }
                }
            }
        }
    }
    if (result != 0) {
        closesocket(s);
        return result;
    }
    out = s;
    return 0;
}

int connect_control(std::string_view host, WORD port, SOCKET& out) {
    int error = 0;
    const auto addresses = resolve(host, error);
    if (addresses.empty()) return error;
    int result = FSERR_NOHOST;
    for (const in_addr& address : addresses) {
        result = connect_stream(address, port, out);
        if (result == 0 || result == kCancelled) break;
    }
    return result;
}

} // namespace ftpdrv
