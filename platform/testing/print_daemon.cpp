// Starting and stopping the tests' private print daemon and reading its queue's device file.
#include "print_daemon.h"

#include "testing.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kvt::testing {
namespace {

using namespace std::chrono_literals;

// A queue without a driver hands raw jobs to nothing on a file device, so the queue gets a
// description whose only filter copies the job through unchanged.
constexpr const char* pass_through_ppd = "*PPD-Adobe: \"4.3\"\n"
                                         "*FormatVersion: \"4.3\"\n"
                                         "*FileVersion: \"1.0\"\n"
                                         "*LanguageVersion: English\n"
                                         "*LanguageEncoding: ISOLatin1\n"
                                         "*PCFileName: \"PASS.PPD\"\n"
                                         "*Manufacturer: \"Test\"\n"
                                         "*Product: \"(Pass)\"\n"
                                         "*ModelName: \"Pass\"\n"
                                         "*ShortNickName: \"Pass\"\n"
                                         "*NickName: \"Pass\"\n"
                                         "*PSVersion: \"(3010.000) 0\"\n"
                                         "*cupsVersion: 2.4\n"
                                         "*cupsFilter: \"application/vnd.cups-raw 0 gziptoany\"\n"
                                         // The device takes PDF as it is: drawn jobs pass
                                         // through the same copying filter.
                                         "*cupsFilter: \"application/pdf 0 gziptoany\"\n"
                                         "*OpenUI *PageSize: PickOne\n"
                                         "*DefaultPageSize: Letter\n"
                                         "*PageSize Letter: \"\"\n"
                                         "*CloseUI: *PageSize\n"
                                         "*DefaultImageableArea: Letter\n"
                                         "*ImageableArea Letter: \"0 0 612 792\"\n"
                                         "*DefaultPaperDimension: Letter\n"
                                         "*PaperDimension Letter: \"612 792\"\n";

// Looks in fixed directories, in this order, because a user's PATH often leaves out the sbin ones
// where daemons live. Empty when none has the program.
std::string find_program(const std::string& name) {
    for (const char* dir :
         {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/", "/usr/local/sbin/", "/usr/local/bin/"}) {
        std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// Starts a program with its output going to `log`; its pid, or 0.
pid_t spawn_logged(const std::vector<std::string>& args, const std::string& log) {
    // The pointers lead into the strings of `args`, which outlive the spawn. args[0] must be a
    // full path, since posix_spawn does not search PATH.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is opened on the log first and then duplicated as standard error, so the
    // order matters. Appending keeps earlier text when a log is used again.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// Runs a program to its end (bounded); its exit code or -1.
int run(const std::vector<std::string>& args, const std::string& log) {
    // Polls every 20 ms instead of blocking in waitpid, so that a program that hangs can be given
    // up after 20 s. A program ended by a signal counts as -1, like one that never started.
    pid_t pid = spawn_logged(args, log);
    if (pid == 0) return -1;
    int status = 0;
    for (auto deadline = std::chrono::steady_clock::now() + 20s;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking wait after it ends, and it
            // reaps the child.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// Connecting tells more than looking for the socket's file, which can exist while nobody listens
// on it.
bool accepts_connections(const std::string& socket_path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and one byte is left over, so the path stays null-terminated.
    // start() has already turned away paths that would be cut here.
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// A file that cannot be examined counts as empty, so a waiting caller just keeps waiting.
std::size_t file_size(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? std::size_t(st.st_size) : 0;
}

} // namespace

// Order matters: the configuration, directories and device file come first, then the daemon, and
// the queue only once the daemon accepts connections. Each return other than ok leaves its reason
// in message_. A daemon still running at such a return keeps its pid in pid_, so the destructor
// stops it.
PrintDaemon::Started PrintDaemon::start(const std::string& queue) {
    const std::string cupsd = find_program("cupsd");
    const std::string lpadmin = find_program("lpadmin");
    // lp is not run here, but the spooler starts it to send jobs, so a system without it cannot
    // run these tests either.
    if (cupsd.empty() || lpadmin.empty() || find_program("lp").empty()) {
        message_ = "the print daemon and its clients are not installed";
        return Started::unavailable;
    }
    if (geteuid() != 0) {
        message_ = "the print daemon is started as root only";
        return Started::unavailable;
    }
    dir_ = root_dir() + "/cups";
    socket_path_ = dir_ + "/cups.sock";
    output_ = dir_ + "/out";
    // The path needs room for its final null: with the 108 bytes Linux gives sun_path, 107
    // characters fit and 108 are refused.
    if (socket_path_.size() >= sizeof(sockaddr_un::sun_path)) {
        message_ = "the root's path is too long for the daemon's socket: " + socket_path_;
        return Started::unavailable;
    }
    // The daemon's filters run as an unprivileged user and must reach its spool files.
    const std::string root = root_dir();
    // Mode 0711 lets other users pass through a directory without listing it. The parent needs it
    // as well, since each directory on the way must be passable: for "/tmp/x/root" the second call
    // changes "/tmp/x".
    chmod(root.c_str(), 0711);
    chmod(root.substr(0, root.rfind('/')).c_str(), 0711);
    // Each directory and log is set below dir_, so the daemon does not use the system's own queues
    // or spool. FileDevice must be on, or the daemon refuses the "file:" device that lpadmin names
    // below.
    write_root_file("cups/etc/cups-files.conf",
                    "ServerRoot " + dir_ + "/etc\nRequestRoot " + dir_ + "/spool\nTempDir " + dir_ +
                        "/tmp\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ +
                        "/state\nErrorLog " + dir_ + "/log/error_log\nAccessLog " + dir_ +
                        "/log/access_log\nPageLog " + dir_ + "/log/page_log\nPrintcap " + dir_ +
                        "/state/printcap\nFileDevice Yes\nCreateSelfSignedCerts no\n");
    // The daemon listens on its socket alone, without a network port. The policy asks for no
    // login, so lpadmin and lp run without a password prompt.
    write_root_file("cups/etc/cupsd.conf",
                    "Listen " + socket_path_ +
                        "\n"
                        "LogLevel info\n"
                        "Browsing No\n"
                        "BrowseLocalProtocols none\n"
                        "DefaultAuthType None\n"
                        "WebInterface No\n"
                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                        "  </Limit>\n</Policy>\n");
    write_root_file("cups/pass.ppd", pass_through_ppd);
    // Must come before the spawn: the daemon's output is opened in "log", and opening a file does
    // not create its directory.
    for (const char* sub : {"spool", "tmp", "cache", "state", "log"})
        mkdir((dir_ + "/" + sub).c_str(), 0755);
    // The file device must exist before the queue may name it.
    write_root_file("cups/out", "");

    const std::string log = dir_ + "/log/cupsd.out";
    // With -f the daemon stays in the foreground, so pid_ remains its own pid. If it went into the
    // background, the waits and signals here would reach a parent that had already exited.
    pid_ = spawn_logged(
        {cupsd, "-f", "-c", dir_ + "/etc/cupsd.conf", "-s", dir_ + "/etc/cups-files.conf"}, log);
    if (pid_ == 0) {
        message_ = "the print daemon could not be started";
        return Started::unavailable;
    }
    // Ends in one of three ways: the socket answers, the daemon exits, or 15 s pass.
    for (auto deadline = std::chrono::steady_clock::now() + 15s; !accepts_connections(socket_path_);
         std::this_thread::sleep_for(50ms)) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The wait above has reaped the daemon, and its pid may be given to another process;
            // zero keeps the destructor from signalling that one.
            pid_ = 0;
            message_ = "the print daemon refused to start: " + read_file(log);
            return Started::unavailable;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            message_ = "the print daemon never listened on " + socket_path_;
            return Started::unavailable;
        }
    }
    // lp, started by the spooler, inherits this.
    setenv("CUPS_SERVER", socket_path_.c_str(), 1);
    const std::string admin_log = dir_ + "/log/lpadmin.out";
    // lpadmin finds this daemon through the CUPS_SERVER just set, which it inherits. The place of
    // -E matters: after -p it enables the queue and makes it accept jobs, before -p it would ask
    // for encryption.
    if (run({lpadmin, "-p", queue, "-E", "-v", "file:" + output_, "-P", dir_ + "/pass.ppd"},
            admin_log) != 0) {
        message_ = "the queue could not be added: " + read_file(admin_log);
        return Started::failed;
    }
    return Started::ok;
}

PrintDaemon::~PrintDaemon() {
    if (!socket_path_.empty()) unsetenv("CUPS_SERVER");
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Allows up to 200 waits of 25 ms, 5 s in all, for an orderly end.
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(25ms);
    // Zero means the daemon is still running. If the loop has already reaped it, waitpid returns
    // -1 here and nothing is killed.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
}

// Waits for at least `size` bytes, so the result can be longer: with 100 expected, a job that
// sends 120 is returned with its surplus, and a comparison with the expected text fails as it
// should.
std::string PrintDaemon::output_when(std::size_t size) const {
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         file_size(output_) < size && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(50ms);
    // A moment more shows bytes that should not be there.
    std::this_thread::sleep_for(200ms);
    return read_file(output_);
}

// Reads the whole file anew each time, so a marker that arrives in two writes is still found. It
// returns as soon as the marker is there, without the extra pause of output_when, so bytes that
// follow the marker may be missing.
std::string PrintDaemon::output_holding(const std::string& marker) const {
    std::string arrived = read_file(output_);
    for (auto deadline = std::chrono::steady_clock::now() + 20s;
         arrived.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(100ms))
        arrived = read_file(output_);
    return arrived;
}

} // namespace kvt::testing
