// CreateThread and the life of the threads it starts: suspended starts, exit codes,
// ExitThread, and the thread handle that waits see signalled once the thread has ended.
#include "sync_objects.h"

#include "win/kernel/errors.h"
#include "win/kernel/handles.h"
#include "win/kernel/sync.h"

#include <climits>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kvt {
namespace {

struct StartRecord {
    std::shared_ptr<ThreadObject> thread;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

// The exit code a thread ends with: its routine's result, or what it gave ExitThread.
thread_local DWORD pending_exit_code = 0;

// Marks the thread ended with its exit code, also when ExitThread unwinds it.
struct FinishOnExit {
    std::shared_ptr<ThreadObject> thread;
    DWORD* exit_code;
    ~FinishOnExit() {
        {
            std::lock_guard lock(sync_mutex());
            thread->exit_code = *exit_code;
            thread->finished = true;
        }
        notify_sync_change();
    }
};

void* thread_main(void* argument) {
    std::unique_ptr<StartRecord> start(static_cast<StartRecord*>(argument));
    std::shared_ptr<ThreadObject> self = start->thread;
    {
        std::unique_lock lock(sync_mutex());
        self->id = DWORD(::syscall(SYS_gettid));
        self->started = true;
        sync_changed().notify_all();
        sync_changed().wait(lock, [&] { return self->suspend_count == 0; });
    }
    pending_exit_code = 0;
    FinishOnExit finish{self, &pending_exit_code};
    pending_exit_code = start->routine(start->parameter);
    return nullptr;
}

} // namespace
} // namespace kvt

extern "C" {

KVT_API DWORD WINAPI GetCurrentThreadId(void) {
    return DWORD(::syscall(SYS_gettid));
}

KVT_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                   LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                   DWORD dwCreationFlags, LPDWORD lpThreadId) {
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<kvt::ThreadObject>();
    thread->exit_code = STILL_ACTIVE;
    thread->suspend_count = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;
    HANDLE handle = kvt::insert_handle(thread);
    if (!handle) return nullptr;

    auto start =
        std::make_unique<kvt::StartRecord>(kvt::StartRecord{thread, lpStartAddress, lpParameter});
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize) {
        size_t size =
            dwStackSize < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : dwStackSize;
        size = (size + 0xFFFF) & ~size_t(0xFFFF);
        pthread_attr_setstacksize(&attr, size);
    }
    pthread_t id;
    int error = pthread_create(&id, &attr, kvt::thread_main, start.get());
    pthread_attr_destroy(&attr);
    if (error != 0) {
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    start.release(); // the thread owns it now
    std::unique_lock lock(kvt::sync_mutex());
    kvt::sync_changed().wait(lock, [&] { return thread->started; });
    if (lpThreadId) *lpThreadId = thread->id;
    return handle;
}

KVT_API DWORD WINAPI ResumeThread(HANDLE hThread) {
    auto thread = kvt::sync_object_as<kvt::ThreadObject>(hThread);
    if (!thread) return DWORD(-1);
    DWORD previous;
    {
        std::lock_guard lock(kvt::sync_mutex());
        previous = thread->suspend_count;
        if (thread->suspend_count > 0) --thread->suspend_count;
    }
    kvt::notify_sync_change();
    return previous;
}

KVT_API void WINAPI ExitThread(DWORD dwExitCode) {
    kvt::pending_exit_code = dwExitCode;
    // Unwinds the thread's stack, so FinishOnExit records the code on the way out.
    pthread_exit(nullptr);
}

KVT_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hThread == GetCurrentThread()) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto thread = kvt::sync_object_as<kvt::ThreadObject>(hThread);
    if (!thread) return FALSE;
    std::lock_guard lock(kvt::sync_mutex());
    *lpExitCode = thread->exit_code;
    return TRUE;
}
}
