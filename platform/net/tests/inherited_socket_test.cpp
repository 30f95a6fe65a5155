// Sockets and child processes: a child started with bInheritHandles has the parent's sockets
// under the numbers the parent knows them by, as Win32 hands a child its inheritable handles;
// one started without has none of them.
#include <gtest/gtest.h>

#include "win/kernel.h"
#include "win/winsock.h"

#include <string>

namespace {

// The port the child found bound to `s`, or 0 when it had no such socket.
DWORD port_seen_by_child(SOCKET s, BOOL inherit) {
    std::string line = "kvtsockchild " + std::to_string(s);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr,
                        &startup, &child))
        return DWORD(-1);
    WaitForSingleObject(child.hProcess, 30000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return code;
}

TEST(InheritedSockets, OnlyAChildStartedWithInheritanceHasTheSocket) {
    WSADATA data{};
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int length = sizeof address;
    ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const DWORD port = ntohs(address.sin_port);
    EXPECT_EQ(port_seen_by_child(s, TRUE), port);
    EXPECT_EQ(port_seen_by_child(s, FALSE), 0u);
    // A socket closed before the child starts is not passed on.
    closesocket(s);
    EXPECT_EQ(port_seen_by_child(s, TRUE), 0u);
    WSACleanup();
}

} // namespace
