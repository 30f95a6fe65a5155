// The directories in which LoadLibrary and CreateProcess look for the suite's binaries.
#include "module_search.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kvt {

std::string program_directory() {
    char path[PATH_MAX];
    // readlink adds no terminating NUL, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "/";
    std::string exe(path, size_t(length));
    size_t slash = exe.rfind('/');
    // "/opt/suite/app" gives "/opt/suite". For a program directly under the root the cut would
    // leave an empty string, so "/" is returned.
    return slash == 0 || slash == std::string::npos ? "/" : exe.substr(0, slash);
}

std::vector<std::string> suite_directories() {
    std::vector<std::string> directories = {program_directory()};
    const char* libpath = std::getenv("KVT_LIBPATH");
    std::string_view rest = libpath ? libpath : "";
    while (!rest.empty()) {
        // "/a::lib:/b" splits into "/a", "", "lib" and "/b", of which "/a" and "/b" are kept.
        // Without a further colon substr takes the whole rest and the loop ends.
        size_t colon = rest.find(':');
        std::string_view dir = rest.substr(0, colon);
        // Only absolute directories: a relative one would search the current directory.
        if (!dir.empty() && dir.front() == '/') directories.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return directories;
}

bool regular_file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> find_suite_file(std::string_view file_name) {
    // A slash is refused so that a name like "../tool" cannot lead out of the listed directories.
    if (file_name.empty() || file_name.find('/') != std::string_view::npos) return std::nullopt;
    for (const std::string& dir : suite_directories()) {
        std::string path = dir + "/" + std::string(file_name);
        if (regular_file_exists(path)) return path;
    }
    return std::nullopt;
}

} // namespace kvt
