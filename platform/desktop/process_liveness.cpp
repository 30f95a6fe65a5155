// Telling live processes from dead ones cheaply. Reading /proc/<pid>/stat costs an open, a read
// of text the kernel formats and a close; the windows of another process are looked up, and the
// process asked after, on every message sent to them. A process descriptor (pidfd) of a process
// seen alive once answers the same question with one poll: it becomes readable when the
// process ends, and it keeps naming that process even when the pid is reused.
#include "shared_region.h"
#include "own_process.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace kvt {
namespace {

// A peer process seen alive, and the descriptor that tells when it ends.
struct WatchedProcess {
    pid_t pid;
    uint64_t start_time;
    int descriptor;
};

// A process talks to a handful of others; past this many, the oldest watch is dropped.
constexpr size_t watch_limit = 64;

struct Watches {
    std::mutex mutex;
    std::vector<WatchedProcess> processes;
};

Watches& watches() {
    static auto* w = new Watches; // used until the process ends, by every thread
    return *w;
}

bool has_ended(const WatchedProcess& process) {
    pollfd look{process.descriptor, POLLIN, 0};
    int ready;
    do ready = ::poll(&look, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready != 0;
}

void forget(std::vector<WatchedProcess>& list, std::vector<WatchedProcess>::iterator at) {
    ::close(at->descriptor);
    list.erase(at);
}

// The answer when a process cannot be looked at for want of descriptors: it is taken to run.
// Taking it for gone would free its windows and names in the desktop for good, while it runs on.
constexpr uint64_t start_unknown = ~uint64_t(0);

bool out_of_descriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// The start time from /proc, or start_unknown when /proc cannot be opened for want of
// descriptors and a signal of none still finds the pid taken.
uint64_t start_from_proc(pid_t pid) {
    errno = 0;
    const uint64_t started = process_start_time(pid);
    if (started != 0 || !out_of_descriptors(errno)) return started;
    return ::kill(pid, 0) == 0 || errno == EPERM ? start_unknown : 0;
}

// The start time of the process under `pid`, watched from now on; 0 when none runs. Without
// process descriptors (an old kernel, no descriptors left) the answer is read from /proc.
uint64_t start_watching(std::vector<WatchedProcess>& list, pid_t pid) {
    int descriptor = int(::syscall(SYS_pidfd_open, pid, 0));
    if (descriptor < 0) return errno == ESRCH ? 0 : start_from_proc(pid);
    // Read after the descriptor was opened: a start time that matches names the process the
    // descriptor refers to, since that process held the pid throughout.
    errno = 0;
    uint64_t started = process_start_time(pid);
    if (started == 0 && out_of_descriptors(errno)) {
        // The process descriptor took the last one: read /proc without it, and watch nothing.
        ::close(descriptor);
        return start_from_proc(pid);
    }
    if (started == 0) {
        ::close(descriptor);
        return 0;
    }
    if (list.size() >= watch_limit) forget(list, list.begin());
    list.push_back({pid, started, descriptor});
    return started;
}

} // namespace

bool process_alive(pid_t pid, uint64_t start_time) {
    if (pid <= 0) return false;
    if (pid == kvt::own_pid()) return true;
    Watches& w = watches();
    std::lock_guard lock(w.mutex);
    auto watched = std::find_if(w.processes.begin(), w.processes.end(),
                                [&](const WatchedProcess& p) { return p.pid == pid; });
    uint64_t started = 0;
    if (watched != w.processes.end() && !has_ended(*watched)) {
        started = watched->start_time;
    } else {
        // Never watched, or the watched process ended and the pid may now be another's.
        if (watched != w.processes.end()) forget(w.processes, watched);
        started = start_watching(w.processes, pid);
    }
    if (started == start_unknown) return true;
    return started != 0 && (start_time == 0 || started == start_time);
}

} // namespace kvt
