// Running a child entry under strace and reading back what it called.
#include "traced_calls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvt::testing {

// Runs a child entry of the test executable under strace and searches the log this leaves. The log
// path goes from mkstemp to strace's -o option; once the process has ended, the file is read into
// lines and deleted. first_call_with scans those lines, and passing one match's index plus one as
// `from` shows whether another call came later. Each nullopt comes with a test failure already
// recorded.
std::optional<std::vector<std::string>> traced_child_calls(const std::string& name,
                                                           const std::vector<std::string>& args,
                                                           const std::string& calls) {
    char log_pattern[] = "/tmp/kvt-trace-XXXXXX";
    const int log_fd = ::mkstemp(log_pattern);
    if (log_fd < 0) {
        ADD_FAILURE() << "no file for the trace";
        return std::nullopt;
    }
    ::close(log_fd);
    const std::string log = log_pattern;
    // Resolved before the fork, since inside strace /proc/self/exe would name strace itself.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe");
    std::vector<std::string> argv_strings = {
        "strace",         "-f", "-y", "-qq", "-e",          "signal=none", "-e",
        "trace=" + calls, "-o", log,  exe,   "--kvt-child", name};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_strings, which must not change or go away before the exec.
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp("strace", argv.data());
        ::_exit(127);
    }
    // Bounded: a child that hangs is ended and the trace so far read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(log);
    // A child killed at the deadline has not exited normally, so its lines are dropped here. The
    // status printed is the raw wait value: exit code 127, from a failed exec, shows as 32512.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the traced child " << name << " failed (status " << status
                      << "; strace is in scripts/packages.sh)";
        return std::nullopt;
    }
    return lines;
}

int first_call_with(const std::vector<std::string>& calls, const std::vector<std::string>& parts,
                    int from) {
    for (int i = from; i < int(calls.size()); ++i) {
        bool all = true;
        // Parts may stand in any order within the line; with no parts, the line at `from` matches.
        for (const std::string& part : parts) all = all && calls[i].find(part) != std::string::npos;
        if (all) return i;
    }
    return -1;
}

} // namespace kvt::testing
