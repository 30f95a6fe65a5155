// The local end of a connection toward a peer: a datagram socket connected to it sends nothing,
// but the system chooses the route and so the source address that the peer would see.
#include "offered_address.h"

#include "win/winsock.h"

namespace talk {

uint32_t local_address_toward(uint32_t peer, uint32_t fallback) {
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s == INVALID_SOCKET) return fallback;
    sockaddr_in toward{};
    toward.sin_family = AF_INET;
    toward.sin_port = htons(9); // any port: nothing is sent
    toward.sin_addr.s_addr = peer;
    sockaddr_in local{};
    int length = sizeof local;
    const bool named = connect(s, reinterpret_cast<const sockaddr*>(&toward), sizeof toward) == 0 &&
                       getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
                       local.sin_addr.s_addr != 0;
    closesocket(s);
    return named ? uint32_t(local.sin_addr.s_addr) : fallback;
}

bool is_loopback(uint32_t address) {
    return (ntohl(address) >> 24) == 127;
}

} // namespace talk
