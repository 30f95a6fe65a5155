// Debian's vsftpd as the tests' real server: started on a loopback ephemeral port with a
// private configuration and an anonymous root of the test's own, stopped by its pid.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ftp_test {

// A loopback port that nothing listens on (bound once to learn it, then released).
std::uint16_t unused_port();

// Writes a file the anonymous user may download (vsftpd serves only world-readable files).
void serve_file(const std::string& path, const std::string& contents);

class VsftpdPeer {
  public:
    // Starts the server in its own folder below the directory; available() says whether it
    // runs (the binary may be missing). Without passive it refuses PASV. With ascii it converts
    // text in ASCII type between its own LF and the wire's CR LF both ways (by default it
    // keeps and sends the bytes as they are, whatever the type).
    // Lines in `more_config` are added to the server's configuration.
    explicit VsftpdPeer(const std::string& directory, const std::string& name = "vsftpd",
                        bool passive = true, bool ascii = false,
                        const std::string& more_config = "");
    ~VsftpdPeer();
    VsftpdPeer(const VsftpdPeer&) = delete;
    VsftpdPeer& operator=(const VsftpdPeer&) = delete;

    bool available() const { return pid_ > 0; }
    std::uint16_t port() const { return port_; }
    // The anonymous root (read-only) and its writable "incoming" directory.
    const std::string& root() const { return root_; }
    std::string why_unavailable() const { return why_; }
    // Kills the server and every session it serves at once (the processes below it), as a
    // crash or a killed host would: nothing is said to the clients.
    void kill_now();

  private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string root_;
    std::string why_;
};

} // namespace ftp_test
