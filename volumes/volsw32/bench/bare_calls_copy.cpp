// The layer's system calls for a tree copy, one file after another, as strace shows them for
// RCopy between two local volumes.
#include "bare_calls_copy.h"

#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <string_view>
#include <utility>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace volsw32_bench {
namespace {

// Replays a tree copy as plain system calls, so that little beyond the kernel's work is timed.
// bare_calls_copy opens the lock table twice, walks one level of directories and hands each entry
// to copy_one, which opens, pumps and closes one pair of files. The optional claims are byte-range
// locks in the table, at an offset hashed from the file's inode number. Descriptors close
// themselves, so a failure can return at once.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

void lock(int fd, int command, short type, off_t start, off_t length) {
    // Open file description locks need l_pid to be 0, which the empty initializer ensures.
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    ::fcntl(fd, command, &range);
}

off_t slot_of(const struct stat& file) {
    std::uint64_t h = (std::uint64_t(file.st_ino) + 1) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 31;
    // Slots are 8 bytes wide, so the bytes +1 to +6 used below stay inside one slot; the mask
    // keeps every offset under 2^43.
    return off_t(h & ((std::uint64_t(1) << 40) - 1)) * 8;
}

// A claim of the rights held and denied, and the test for anyone else's conflicting ones.
void claim_and_test(int table, off_t slot) {
    lock(table, F_OFD_SETLK, F_RDLCK, slot + 2, 3);
    // The test never reports the claim just made, since both go through the same open file
    // description. Its answer is dropped: only the call counts here.
    lock(table, F_OFD_GETLK, F_WRLCK, slot + 1, 6);
}

void release(int table, off_t slot) {
    lock(table, F_OFD_SETLK, F_UNLCK, slot + 1, 6);
}

bool copy_one(const std::string& source, const std::string& destination_dir, std::string_view name,
              int source_table, int destination_table, bool with_share) {
    open_how how{};
    how.flags = O_RDONLY | O_NOCTTY | O_CLOEXEC;
    // A symbolic link anywhere in the path, not just at its end, makes the open fail.
    how.resolve = RESOLVE_NO_SYMLINKS;
    Descriptor in(int(::syscall(SYS_openat2, AT_FDCWD, source.c_str(), &how, sizeof how)));
    struct stat source_status {};
    if (in.fd < 0 || ::fstat(in.fd, &source_status) != 0) return false;
    const off_t source_slot = slot_of(source_status);
    if (with_share) claim_and_test(source_table, source_slot);
    struct stat directory_status {};
    if (with_share) ::stat(destination_dir.c_str(), &directory_status);
    const std::string destination = destination_dir + "/" + std::string(name);
    Descriptor out(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (out.fd < 0) return false;
    if (with_share) ::stat(destination_dir.c_str(), &directory_status);
    struct stat destination_status {};
    if (::fstat(out.fd, &destination_status) != 0) return false;
    const off_t destination_slot = slot_of(destination_status);
    if (with_share) claim_and_test(destination_table, destination_slot);
    for (;;) {
        // Null offsets make the kernel advance both file positions. A 1024-byte file takes two
        // calls: one moves 1024 bytes, the next returns 0 and ends the loop.
        ssize_t moved = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, 1 << 16, 0);
        if (moved < 0) return false;
        if (moved == 0) break;
    }
    ::close(std::exchange(out.fd, -1));
    // The exchange left -1 behind, so the destructor won't close the number again. An early return
    // skips the releases; those claims end when bare_calls_copy closes the table.
    if (with_share) release(destination_table, destination_slot);
    ::close(std::exchange(in.fd, -1));
    if (with_share) release(source_table, source_slot);
    return true;
}

} // namespace

bool bare_calls_copy(const std::string& from, const std::string& to, const std::string& lock_table,
                     bool share_and_checks) {
    // Each file's claims live on a descriptor of the table of their own, as the layer's do.
    Descriptor source_table(::open(lock_table.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // A second open, not a dup: duplicates share one lock owner.
    Descriptor destination_table(::open(lock_table.c_str(), O_RDWR | O_CLOEXEC));
    if (source_table.fd < 0 || destination_table.fd < 0) return false;
    ::mkdir(to.c_str(), 0755);
    struct CloseDir {
        DIR* dir;
        ~CloseDir() {
            if (dir) ::closedir(dir);
        }
    };
    CloseDir top{::opendir(from.c_str())};
    if (!top.dir) return false;
    while (dirent* level = ::readdir(top.dir)) {
        if (level->d_name[0] == '.') continue;
        const std::string source_dir = from + "/" + level->d_name;
        const std::string destination_dir = to + "/" + level->d_name;
        // Unlike the top directory, this one must be new: an existing one ends the copy with
        // false.
        if (::mkdir(destination_dir.c_str(), 0755) != 0) return false;
        CloseDir files{::opendir(source_dir.c_str())};
        if (!files.dir) return false;
        while (dirent* file = ::readdir(files.dir)) {
            if (file->d_name[0] == '.') continue;
            struct stat listed {};
            ::fstatat(::dirfd(files.dir), file->d_name, &listed, AT_SYMLINK_NOFOLLOW);
            if (!copy_one(source_dir + "/" + file->d_name, destination_dir, file->d_name,
                          source_table.fd, destination_table.fd, share_and_checks))
                return false;
        }
    }
    return true;
}

} // namespace volsw32_bench
