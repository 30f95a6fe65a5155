// A hostile FTP server for the driver's tests: python3 on a loopback ephemeral port, answering
// commands by their verb (so a test need not know the driver's exact sequence) and doing what
// no real server does: cutting a download short, never reading an upload, flooding a reply,
// the greeting or Telnet negotiations, answering SYST with an unknown system. It records the
// commands it was sent, stops by itself after a bound and is stopped by its pid.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ftp_test {

struct HostileSetup {
    // "" behaves; "cut_download" sends cut_length bytes of a RETR and closes data and control
    // without a final reply; "short_download" sends as many, announced as the whole file, and
    // then its completion reply; "stall_upload" takes STOR's data connection and never reads it;
    // "endless_reply" answers SYST with "215-" lines for ever; "endless_greeting" greets with
    // "220-" lines for ever; "telnet_flood" greets and then sends Telnet negotiations for ever,
    // never reading.
    std::string misbehaviour;
    std::string syst = "UNIX Type: L8";       // after "215 "
    std::string listing;                      // the data of every LIST
    std::string names;                        // the data of every NLST
    std::map<std::string, std::string> files; // what RETR serves, by name
    std::size_t cut_length = 100'000;
    std::string directories; // the names CWD enters besides "/", "." and "..", split by '|'
};

class HostileServer {
  public:
    HostileServer(const std::string& directory, const std::string& name, const HostileSetup& setup);
    ~HostileServer();
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    bool available() const { return pid_ > 0; }
    std::uint16_t port() const { return port_; }
    std::string why_unavailable() const { return why_; }
    // The command lines it has read so far, without their line ends.
    std::vector<std::string> commands() const;

  private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string log_;
    std::string why_;
};

} // namespace ftp_test
