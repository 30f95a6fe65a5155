// Share modes across processes. Per opened file there is a lock file "<dev>-<ino>" in the
// desktop's "locks" directory. An open holds a read lock (F_OFD_SETLK, tied to its own open
// file description, so it also works between handles of one process) on one byte per right
// it holds and one per right it denies; a new open tests those bytes with F_OFD_GETLK, all
// under an exclusive lock on a guard byte. The last open to leave removes the lock file.
#include "share_modes.h"

#include "last_error.h"
#include "root.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kvt {
namespace {

enum Right : int { read_right = 0, write_right = 1, delete_right = 2 };
constexpr int right_count = 3;

constexpr off_t guard_byte = 0;
constexpr off_t first_held_byte = 1;   // 1..3: the open holds read, write, delete
constexpr off_t first_denied_byte = 4; // 4..6: the open denies read, write, delete
constexpr off_t last_byte = 6;

struct Rights {
    std::array<bool, right_count> held{};
    std::array<bool, right_count> denied{};
};

Rights rights_of(DWORD access, DWORD share) {
    Rights r;
    r.held[read_right] =
        access & (GENERIC_READ | GENERIC_EXECUTE | GENERIC_ALL | FILE_READ_DATA | FILE_EXECUTE);
    r.held[write_right] =
        access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    r.held[delete_right] = access & (DELETE | GENERIC_ALL);
    r.denied[read_right] = !(share & FILE_SHARE_READ);
    r.denied[write_right] = !(share & FILE_SHARE_WRITE);
    r.denied[delete_right] = !(share & FILE_SHARE_DELETE);
    return r;
}

int lock_range(int fd, int command, short type, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    int result;
    do {
        result = ::fcntl(fd, command, &lock);
    } while (result != 0 && errno == EINTR);
    return result;
}

// True when an open other than this description holds a lock on the byte.
bool byte_taken(int fd, off_t byte) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = byte;
    probe.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return true; // unsure: refuse rather than share
    return probe.l_type != F_UNLCK;
}

std::string lock_directory() {
    std::string dir = desktop_dir() + "/locks";
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

std::string lock_path(const struct stat& file) {
    return lock_directory() + "/" + std::to_string(file.st_dev) + "-" + std::to_string(file.st_ino);
}

// Opens the lock file and takes its guard. A lock file may be removed by its last user
// while we wait for the guard, so the name is checked to still lead to what we locked.
int open_guarded(const std::string& path, bool create) {
    for (;;) {
        int fd =
            ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (fd < 0) return -1;
        if (lock_range(fd, F_OFD_SETLKW, F_WRLCK, guard_byte, 1) != 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
            opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
            return fd;
        ::close(fd);
        if (!create) {
            errno = ENOENT;
            return -1;
        }
    }
}

void release_guard(int fd) {
    lock_range(fd, F_OFD_SETLK, F_UNLCK, guard_byte, 1);
}

} // namespace

bool access_takes_part_in_sharing(DWORD access) {
    Rights r = rights_of(access, 0);
    return r.held[read_right] || r.held[write_right] || r.held[delete_right];
}

std::unique_ptr<ShareLock> ShareLock::acquire(const struct stat& file, DWORD access, DWORD share) {
    std::string path = lock_path(file);
    int fd = open_guarded(path, true);
    if (fd < 0) {
        set_last_error_from_errno();
        return nullptr;
    }
    Rights wanted = rights_of(access, share);
    bool conflict = false;
    for (int r = 0; r < right_count && !conflict; ++r) {
        // Another open denies what we ask for, or holds what we deny.
        if (wanted.held[r] && byte_taken(fd, first_denied_byte + r)) conflict = true;
        if (wanted.denied[r] && byte_taken(fd, first_held_byte + r)) conflict = true;
    }
    if (!conflict) {
        for (int r = 0; r < right_count; ++r) {
            if (wanted.held[r]) lock_range(fd, F_OFD_SETLK, F_RDLCK, first_held_byte + r, 1);
            if (wanted.denied[r]) lock_range(fd, F_OFD_SETLK, F_RDLCK, first_denied_byte + r, 1);
        }
    }
    release_guard(fd);
    if (conflict) {
        ::close(fd); // the conflicting holders keep the lock file in use
        SetLastError(ERROR_SHARING_VIOLATION);
        return nullptr;
    }
    return std::make_unique<ShareLock>(Key{}, fd, std::move(path));
}

ShareLock::~ShareLock() {
    if (lock_range(fd_, F_OFD_SETLKW, F_WRLCK, guard_byte, 1) == 0) {
        lock_range(fd_, F_OFD_SETLK, F_UNLCK, first_held_byte, last_byte);
        bool in_use = false;
        for (off_t byte = first_held_byte; byte <= last_byte && !in_use; ++byte)
            in_use = byte_taken(fd_, byte);
        // Removed while the guard is held: whoever waits for it sees the name gone and retries.
        if (!in_use) ::unlink(path_.c_str());
    }
    ::close(fd_);
}

bool delete_is_denied(const struct stat& file) {
    int fd = open_guarded(lock_path(file), false);
    if (fd < 0) return false; // no lock file: nobody has it open
    bool denied = byte_taken(fd, first_denied_byte + delete_right);
    release_guard(fd);
    ::close(fd);
    if (denied) SetLastError(ERROR_SHARING_VIOLATION);
    return denied;
}

} // namespace kvt
