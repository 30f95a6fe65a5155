// Share modes across processes. One table file in the desktop's "locks" directory holds a slot
// of bytes for every file, at an offset taken from the file's device and inode. An open holds a
// read lock (F_OFD_SETLK, tied to its own open file description, so it also works between
// handles of one process) on one byte of the slot per right it holds and one per right it
// denies. An open claims its bytes first and then tests the bytes that would conflict with
// them (F_OFD_GETLK): of two conflicting opens, the one that tests last sees the other's claim,
// so both can never succeed, and the common open costs two calls with no guard. An open that
// meets a conflict tries once more under an exclusive lock on the slot's guard byte, so that of
// two opens that met each other at the same moment one still succeeds. Nothing is created or
// removed per open: the table's descriptors are kept for the next open once their locks are
// released.
#include "share_modes.h"

#include "last_error.h"
#include "own_process.h"
#include "root.h"
#include "win/kernel/errors.h"
#include "win/kernel/files.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace kvt {
namespace {

enum Right : int { read_right = 0, write_right = 1, delete_right = 2 };
constexpr int right_count = 3;

// Offsets within a file's slot: the guard, then one byte per right held or denied, in an order
// that makes the usual opens' claims one range each (a reader sharing read holds bytes 1..3,
// a reader sharing read and write 1..2, a writer sharing read 2..4, one sharing nothing 2..5,
// a reader and writer sharing read 1..4).
constexpr off_t guard_byte = 0;
constexpr off_t first_byte = 1;
constexpr off_t last_byte = 6;
constexpr std::array<off_t, 3> held_byte = {1, 4, 6};   // read, write, delete
constexpr std::array<off_t, 3> denied_byte = {5, 3, 2}; // read, write, delete
constexpr off_t slot_size = 8;
// 2^40 slots: two files share one (and so their share modes) about never.
constexpr unsigned slot_bits = 40;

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

// True when an open other than this description holds a lock on a byte of the range.
bool range_taken(int fd, off_t start, off_t length) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return true; // unsure: refuse rather than share
    return probe.l_type != F_UNLCK;
}

bool byte_taken(int fd, off_t byte) {
    return range_taken(fd, byte, 1);
}

off_t slot_of(const struct stat& file) {
    std::uint64_t h = std::uint64_t(file.st_dev) * 0x9E3779B97F4A7C15ull;
    h ^= std::uint64_t(file.st_ino) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    return off_t(h & ((std::uint64_t(1) << slot_bits) - 1)) * slot_size;
}

// Descriptors of the table that hold no locks, each its own open file description.
struct TablePool {
    std::mutex mutex;
    std::string desktop; // the desktop the descriptors belong to
    pid_t owner = 0;     // and the process: a forked child does not share its parent's
    std::vector<int> free;
};

TablePool& pool() {
    static TablePool* instance = new TablePool; // never destroyed: opens may close during exit
    return *instance;
}

constexpr size_t most_pooled = 64;

// A descriptor of the table with no locks of its own; -1 when it cannot be opened.
int take_descriptor(bool create) {
    const std::string& desktop = desktop_dir();
    {
        TablePool& p = pool();
        std::lock_guard lock(p.mutex);
        const pid_t pid = own_pid();
        if (p.desktop != desktop || p.owner != pid) {
            if (p.owner == pid)
                for (int fd : p.free) ::close(fd);
            p.free.clear();
            p.desktop = desktop;
            p.owner = pid;
        }
        if (!p.free.empty()) {
            int fd = p.free.back();
            p.free.pop_back();
            return fd;
        }
    }
    const std::string directory = desktop + "/locks";
    const std::string path = directory + "/share-table";
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0 && errno == ENOENT && create) {
        ::mkdir(directory.c_str(), 0700);
        fd = ::open(path.c_str(), flags, 0600);
    }
    return fd;
}

