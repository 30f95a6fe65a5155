// Opening requested files beneath the served directory. The kernel resolves the name with
// RESOLVE_BENEATH, so a symbolic link (or a race that swaps one in) cannot lead out of it.
#include "served_directory.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <random>
#include <string>
#include <sys/file.h>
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

constexpr std::string_view put_marker = ".put-";
constexpr size_t random_length = 8;
constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A name no other put picks: the target's, hidden, with a random ending.
std::string temporary_name_for(const std::string& leaf) {
    static std::mt19937 generator{std::random_device{}()};
    std::string name = "." + leaf + std::string(put_marker);
    for (size_t i = 0; i < random_length; ++i) name += letters[generator() % (sizeof letters - 1)];
    return name;
}

// Whether a directory entry is a put's temporary: of `leaf` only, or of any name when it is
// empty.
bool names_temporary(std::string_view entry, std::string_view leaf) {
    if (entry.size() < 1 + put_marker.size() + random_length + 1 || entry.front() != '.')
        return false;
    const std::string_view ending = entry.substr(entry.size() - random_length);
    if (ending.find_first_not_of(letters) != std::string_view::npos) return false;
    const std::string_view before = entry.substr(0, entry.size() - random_length);
    if (!before.ends_with(put_marker)) return false;
    const std::string_view of = before.substr(1, before.size() - 1 - put_marker.size());
    return leaf.empty() ? !of.empty() : of == leaf;
}

// A serving copy holds its temporary locked until the put ends: one nobody holds is what a
// copy killed part way left. Only regular files are looked at, never through a link.
void remove_abandoned(int directory_fd, std::string_view leaf) {
    const int listed = ::openat(directory_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return;
    }
    while (dirent* entry = ::readdir(listing)) {
        if (!names_temporary(entry->d_name, leaf)) continue;
        const int fd =
            ::openat(directory_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, named{};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(directory_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(directory_fd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(listing);
}

// Locks a new temporary for its put; false when a sweep took its name away first.
bool hold_temporary(int directory_fd, int fd, const std::string& name) {
    struct stat opened {}, named{};
    return ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 &&
           ::fstatat(directory_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// The new file as the old one was: its owner and group, then its mode. False when the serving
// user may not give it them.
bool take_over_owner_and_mode(int fd, const struct stat& old_file) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return false;
    if ((made.st_uid != old_file.st_uid || made.st_gid != old_file.st_gid) &&
        ::fchown(fd, old_file.st_uid, old_file.st_gid) != 0)
        return false;
    return ::fchmod(fd, old_file.st_mode & 07777) == 0;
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

void ServedDirectory::remove_abandoned_puts() const {
    if (dir_fd_ >= 0) remove_abandoned(dir_fd_, {});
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
    remove_abandoned(parent, leaf);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = temporary_name_for(leaf);
        const int fd = ::openat(parent, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && !hold_temporary(parent, fd, name)) {
            ::close(fd);
            continue;
        }
        if (fd >= 0) {
            // The new file keeps the owner and permissions of the one it replaces; where the
            // serving user may not give it them, the old file is written where it stands.
            if (!take_over_owner_and_mode(fd, info)) {
                ::close(fd);
                ::unlinkat(parent, name.c_str(), 0);
                ::close(parent);
                WriteTarget kept = in_place();
                kept.in_place_for_owner = true;
                return kept;
            }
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
