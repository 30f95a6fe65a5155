// Test support for the network utilities: a suite program started from the build's binary
// directory in a process group of its own (so that every process it starts ends with the
// test), and small socket helpers on loopback.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace netutil_test {

class Program {
  public:
    // Starts the program `name` with its whole command line as one text.
    explicit Program(const std::string& name, const std::string& command_line = "",
                     const std::string& directory = "");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    // Its exit status once it ended by itself within the limit, else -1.
    int wait_exit(std::chrono::milliseconds limit);

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

std::string binary_directory();

// A TCP connection to 127.0.0.1:port, retried until the limit; -1 when none was made.
int connect_loopback(uint16_t port, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Waits until something in this network namespace listens on the TCP port.
bool wait_tcp_listening(uint16_t port, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Everything the peer sends until it closes (or the limit passes).
std::string read_to_end(int fd, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Runs a shell command with a time limit; its standard output.
std::string command_output(const std::string& command, int limit_seconds = 30);

} // namespace netutil_test
