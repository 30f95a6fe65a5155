// Starting and stopping vsftpd for the tests.
#include "vsftpd_peer.h"

#include "testing/test_ports.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ftp_test {

namespace {

constexpr const char* kServer = "/usr/sbin/vsftpd";

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

} // namespace

std::uint16_t unused_port() {
    return kvt::testing::port_for_a_server(SOCK_STREAM);
}

namespace {

bool accepts(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

} // namespace

void serve_file(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
    ::chmod(path.c_str(), 0644);
}

VsftpdPeer::VsftpdPeer(const std::string& directory, const std::string& name, bool passive,
                       bool ascii, const std::string& more_config) {
    namespace fs = std::filesystem;
    if (::access(kServer, X_OK) != 0) {
        why_ = "vsftpd is not installed (Debian package vsftpd)";
        return;
    }
    const fs::path base = fs::path(directory) / name;
    root_ = (base / "root").string();
    fs::create_directories(base / "empty");
    fs::create_directories(base / "root" / "incoming");
    // The server refuses a writable anonymous root; uploads go below it.
    ::chmod(root_.c_str(), 0555);
    ::chmod((base / "root" / "incoming").c_str(), 0777);

    port_ = unused_port();
    const fs::path config = base / "vsftpd.conf";
    std::ofstream(config)
        << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
        << "listen_port=" << port_ << "\n"
        << "background=NO\nseccomp_sandbox=NO\n"
        // As root the server confines the anonymous user to its root; as anyone else it
        // cannot, runs as the test's own user and sees the whole tree: tests use relative names.
        << (::geteuid() == 0 ? "" : "run_as_launching_user=YES\n")
        << "anonymous_enable=YES\nlocal_enable=NO\nanon_root=" << root_ << "\n"
        << "write_enable=YES\nanon_upload_enable=YES\nanon_other_write_enable=YES\n"
        << "anon_mkdir_write_enable=YES\nanon_umask=022\n"
        << "secure_chroot_dir=" << (base / "empty").string() << "\n"
        << "pasv_enable=" << (passive ? "YES" : "NO")
        << "\nport_enable=YES\nconnect_from_port_20=NO\n"
        << (ascii ? "ascii_upload_enable=YES\nascii_download_enable=YES\n" : "")
        << "xferlog_enable=NO\nsyslog_enable=NO\n"
        << "vsftpd_log_file=" << (base / "log").string() << "\n"
        << more_config;

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(kServer, kServer, config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    for (int i = 0; i < 250 && !accepts(port_); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!accepts(port_)) {
        why_ = "vsftpd did not start";
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

namespace {

// The processes below `parent`, read from /proc: a session makes itself a session leader of
// its own, so only the parent links tell which are the server's.
std::vector<pid_t> descendants_of(pid_t parent) {
    std::vector<std::pair<pid_t, pid_t>> links; // pid, parent
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the command may hold blanks and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        if (rest >> state >> ppid) links.emplace_back(pid_t(std::stoi(name)), ppid);
    }
    std::vector<pid_t> found{parent};
    for (std::size_t at = 0; at < found.size(); ++at)
        for (const auto& [pid, ppid] : links)
            if (ppid == found[at]) found.push_back(pid);
    found.erase(found.begin());
    return found;
}

} // namespace

void VsftpdPeer::kill_now() {
    if (pid_ <= 0) return;
    const std::vector<pid_t> sessions = descendants_of(pid_);
    ::kill(pid_, SIGKILL);
    for (const pid_t session : sessions) ::kill(session, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

VsftpdPeer::~VsftpdPeer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace ftp_test
