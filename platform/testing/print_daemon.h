// A private print daemon for tests: started in the test's root, listening on a socket there
// (exported as CUPS_SERVER for the spooler's clients), with one queue whose device is a file
// and whose only filter copies jobs through unchanged, so what a job sent can be read back.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace kvt::testing {

class PrintDaemon {
  public:
    enum class Started {
        ok,
        unavailable, // not installed, not root, or it would not start: the test skips
        failed,      // it started but the queue could not be made: the test fails
    };

    PrintDaemon() = default;
    PrintDaemon(const PrintDaemon&) = delete;
    PrintDaemon& operator=(const PrintDaemon&) = delete;
    // Stops the daemon and takes CUPS_SERVER away again.
    ~PrintDaemon();

    // Starts the daemon and adds the queue; message() tells why when it did not.
    Started start(const std::string& queue = "Q");
    const std::string& message() const { return message_; }

    // The daemon's directory below the root, and the queue's device file.
    const std::string& dir() const { return dir_; }
    const std::string& output() const { return output_; }
    // The device file once it holds `size` bytes, or whatever it holds after 20 s.
    std::string output_when(std::size_t size) const;
    // The device file once it holds `marker`, or whatever it holds after 20 s.
    std::string output_holding(const std::string& marker) const;

  private:
    std::string dir_, socket_path_, output_, message_;
    pid_t pid_ = 0;
};

} // namespace kvt::testing
