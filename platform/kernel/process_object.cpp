// Process objects: reaping children and their exit codes, GetExitCodeProcess,
// TerminateProcess, OpenProcess, ExitProcess and GetCurrentProcessId.
#include "process_object.h"

#include "own_process.h"
#include "process_startup.h"

#include "win/kernel/errors.h"
#include "win/kernel/handles.h"
#include "win/kernel/process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kvt {
namespace {

// The map holds weak references, so an entry doesn't keep its object alive; the watcher thread's
// own reference does, until it has erased the entry.
struct Children {
    std::mutex mutex;
    std::map<pid_t, std::weak_ptr<ProcessObject>> by_pid;
};

// Allocated once and never freed: detached watcher threads may still use it while static objects
// are being destroyed at exit.
Children& children() {
    static auto* c = new Children;
    return *c;
}

// A code set by TerminateProcess wins over the observed one: after TerminateProcess(h, 7) the
// child dies of SIGKILL, which reads as 137, but 7 is recorded.
void mark_exited(ProcessObject& process, DWORD code) {
    {
        std::lock_guard lock(sync_mutex());
        process.exited = true;
        process.exit_code = process.terminate_code.value_or(code);
    }
    notify_sync_change();
}

// An exit with 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
DWORD code_from_status(int status) {
    if (WIFEXITED(status)) return DWORD(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return DWORD(128 + WTERMSIG(status));
    return 1;
}

bool is_current_process(HANDLE handle) {
    return handle == GetCurrentProcess();
}

} // namespace

std::shared_ptr<ProcessObject> watch_child(pid_t pid, int exit_pipe) {
    auto process = std::make_shared<ProcessObject>();
    process->pid = pid;
    {
        // Registered before the thread starts, or a child that ends at once could be erased first
        // and then leave a stale entry.
        std::lock_guard lock(children().mutex);
        children().by_pid[pid] = process;
    }
    std::thread([process, exit_pipe] {
        int status = 0;
        while (::waitpid(process->pid, &status, 0) < 0 && errno == EINTR) {
        }
        DWORD code = code_from_status(status);
        // The wait status carries only the low 8 bits of an exit code, the pipe all 32, lowest
        // byte first: for 0x1234 the status gives 0x34, the bytes 34 12 00 00 give 0x1234. A child
        // that died without reporting yields fewer than 4 bytes, and the status code stands.
        if (exit_pipe >= 0) {
            unsigned char bytes[4];
            ssize_t got = ::read(exit_pipe, bytes, sizeof bytes);
            if (got == 4)
                code = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 |
                       DWORD(bytes[3]) << 24;
            ::close(exit_pipe);
        }
        {
            // Once reaped, the pid can be given to a new process, and OpenProcess must not find
            // the ended child under it.
            std::lock_guard lock(children().mutex);
            children().by_pid.erase(process->pid);
        }
        mark_exited(*process, code);
    }).detach();
    return process;
}

} // namespace kvt

extern "C" {

KVT_API DWORD WINAPI GetCurrentProcessId(void) {
    return DWORD(kvt::own_pid());
}

KVT_API BOOL WINAPI GetExitCodeProcess(HANDLE handle, LPDWORD exit_code) {
    if (!exit_code) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (kvt::is_current_process(handle)) {
        *exit_code = STILL_ACTIVE;
        return TRUE;
    }
    auto process = kvt::object_as<kvt::ProcessObject>(handle, kvt::ObjectKind::Process);
    if (!process) return FALSE;
    // Until mark_exited runs this yields 259, so a process that really exits with 259 looks as if
    // it were still running.
    std::lock_guard lock(kvt::sync_mutex());
    *exit_code = process->exit_code;
    return TRUE;
}

KVT_API BOOL WINAPI TerminateProcess(HANDLE handle, UINT exit_code) {
    // Ends at once without running exit handlers, unlike ExitProcess; the full code goes to the
    // pipe first because _exit passes on only the low 8 bits.
    if (kvt::is_current_process(handle)) {
        kvt::report_exit_code(exit_code);
        ::_exit(int(exit_code & 0xFF));
    }
    auto process = kvt::object_as<kvt::ProcessObject>(handle, kvt::ObjectKind::Process);
    if (!process) return FALSE;
    {
        std::lock_guard lock(kvt::sync_mutex());
        if (process->exited) {
            SetLastError(ERROR_ACCESS_DENIED); // as Win32 answers for a process that is gone
            return FALSE;
        }
        // Stored before the kill, so that the watcher finds it however quickly the process dies.
        process->terminate_code = exit_code;
    }
    // ESRCH means the process is already gone, which counts as success. The call doesn't wait for
    // the end; the handle is signaled later by the watcher.
    if (::kill(process->pid, SIGKILL) != 0 && errno != ESRCH) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

KVT_API void WINAPI ExitProcess(UINT exit_code) {
    // Must come before std::exit, which doesn't return.
    kvt::report_exit_code(exit_code);
    std::exit(int(exit_code & 0xFF));
}

KVT_API HANDLE WINAPI OpenProcess(DWORD access, BOOL inherit, DWORD pid) {
    if (pid == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    {
        auto& c = kvt::children();
        std::lock_guard lock(c.mutex);
        // A child still being watched shares its existing object, so the new handle also gets its
        // real exit code.
        if (auto it = c.by_pid.find(pid_t(pid)); it != c.by_pid.end())
            if (auto child = it->second.lock()) return kvt::insert_handle(child);
    }
    auto process = std::make_shared<kvt::ProcessObject>();
    process->pid = pid_t(pid);
    if (pid == DWORD(kvt::own_pid())) return kvt::insert_handle(process); // never signaled
    // Another process is watched through a pidfd; its exit code is not ours to learn.
    int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The handle comes before the thread, so a failure here has only the pidfd to close;
    // afterwards the thread owns it.
    HANDLE handle = kvt::insert_handle(process);
    if (!handle) {
        ::close(pidfd);
        return nullptr;
    }
    std::thread([process, pidfd] {
        pollfd p{pidfd, POLLIN, 0};
        // A pidfd becomes readable when its process ends; an interrupted wait is resumed.
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(pidfd);
        kvt::mark_exited(*process, 0);
    }).detach();
    return handle;
}
}
