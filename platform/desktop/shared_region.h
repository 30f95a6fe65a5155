// A shared region: a fixed-size table file in the desktop directory that every process of the
// desktop maps, guarded by a robust process-shared mutex, with a change counter that
// waiters in any process can sleep on; and the liveness checks that let a reader prune what
// a dead process left behind.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <string_view>
#include <sys/types.h>

namespace kvt {

struct RegionHeader {
    std::atomic<uint32_t> magic;
    uint32_t size;
    pthread_mutex_t mutex;
    // Bumped after every change a waiter may be waiting for; waiters sleep on it as a futex.
    std::atomic<uint32_t> changes;
    uint32_t reserved;
};

// Maps the desktop file `file_name` of `size` bytes (its first bytes a RegionHeader),
// creating it when missing: a new region is built under a temporary name, `init` fills it,
// and only then is it linked into place, so an opener never sees a half-built table.
// Returns null with the last error set when the desktop cannot be reached.
RegionHeader* map_region(std::string_view file_name, size_t size, uint32_t magic,
                         void (*init)(void* base));

// Holds a region's mutex. Reentrant within a thread, so an object that checks its own state
// under the lock can be called by a wait that already holds it. A holder that died leaves
// the mutex to the next locker, who finds the table as the dead process left it.
class RegionLock {
  public:
    explicit RegionLock(RegionHeader* header);
    ~RegionLock();
    RegionLock(const RegionLock&) = delete;
    RegionLock& operator=(const RegionLock&) = delete;

  private:
    RegionHeader* header_;
};

// Counts a change and wakes every thread of every process waiting for one.
void publish_change(RegionHeader& header);

// Sleeps until the change counter differs from `seen` or the timeout passes.
void wait_for_change(RegionHeader& header, uint32_t seen, std::chrono::milliseconds timeout);

// The start time of a running process (clock ticks since boot), or 0 when it is gone or a
// zombie. Together with the pid it names a process even after its pid is reused.
uint64_t process_start_time(pid_t pid);
// Whether the process that started at `start_time` (0: whichever holds the pid) still runs.
// Every send to another process's window asks, so after the first look the answer comes
// from a process descriptor kept for the pid rather than from /proc.
bool process_alive(pid_t pid, uint64_t start_time);
bool thread_alive(pid_t pid, pid_t tid);

} // namespace kvt
