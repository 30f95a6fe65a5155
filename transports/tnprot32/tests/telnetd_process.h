// The system's telnetd as the tests run it: started on a connection that was already accepted,
// as its inetd would start it, with a script of ours in place of a login, and reaped when the
// test is done with it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace telnetd_process {

inline constexpr const char* kTelnetd = "/usr/sbin/telnetd";

// An executable script that replaces itself with `command`: telnetd takes only a program name.
inline void write_login_script(const std::string& path, const std::string& command) {
    std::ofstream(path) << "#!/bin/sh\nexec " << command << "\n";
    ::chmod(path.c_str(), 0700);
}

// telnetd on `connection` (its standard input and output), its errors dropped. The caller
// keeps and closes its own copy of the connection. The process id, or -1 when it did not start.
inline pid_t spawn_on(int connection, const std::string& login_script) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, connection, 0);
    posix_spawn_file_actions_adddup2(&files, connection, 1);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    std::string exec_login = login_script;
    char* argv[] = {const_cast<char*>(kTelnetd), const_cast<char*>("-h"), const_cast<char*>("-E"),
                    exec_login.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, kTelnetd, &files, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Gives telnetd five seconds to end with its session, then kills it: a test never hangs on it.
inline void reap(pid_t pid) {
    if (pid <= 0) return;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// What the login program recorded, whole.
inline std::string read_record(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace telnetd_process