// The descriptor holds no locks any more.
void give_back(int fd) {
    TablePool& p = pool();
    std::lock_guard lock(p.mutex);
    if (p.free.size() < most_pooled) {
        p.free.push_back(fd);
        return;
    }
    ::close(fd);
}

bool take_guard(int fd, off_t slot) {
    return lock_range(fd, F_OFD_SETLKW, F_WRLCK, slot + guard_byte, 1) == 0;
}

void release_guard(int fd, off_t slot) {
    lock_range(fd, F_OFD_SETLK, F_UNLCK, slot + guard_byte, 1);
}

} // namespace

bool access_takes_part_in_sharing(DWORD access) {
    Rights r = rights_of(access, 0);
    return r.held[read_right] || r.held[write_right] || r.held[delete_right];
}

namespace {

// Claims the open's bytes in as few locks as they allow.
void claim(int fd, off_t slot, const Rights& wanted) {
    std::array<bool, last_byte + 1> claimed{};
    for (int r = 0; r < right_count; ++r) {
        claimed[held_byte[r]] = wanted.held[r];
        claimed[denied_byte[r]] = wanted.denied[r];
    }
    for (off_t byte = first_byte; byte <= last_byte;) {
        if (!claimed[byte]) {
            ++byte;
            continue;
        }
        off_t end = byte;
        while (end + 1 <= last_byte && claimed[end + 1]) ++end;
        lock_range(fd, F_OFD_SETLK, F_RDLCK, slot + byte, end - byte + 1);
        byte = end + 1;
    }
}

// One unlock drops every claim at once, so that a test sees all of an open's claims or none.
void release_claims(int fd, off_t slot) {
    lock_range(fd, F_OFD_SETLK, F_UNLCK, slot + first_byte, last_byte);
}

// True when another open denies what this one holds or holds what it denies. One test of the
// whole slot tells whether anyone else holds anything of the file; only then is each right
// looked at.
bool conflicts(int fd, off_t slot, const Rights& wanted) {
    if (!range_taken(fd, slot + first_byte, last_byte)) return false;
    for (int r = 0; r < right_count; ++r) {
        if (wanted.held[r] && byte_taken(fd, slot + denied_byte[r])) return true;
        if (wanted.denied[r] && byte_taken(fd, slot + held_byte[r])) return true;
    }
    return false;
}

} // namespace

std::unique_ptr<ShareLock> ShareLock::acquire(const struct stat& file, DWORD access, DWORD share) {
    const off_t slot = slot_of(file);
    int fd = take_descriptor(true);
    if (fd < 0) {
        set_last_error_from_errno();
        return nullptr;
    }
    const Rights wanted = rights_of(access, share);
    claim(fd, slot, wanted);
    bool conflict = conflicts(fd, slot, wanted);
    if (conflict) {
        release_claims(fd, slot);
        // The other open may only be trying as well: once more, one at a time.
        if (!take_guard(fd, slot)) {
            set_last_error_from_errno();
            ::close(fd);
            return nullptr;
        }
        claim(fd, slot, wanted);
        conflict = conflicts(fd, slot, wanted);
        if (conflict) release_claims(fd, slot);
        release_guard(fd, slot);
    }
    if (conflict) {
        give_back(fd);
        SetLastError(ERROR_SHARING_VIOLATION);
        return nullptr;
    }
    return std::make_unique<ShareLock>(Key{}, fd, slot);
}

ShareLock::~ShareLock() {
    release_claims(fd_, slot_);
    give_back(fd_);
}

bool delete_is_denied(const struct stat& file) {
    const off_t slot = slot_of(file);
    int fd = take_descriptor(false);
    if (fd < 0) return false; // no table: nobody has anything open
    const bool denied = byte_taken(fd, slot + denied_byte[delete_right]);
    give_back(fd);
    if (denied) SetLastError(ERROR_SHARING_VIOLATION);
    return denied;
}

} // namespace kvt
