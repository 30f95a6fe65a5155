// Debian's pyftpdlib as a second real server for the tests: started on a loopback ephemeral
// port with an anonymous root of the test's own and a handler that can change the greeting,
// the SYST answer and the LIST data to another system's, and refuse PORT. Stopped by its pid.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ftp_test {

struct PyftpdlibSetup {
    std::string banner = "pyftpdlib ready.";
    std::string syst = "UNIX Type: L8"; // the text after "215 "
    std::string listing;                // served for every LIST when not empty (CR LF lines)
    bool refuse_port = false;
};

class PyftpdlibPeer {
  public:
    PyftpdlibPeer(const std::string& directory, const std::string& name,
                  const PyftpdlibSetup& setup);
    ~PyftpdlibPeer();
    PyftpdlibPeer(const PyftpdlibPeer&) = delete;
    PyftpdlibPeer& operator=(const PyftpdlibPeer&) = delete;

    bool available() const { return pid_ > 0; }
    std::uint16_t port() const { return port_; }
    const std::string& root() const { return root_; } // anonymous and writable
    std::string why_unavailable() const { return why_; }

  private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string root_;
    std::string why_;
};

} // namespace ftp_test
