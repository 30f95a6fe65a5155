// Starting suite programs for end-to-end tests, and loopback socket helpers.
#include "program_runner.h"

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <sstream>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace netutil_test {

// The suite's binary directory, where the built programs are: the test's own, unless the test
// runs from a directory of its own beside a stand-in library.
std::string binary_directory() {
#ifdef KVT_SUITE_BIN_DIR
    return KVT_SUITE_BIN_DIR;
#else
    // readlink writes no terminator, so the length comes from its result. If it fails, the path is
    // empty and so is the directory returned.
    char self[4096] = "";
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? size_t(n) : 0);
    return path.substr(0, path.rfind('/'));
#endif
}

Program::Program(const std::string& name, const std::string& command_line,
                 const std::string& directory) {
    const std::string program = binary_directory() + "/" + name;
    // Parent and child both call setpgid, so the group exists whichever of them runs first.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::setpgid(0, 0);
        // Exit status 127 stands for a failed chdir as well as a failed exec.
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
        // The command line is passed whole as one argument, with no splitting at spaces; an empty
        // one passes no argument at all.
        if (command_line.empty())
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(program.c_str(), program.c_str(), command_line.c_str(),
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(pid_, pid_);
}

Program::~Program() {
    // After a failed fork pid_ is -1, and negating it would send the signals to process 1.
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    // A process already reaped by wait_exit must not be waited for again. The SIGKILL that follows
    // ends whatever in the group outlived the SIGTERM.
    if (!reaped_) ::waitpid(pid_, nullptr, 0);
    ::kill(-pid_, SIGKILL);
}

int Program::wait_exit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG makes this return 0 while the program still runs, so the loop can watch its
        // deadline.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            // An end by a signal gives -1, the same as running out of time.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

int connect_loopback(uint16_t port, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Each attempt takes a new socket, since one whose connect failed is not reliably usable
        // again. The caller closes the one returned.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

bool wait_tcp_listening(uint16_t port, std::chrono::milliseconds limit) {
    char local[16];
    // The table writes ports as four capital hex digits, so port 79 is sought as ":004F ". The
    // space pins the match to the end of the address field.
    std::snprintf(local, sizeof local, ":%04X ", unsigned(port));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // The file is opened anew each round to get a current listing; it holds IPv4 sockets only.
        std::ifstream table("/proc/net/tcp");
        std::string line;
        while (std::getline(table, line)) {
            // "sl local_address rem_address st": st 0A is LISTEN.
            std::istringstream fields(line);
            std::string slot, local_address, remote_address, state;
            fields >> slot >> local_address >> remote_address >> state;
            if (state == "0A" && (local_address + " ").find(local) != std::string::npos)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string read_to_end(int fd, std::chrono::milliseconds limit) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        // Waiting in slices of 100 ms lets the deadline be checked while the peer is silent.
        if (::poll(&waiting, 1, 100) <= 0) continue;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is the peer's close and a negative result an error; either way the text so far is
        // returned, and fd stays open.
        if (got <= 0) break;
        text.append(buffer, size_t(got));
    }
    return text;
}

std::string command_output(const std::string& command, int limit_seconds) {
    // With -k 2, a command still running two seconds after the limit's SIGTERM is killed.
    const std::string line = "timeout -k 2 " + std::to_string(limit_seconds) + " " + command;
    std::string output;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
        ::pclose(pipe);
    }
    // Empty when the pipe could not be opened; the command's exit status is not passed on.
    return output;
}

} // namespace netutil_test
