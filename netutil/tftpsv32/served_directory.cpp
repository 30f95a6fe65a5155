// Opening requested files beneath the served directory. The kernel resolves the name with
// RESOLVE_BENEATH, so a symbolic link (or a race that swaps one in) cannot lead out of it.
#include "served_directory.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tftp {

namespace {

int open_resolved_beneath(int dir_fd, const std::string& path, int flags) {
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC | O_NOCTTY);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, dir_fd, path.c_str(), &how, sizeof how));
}

} // namespace

std::string relative_request_path(std::string_view request_name) {
    if (request_name.empty() || request_name.find('\0') != std::string_view::npos) return {};
    std::string path(request_name);
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.front() == '/') return {};
    if (path.size() >= 2 && path[1] == ':') return {}; // a drive letter
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return path;
}

ServedDirectory::ServedDirectory() : dir_fd_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

ServedDirectory::~ServedDirectory() {
    if (dir_fd_ >= 0) ::close(dir_fd_);
}

OpenResult ServedDirectory::open_beneath(std::string_view request_name, int flags) const {
    const std::string path = relative_request_path(request_name);
    if (path.empty() || dir_fd_ < 0) return {};
    // Non-blocking, so that a FIFO planted in the directory cannot stall the open.
    int fd = open_resolved_beneath(dir_fd_, path, flags | O_NONBLOCK);
    // A missing file is reported as an access violation too, as clients of this server expect.
    if (fd < 0) return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, ErrorCode::NotDefined};
}

OpenResult ServedDirectory::open_for_read(std::string_view request_name) const {
    return open_beneath(request_name, O_RDONLY);
}

OpenResult ServedDirectory::open_for_write(std::string_view request_name,
                                           bool allow_replace) const {
    // The server never creates files: only an existing one can be written.
    OpenResult result = open_beneath(request_name, O_WRONLY);
    if (result.fd >= 0 && !allow_replace) {
        ::close(result.fd);
        return {-1, ErrorCode::FileExists};
    }
    return result;
}

} // namespace tftp
