// What the tests and the benchmarks need to run the server's programs beside them: a free
// loopback port to give the command processor, and a program started as the panel starts it.
#pragma once

#include "testing/test_ports.h"
#include "win/kernel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace lpdtest {

// A port for the command processor that nothing else is given.
inline int free_port() {
    return kvt::testing::port_for_a_server(SOCK_STREAM);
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
