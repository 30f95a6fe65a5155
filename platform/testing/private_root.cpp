// The private root of a timed program: made, run in and removed.
#include "testing/private_root.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kvt::testing {

namespace {

constexpr const char* kMarker = "KVT_PRIVATE_ROOT";

// A new directory named from name with the platform pointed at it; empty when none was made.
std::string make_root(const char* name) {
    namespace fs = std::filesystem;
    std::string dir = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(dir.data())) return {};
    std::error_code ignored;
    fs::create_directories(dir + "/root/c", ignored);
    fs::create_directories(dir + "/desktop", ignored);
    // The desktop holds the session's socket: only its user may reach it.
    fs::permissions(dir + "/desktop", fs::perms::owner_all, ignored);
    ::setenv("KVT_ROOT", (dir + "/root").c_str(), 1);
    ::setenv("KVT_DESKTOP", (dir + "/desktop").c_str(), 1);
    ::setenv("KVT_DISPLAY", "headless", 1);
    return dir;
}

} // namespace

PrivateRoot::PrivateRoot(const char* name) : dir_(make_root(name)) {}

PrivateRoot::~PrivateRoot() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::optional<std::string> enter_private_root(const char* name, char** argv, int* exit_code) {
    namespace fs = std::filesystem;
    if (const char* inside = std::getenv(kMarker)) return std::string(inside);
    *exit_code = 1;
    const std::string dir = make_root(name);
    if (dir.empty()) return std::nullopt;
    ::setenv(kMarker, dir.c_str(), 1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv("/proc/self/exe", argv);
        ::_exit(127);
    }
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    *exit_code = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    return std::nullopt;
}

} // namespace kvt::testing
