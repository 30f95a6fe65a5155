// The private root of a timed program: made, run in and removed.
#include "testing/private_root.h"

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace kvt::testing {

namespace {
constexpr const char* kMarker = "KVT_PRIVATE_ROOT";
}

std::optional<std::string> enter_private_root(const char* name, char** argv, int* exit_code) {
    namespace fs = std::filesystem;
    if (const char* inside = std::getenv(kMarker)) return std::string(inside);
    *exit_code = 1;
    std::string dir = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(dir.data())) return std::nullopt;
    ::setenv(kMarker, dir.c_str(), 1);
    ::setenv("KVT_ROOT", (dir + "/root").c_str(), 1);
    ::setenv("KVT_DESKTOP", (dir + "/desktop").c_str(), 1);
    ::setenv("KVT_DISPLAY", "headless", 1);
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
