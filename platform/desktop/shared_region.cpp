// Creating, mapping and locking the desktop's shared tables; futex waits on their changes;
// the start times that tell a process from a later one under the same pid.
#include "shared_region.h"

#include "last_error.h"
#include "root.h"
#include "win/kernel/errors.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace kvt {
namespace {

void init_header(RegionHeader* header, size_t size) {
    header->size = uint32_t(size);
    header->changes.store(0);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&header->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

void* map_fd(int fd, size_t size) {
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return base == MAP_FAILED ? nullptr : base;
}

// Opens an existing region; null with errno set (ENOENT when there is none yet).
RegionHeader* open_existing(const std::string& path, size_t size, uint32_t magic) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || size_t(st.st_size) != size) {
        ::close(fd);
        errno = EPROTO; // a table of another layout: refuse it rather than misread it
        return nullptr;
    }
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        // Another user's table would share our windows, atoms and data with them.
        ::close(fd);
        errno = EACCES;
        return nullptr;
    }
    void* base = map_fd(fd, size);
    int saved = errno;
    ::close(fd);
    if (!base) {
        errno = saved;
        return nullptr;
    }
    auto* header = static_cast<RegionHeader*>(base);
    // Regions are complete before they are linked into place; the magic is checked anyway.
    if (header->magic.load(std::memory_order_acquire) != magic) {
        ::munmap(base, size);
        errno = EPROTO;
        return nullptr;
    }
    return header;
}

// Builds a region under a temporary name and links it into place. Null with errno EEXIST
// when another process won the race.
RegionHeader* create_new(const std::string& path, size_t size, uint32_t magic,
                         void (*init)(void* base)) {
    std::string temp = path + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    void* base = nullptr;
    if (::ftruncate(fd, off_t(size)) == 0) base = map_fd(fd, size);
    int saved = errno;
    ::close(fd);
    if (!base) {
        ::unlink(temp.c_str());
        errno = saved;
        return nullptr;
    }
    auto* header = static_cast<RegionHeader*>(base);
    init_header(header, size);
    if (init) init(base);
    header->magic.store(magic, std::memory_order_release);
    int linked = ::link(temp.c_str(), path.c_str());
    saved = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        ::munmap(base, size);
        errno = saved;
        return nullptr;
    }
    return header;
}

long futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout) {
    return ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr, 0);
}

struct HeldRegion {
    RegionHeader* header = nullptr;
    int depth = 0;
};
thread_local std::array<HeldRegion, 8> held_regions;

} // namespace

RegionHeader* map_region(std::string_view file_name, size_t size, uint32_t magic,
                         void (*init)(void* base)) {
    std::string path = desktop_dir() + "/" + std::string(file_name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (RegionHeader* header = open_existing(path, size, magic)) return header;
        if (errno != ENOENT) break;
        if (RegionHeader* header = create_new(path, size, magic, init)) return header;
        if (errno != EEXIST) break;
        // Another process linked its region first: open that one.
    }
    if (errno == EPROTO)
        SetLastError(ERROR_INVALID_DATA);
    else
        set_last_error_from_errno();
    return nullptr;
}

RegionLock::RegionLock(RegionHeader* header) : header_(header) {
    if (!header_) return;
    HeldRegion* free_slot = nullptr;
    for (HeldRegion& held : held_regions) {
        if (held.header == header_) {
            ++held.depth;
            return;
        }
        if (!held.header && !free_slot) free_slot = &held;
    }
    int result = pthread_mutex_lock(&header_->mutex);
    // The previous holder died inside the lock; its half-made change is the table's state now.
    if (result == EOWNERDEAD) pthread_mutex_consistent(&header_->mutex);
    if (free_slot) {
        free_slot->header = header_;
        free_slot->depth = 1;
    }
}

RegionLock::~RegionLock() {
    if (!header_) return;
    for (HeldRegion& held : held_regions) {
        if (held.header != header_) continue;
        if (--held.depth > 0) return;
        held.header = nullptr;
        break;
    }
    pthread_mutex_unlock(&header_->mutex);
}

void publish_change(RegionHeader& header) {
    header.changes.fetch_add(1, std::memory_order_acq_rel);
    futex(&header.changes, FUTEX_WAKE, INT_MAX, nullptr);
}

void wait_for_change(RegionHeader& header, uint32_t seen, std::chrono::milliseconds timeout) {
    if (timeout.count() <= 0) return;
    timespec ts{};
    ts.tv_sec = time_t(timeout.count() / 1000);
    ts.tv_nsec = long(timeout.count() % 1000) * 1000000L;
    futex(&header.changes, FUTEX_WAIT, seen, &ts);
}

uint64_t process_start_time(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[1024];
    ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    buffer[n] = 0;
    // The command name may hold spaces and parentheses: the fields start after the last ')'.
    char* p = std::strrchr(buffer, ')');
    if (!p || p[1] != ' ') return 0;
    p += 2;
    if (*p == 'Z' || *p == 'X') return 0;
    // Field 3 is the state; the start time is field 22.
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p, ' ');
        if (!p) return 0;
        ++p;
    }
    uint64_t start = std::strtoull(p, nullptr, 10);
    return start == 0 ? 1 : start;
}

bool thread_alive(pid_t pid, pid_t tid) {
    if (pid <= 0 || tid <= 0) return false;
    if (!process_alive(pid, 0)) return false;
    return ::syscall(SYS_tgkill, pid, tid, 0) == 0 || errno == EPERM;
}

} // namespace kvt
