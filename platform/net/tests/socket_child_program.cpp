// The program the inheritance test starts: its command line is a socket number; it exits with
// the port that socket is bound to, or 0 when the number names no socket of its own.
#include "win/kernel.h"
#include "win/winsock.h"

#include <cstdlib>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_tail, int) {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return 0;
    const SOCKET s = SOCKET(std::strtoul(command_tail ? command_tail : "", nullptr, 10));
    sockaddr_in bound{};
    int length = sizeof bound;
    const int port = getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length) == 0
                         ? int(ntohs(bound.sin_port))
                         : 0;
    WSACleanup();
    return port;
}
