// What the tests and the benchmarks need to run the server's programs beside them: a free
// loopback port to give the command processor, and a program started as the panel starts it.
#pragma once

#include "win/kernel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace lpdtest {

// A port nothing listens on at the moment of asking; the kernel picks it.
inline int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
}

// `handle` is null when the program did not start; otherwise the caller closes it.
struct StartedProcess {
    HANDLE handle = nullptr;
    DWORD id = 0;
};

inline StartedProcess start_process(const char* command_line) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::string line = command_line;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return {};
    CloseHandle(started.hThread);
    return {started.hProcess, started.dwProcessId};
}

} // namespace lpdtest
