// This process's id and start time, kept after the first look; a forked child forgets both
// before it runs any code of its own.
#include "own_process.h"

#include "shared_region.h"

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace kvt {
namespace {

std::atomic<pid_t> kept_pid{0};
std::atomic<uint64_t> kept_start{0};

void forget_at_fork() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        ::pthread_atfork(nullptr, nullptr, [] {
            kept_pid.store(0, std::memory_order_relaxed);
            kept_start.store(0, std::memory_order_relaxed);
        });
    });
}

} // namespace

pid_t own_pid() {
    pid_t pid = kept_pid.load(std::memory_order_relaxed);
    if (pid) return pid;
    forget_at_fork();
    pid = ::getpid();
    kept_pid.store(pid, std::memory_order_relaxed);
    return pid;
}

uint64_t own_start_time() {
    uint64_t start = kept_start.load(std::memory_order_relaxed);
    if (start) return start;
    forget_at_fork();
    start = process_start_time(own_pid());
    kept_start.store(start, std::memory_order_relaxed);
    return start;
}

} // namespace kvt
