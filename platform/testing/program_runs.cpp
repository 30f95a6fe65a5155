// Starting a program under test with its own environment, and ending the processes a test
// started.
#include "program_runs.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kvt::testing {
namespace {

// The test's environment with the given variables set (replacing those of the same name).
std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
    // "DISPLAY=:5" gives "DISPLAY"; an entry without "=" gives itself whole.
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The old entry is left out because a lookup usually stops at the first match and would
        // miss the new value at the end. Whole names are compared, so a setting for DISPLAY leaves
        // KVT_DISPLAY alone.
        for (const std::string& setting : settings)
            replaced = replaced || name_of(entry) == name_of(setting);
        if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    return environment;
}

} // namespace

std::string program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // For "/a:/bb" the pieces end at 2 and 6; the next start, 7, is past the length of 6 and ends
    // the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::string& display_name, const std::string& root,
                    const std::string& desktop) {
    std::vector<std::string> environment =
        environment_with({"DISPLAY=" + display_name, "KVT_DISPLAY=x11", "KVT_ROOT=" + root,
                          "KVT_DESKTOP=" + desktop});
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers lead into `environment`, which must not change or go away before the spawn.
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns its error directly. The -1 given back can go to stop_process, which
    // ignores it.
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Belongs between fork and exec; the death signal set here stays in force across an ordinary exec.
// `parent` has to be the pid read before the fork, since it is compared with the child's own view
// of its parent.
void end_with_test_process(pid_t parent, bool forked_on_main_thread) {
    if (!forked_on_main_thread) return;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127); // the test ended before the signal was asked for
}

void stop_process(pid_t pid) {
    // kill() takes 0 as the caller's whole process group and -1 as every process it may signal, so
    // neither may get through.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // Zero means still running. Both a reaped child and an error, such as a pid that is not a
    // child, end the loop.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

FreshDirectory::FreshDirectory(const std::string& name) {
    // Short, below /tmp: a desktop's sockets live in it, and socket paths are short.
    std::string pattern = "/tmp/kvt-" + name + "-XXXXXX";
    // mkdtemp writes the final name into `pattern` itself. On failure path_ stays empty and the
    // destructor removes nothing.
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

FreshDirectory::~FreshDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

} // namespace kvt::testing
