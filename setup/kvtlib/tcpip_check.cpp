// CheckTCPIP: whether Windows Sockets is there and can make a TCP socket. The library is
// loaded at run time so that a PC without it gets an answer rather than a failed load; it is
// left loaded and started, as the installation goes on using the network.
#include "kvtlib.h"

#include "win/winsock.h"

extern "C" KVTLIB_API int WINAPI CheckTCPIP(void) {
    HMODULE winsock = LoadLibraryA("WSOCK32.DLL");
    if (!winsock) return 0;
    auto startup = reinterpret_cast<decltype(&WSAStartup)>(
        reinterpret_cast<void*>(GetProcAddress(winsock, "WSAStartup")));
    auto open_socket = reinterpret_cast<decltype(&WSock_socket)>(
        reinterpret_cast<void*>(GetProcAddress(winsock, "socket")));
    auto close_socket = reinterpret_cast<decltype(&closesocket)>(
        reinterpret_cast<void*>(GetProcAddress(winsock, "closesocket")));
    if (!startup || !open_socket || !close_socket) {
        FreeLibrary(winsock);
        return 0;
    }
    WSADATA data{};
    if (startup(0x0101, &data) != 0) return 0;
    SOCKET s = open_socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return 0;
    close_socket(s);
    return 1;
}
