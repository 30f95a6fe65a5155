// A python3 server for the tests, on a loopback port: started with its script and key=value
// settings as arguments and its chatter on stderr sent nowhere, waited for until it accepts a
// connection, and stopped by its pid.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ftp_test {

inline constexpr const char* kPython = "/usr/bin/python3";

// Runs kPython with `arguments` (the script first); its pid once it accepts on `port`, or -1
// when it did not within five seconds (it is stopped then).
pid_t start_python_server(const std::vector<std::string>& arguments, std::uint16_t port);

// Stops a server that start_python_server started (nothing for -1).
void stop_python_server(pid_t pid);

} // namespace ftp_test
