// Opening requested files beneath the served directory. The kernel resolves the name with
// RESOLVE_BENEATH, so a symbolic link (or a race that swaps one in) cannot lead out of it.
#include "served_directory.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <random>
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

// A directory beneath the served one, reached without following any link (the path is one the
// kernel resolved already).
int open_directory_beneath(int dir_fd, const std::string& path) {
    open_how how{};
    how.flags = uint64_t(O_PATH | O_DIRECTORY | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    return int(::syscall(SYS_openat2, dir_fd, path.c_str(), &how, sizeof how));
}

std::string descriptor_path(int fd) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    return length > 0 && size_t(length) < sizeof path ? std::string(path, size_t(length))
                                                      : std::string();
}

// A name no other put picks: the target's, hidden, with a random ending.
std::string temporary_name_for(const std::string& leaf) {
    static std::mt19937 generator{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = "." + leaf + ".put-";
    for (int i = 0; i < 8; ++i) name += letters[generator() % (sizeof letters - 1)];
    return name;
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

WriteTarget ServedDirectory::open_for_write(std::string_view request_name,
                                            bool allow_replace) const {
    // The server never creates files: only an existing one that the serving user may write
    // can be replaced.
    const OpenResult target = open_beneath(request_name, O_WRONLY);
    if (target.fd < 0) return {};
    if (!allow_replace) {
        ::close(target.fd);
        return {std::nullopt, ErrorCode::FileExists};
    }
    struct stat info {};
    ::fstat(target.fd, &info);
    // The replacement goes where the target really is, a link inside the directory followed.
    const std::string target_path = descriptor_path(target.fd);
    // Where no replacement can be made or renamed over the file, the file itself is written.
    auto in_place = [&target] {
        return WriteTarget{ReplacementFile::in_place(target.fd), ErrorCode::NotDefined};
    };
    auto refused = [&target](ErrorCode error = ErrorCode::AccessViolation) {
        ::close(target.fd);
        return WriteTarget{std::nullopt, error};
    };
    const std::string served_path = descriptor_path(dir_fd_);
    const std::string prefix = served_path == "/" ? "/" : served_path + "/";
    if (served_path.empty() || target_path.compare(0, prefix.size(), prefix) != 0) return refused();
    const std::string relative = target_path.substr(prefix.size());
    const size_t slash = relative.rfind('/');
    const std::string leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
    const int parent = slash == std::string::npos
                           ? ::fcntl(dir_fd_, F_DUPFD_CLOEXEC, 0)
                           : open_directory_beneath(dir_fd_, relative.substr(0, slash));
    if (parent < 0) return refused();
    // In a sticky directory (as /tmp is) only the file's or the directory's owner may rename
    // over the file.
    struct stat directory {};
    const uid_t self = ::geteuid();
    if (::fstat(parent, &directory) != 0 ||
        ((directory.st_mode & S_ISVTX) && info.st_uid != self && directory.st_uid != self)) {
        ::close(parent);
        return in_place();
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = temporary_name_for(leaf);
        const int fd = ::openat(parent, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The new file keeps the permissions of the one it replaces.
            ::fchmod(fd, info.st_mode & 0777);
            ::close(target.fd);
            return {ReplacementFile(parent, fd, std::move(name), leaf), ErrorCode::NotDefined};
        }
        if (errno != EEXIST) {
            const int error = errno;
            ::close(parent);
            // A directory the serving user may not write (a writeable file in a directory of
            // root's, as TFTP servers are commonly set up).
            if (error == EACCES || error == EPERM) return in_place();
            return refused(write_error_code(error));
        }
    }
    ::close(parent);
    return refused();
}

} // namespace tftp
