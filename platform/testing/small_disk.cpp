// The small disk: a forked child enters a mount namespace of its own, mounts the tmpfs and
// then runs the test's body or becomes the program; a failure to get there comes back over
// a pipe.
#include "small_disk.h"

#include "program_runs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kvt::testing {
namespace {

constexpr int kSetupFailed = 125;

// In the child: false with the reason when the namespace or the mount failed.
bool enter_small_disk(const std::string& directory, std::size_t bytes, std::string* why) {
    auto failed = [why](const char* step) {
        *why = std::string(step) + ": " + std::strerror(errno);
        return false;
    };
    if (::unshare(CLONE_NEWNS) != 0) return failed("unshare(CLONE_NEWNS)");
    // Nothing mounted here may reach the system's namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failed("making the mounts private");
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return failed("mounting the tmpfs");
    return true;
}

// Forks a child that enters the small disk and then runs `then`, which does not return for
// a program; the parent learns of a failure to enter through a pipe.
pid_t fork_on_small_disk(const std::string& directory, std::size_t bytes,
                         const std::function<int()>& then, std::string* why) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *why = std::string("pipe: ") + std::strerror(errno);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = std::string("fork: ") + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(report[0]);
        std::string reason;
        if (!enter_small_disk(directory, bytes, &reason)) {
            [[maybe_unused]] const ssize_t n = ::write(report[1], reason.data(), reason.size());
            ::_exit(kSetupFailed);
        }
        ::_exit(then());
    }
    ::close(report[1]);
    char text[256];
    const ssize_t n = ::read(report[0], text, sizeof text);
    ::close(report[0]);
    if (n > 0) {
        *why = std::string(text, std::size_t(n));
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

} // namespace

int run_on_small_disk(const std::string& directory, std::size_t bytes,
                      const std::function<int()>& body, std::string* why) {
    const pid_t pid = fork_on_small_disk(directory, bytes, body, why);
    if (pid < 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) {
        *why = "the child ended by signal " + std::to_string(WTERMSIG(status));
        return -1;
    }
    return WEXITSTATUS(status);
}

pid_t start_program_on_small_disk(const std::string& path, const std::vector<std::string>& args,
                                  const std::string& display_name, const std::string& root,
                                  const std::string& desktop, const std::string& directory,
                                  std::size_t bytes, std::string* why) {
    const pid_t parent = ::getpid();
    return fork_on_small_disk(
        directory, bytes,
        [&]() -> int {
            end_with_test_process(parent, true);
            ::setenv("DISPLAY", display_name.c_str(), 1);
            ::setenv("KVT_DISPLAY", "x11", 1);
            ::setenv("KVT_ROOT", root.c_str(), 1);
            ::setenv("KVT_DESKTOP", desktop.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(path.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execve(path.c_str(), argv.data(), environ);
            return 127;
        },
        why);
}

std::string seen_by(pid_t pid, const std::string& path) {
    return "/proc/" + std::to_string(pid) + "/root" + path;
}

SmallDiskHere::SmallDiskHere(std::string directory, std::size_t bytes)
    : directory_(std::move(directory)) {
    if (!enter_small_disk(directory_, bytes, &why_) && why_.empty()) why_ = "unknown";
}

SmallDiskHere::~SmallDiskHere() {
    if (ok()) ::umount2(directory_.c_str(), MNT_DETACH);
}

} // namespace kvt::testing
