// LPRng's lpd as a test peer (see lprng_peer.h).
#include "lprng_peer.h"
#include "testing/unpacked_package.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lpr_testing {
namespace {

// Runs LPRng's lpd on port 515 with a scratch directory holding its configuration and spools, and
// runs its client programs against it. The constructor builds the directory, starts the server
// through spawn and waits for the port; on failure it cleans up and running() is false, so callers
// must check that. Server and clients all go through spawn, which lays the scratch etc over /etc
// in a mount namespace of each process's own. stop() ends the server's process group before it
// deletes the directory.
int run(const std::string& command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

bool port_open(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool open = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(s);
    return open;
}

} // namespace

std::string find_lprng(std::string& why) {
    return kvt::testing::unpacked_package("lprng", "usr/sbin/lpd", why);
}

LprngPeer::LprngPeer(const std::string& lprng_root, const std::vector<std::string>& more,
                     const std::string& config)
    : lprng_(lprng_root) {
    char work[] = "/tmp/kvt-lpd-XXXXXX";
    // Leaves work_ empty and pid_ at -1, so the destructor finds nothing to stop or remove.
    if (!mkdtemp(work)) return;
    work_ = work;
    // mkdtemp creates the directory with mode 0700, closed to other users.
    chmod(work_.c_str(), 0755); // the server runs as daemon and must reach its spool
    std::string etc = work_ + "/etc";
    spool_ = work_ + "/spool/raw";
    run("mkdir -p '" + etc + "/lprng' '" + spool_ + "' '" + work_ + "/run'");
    // The private /etc: what the server and the resolver read, and LPRng's own files.
    for (const char* file : {"passwd", "group", "hosts", "nsswitch.conf", "ld.so.cache",
                             "ld.so.conf", "services", "protocols", "host.conf", "localtime"})
        run(std::string("cp -L /etc/") + file + " '" + etc + "/' 2>/dev/null");
    // The server looks up its own host name at start-up.
    char name[256] = {};
    gethostname(name, sizeof(name) - 1);
    // Replaces the copy of hosts made above, so the machine's name resolves from this file without
    // a name server.
    write_text(etc + "/hosts", "127.0.0.1 localhost\n127.0.1.1 " + std::string(name) + "\n");
    write_text(etc + "/lprng/lpd.conf", "lpd_listen_port=515\nlpd_port=515\n"
                                        "lockfile=" +
                                            work_ +
                                            "/run/lpd\n"
                                            "unix_socket_path=\n"
                                            "printcap_path=/etc/printcap\n"
                                            // The short status lists the jobs, as BSD hosts do.
                                            "force_lpq_status=l=*\n" +
                                            config);
    write_text(etc + "/lprng/lpd.perms", "DEFAULT ACCEPT\n");
    std::string printcap;
    std::vector<std::string> queues{"raw"};
    queues.insert(queues.end(), more.begin(), more.end());
    // A further queue "lab" gets the spool <work>/spool/lab and a printcap line starting
    // "lab:sd=". The control file written beside it is what keeps its jobs waiting.
    for (auto& queue : queues) {
        std::string spool = work_ + "/spool/" + queue;
        run("mkdir -p '" + spool + "'");
        printcap += queue + ":sd=" + spool + ":lp=/dev/null:sh:mx=0\n";
        write_text(spool + "/control.pr", "printing_disabled=1\n");
    }
    write_text(etc + "/printcap", printcap);
    // Done after the control files are written, so that they change owner along with the
    // directories.
    run("chown -R daemon:daemon '" + work_ + "/spool' '" + work_ + "/run'");
    for (auto& queue : queues) chmod((work_ + "/spool/" + queue).c_str(), 0700);

    // -F keeps lpd in the foreground, so pid_ remains the server's own process and stop() can
    // signal its group.
    pid_ = spawn({lprng_ + "/usr/sbin/lpd", "-F"}, -1);
    // Polls up to 100 times, 50 ms apart, so about five seconds. If the port is still closed,
    // stop() resets pid_ and removes the directory.
    for (int i = 0; i < 100 && pid_ > 0 && !port_open(515); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!port_open(515)) stop();
}

LprngPeer::~LprngPeer() {
    stop();
}

// May be called twice, by the constructor after a failed start and again by the destructor: pid_
// and work_ are reset, so the second call does nothing.
void LprngPeer::stop() {
    if (pid_ > 0) {
        // lpd and the helpers it forked share its process group.
        kill(-pid_, SIGTERM);
        int status = 0;
        // Allows 50 waits of 20 ms, about a second, for an orderly end.
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Sent even if lpd has ended, for helpers that outlived it. If the loop already reaped
        // lpd, the waitpid below returns at once with an error.
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    if (!work_.empty()) run("rm -rf '" + work_ + "'");
    work_.clear();
}

// Returns the pid of the command itself, since unshare and the shell each replace themselves by
// exec. The private mounts keep the bind over /etc from spreading to the host. Arguments are
// wrapped in single quotes, so none may contain one.
pid_t LprngPeer::spawn(const std::vector<std::string>& command, int output_fd) {
    std::string inner = "mount --make-rprivate / && mount --bind '" + work_ + "/etc' /etc && exec";
    for (auto& arg : command) inner += " '" + arg + "'";
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (output_fd >= 0) {
            dup2(output_fd, 1);
            dup2(output_fd, 2);
        } else {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
        }
        // Reached past only if exec fails; _exit then ends the child without running the exit
        // handlers copied from the test process.
        execlp("unshare", "unshare", "-m", "sh", "-c", inner.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Set in both parent and child, so the group exists whichever runs first.
    if (pid > 0) setpgid(pid, pid);
    return pid;
}

int LprngPeer::run_shell(const std::string& line) {
    // Set in the test process for the child to inherit, and it stays set afterwards.
    setenv("LPRNG", lprng_.c_str(), 1);
    pid_t pid = spawn({"sh", "-c", line}, -1);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// args[0] names a program in the package's usr/bin and must be present. Output goes to a file
// rather than a pipe, so a long listing cannot block the client while the parent waits for it.
int LprngPeer::run_client(const std::vector<std::string>& args, std::string* output) {
    char path[] = "/tmp/kvt-lprng-out-XXXXXX";
    int fd = mkstemp(path);
    std::vector<std::string> command{lprng_ + "/usr/bin/" + args[0]};
    command.insert(command.end(), args.begin() + 1, args.end());
    pid_t pid = spawn(command, fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output) {
        // Opened anew by name to read from the start; the offset of fd has moved with the client's
        // writing.
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        *output = text.str();
    }
    close(fd);
    unlink(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> LprngPeer::spool_files(const std::string& prefix,
                                                const std::string& queue) const {
    std::vector<std::string> out;
    if (DIR* dir = opendir((work_ + "/spool/" + queue).c_str())) {
        while (dirent* e = readdir(dir))
            if (strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(e->d_name);
        closedir(dir);
    }
    // readdir gives no fixed order; sorted names let tests index jobs by number.
    std::sort(out.begin(), out.end());
    return out;
}

// Reads from the "raw" queue only; a file that cannot be opened gives an empty string.
std::string LprngPeer::spool_file(const std::string& name) const {
    std::ifstream in(spool_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace lpr_testing
