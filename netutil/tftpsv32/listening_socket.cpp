// Handing the listening socket on to the next copy, and taking it over in that copy.
#include "listening_socket.h"

#include "win/kernel.h"
#include "win/user.h"

#include <charconv>
#include <string_view>

namespace tftp {

namespace {

// Passes a bound UDP socket between processes as a decimal handle number in an environment
// variable. start_successor sets the variable around CreateProcessA; in the child,
// take_inherited_listening_socket reads it, removes it and checks the handle before returning it.
constexpr const char* inherited_variable = "TFTPSV32_LISTENING";

} // namespace

SOCKET take_inherited_listening_socket(int port) {
    char text[32] = "";
    const DWORD length = GetEnvironmentVariableA(inherited_variable, text, sizeof text);
    // Gone from the environment at once: the copy's own successor is told its own socket.
    SetEnvironmentVariableA(inherited_variable, nullptr);
    // Zero means unset or empty; 32 or more is the size a longer value would need, so `text` holds
    // no usable number.
    if (length == 0 || length >= sizeof text) return INVALID_SOCKET;
    unsigned long number = 0;
    const std::string_view digits(text, length);
    if (std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc())
        return INVALID_SOCKET;
    const SOCKET s = SOCKET(number);
    int type = 0;
    int type_length = sizeof type;
    sockaddr_in bound{};
    int bound_length = sizeof bound;
    // A number that names no socket fails the first call; the port is compared in host order.
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &type_length) ==
            SOCKET_ERROR ||
        type != SOCK_DGRAM ||
        getsockname(s, reinterpret_cast<sockaddr*>(&bound), &bound_length) == SOCKET_ERROR ||
        ntohs(bound.sin_port) != port)
        return INVALID_SOCKET;
    return s;
}

bool start_successor(SOCKET listening, const std::string& command_line) {
    SetEnvironmentVariableA(inherited_variable, std::to_string(listening).c_str());
    std::string line = command_line;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMINNOACTIVE;
    PROCESS_INFORMATION started{};
    // TRUE passes on inheritable handles under their same numbers, and the null environment copies
    // this process's variables, so the number must be set beforehand.
    const BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &started);
    SetEnvironmentVariableA(inherited_variable, nullptr);
    if (!ok) return false;
    // Closing these handles does not end the successor.
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    return true;
}

} // namespace tftp
