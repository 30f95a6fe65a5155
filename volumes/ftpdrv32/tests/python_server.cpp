// Starting and stopping the tests' python3 servers.
#include "python_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ftp_test {

namespace {

// Starts a python3 child and takes a successful TCP connect to its loopback port as the sign that
// it is ready. The parent keeps probing, hands back the pid on success, and otherwise ends and
// reaps the child itself, so a caller owns a process only when it gets a positive pid.
bool accepts(std::uint16_t port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(s);
    return ok;
}

} // namespace

pid_t start_python_server(const std::vector<std::string>& arguments, std::uint16_t port) {
    std::vector<std::string> command = {kPython};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Its log goes nowhere: the tests read what the driver does, not the server's chatter.
        std::freopen("/dev/null", "w", stderr);
        ::execv(kPython, argv.data());
        ::_exit(127);
    }
    if (pid < 0) return -1;
    // 250 pauses of 20 ms make up the five seconds.
    for (int i = 0; i < 250 && !accepts(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (accepts(port)) return pid;
    stop_python_server(pid);
    return -1;
}

void stop_python_server(pid_t pid) {
    // kill() with 0 or -1 would signal a whole process group or every process it may reach, so
    // neither may get past here.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

} // namespace ftp_test
