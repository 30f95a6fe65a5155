// The current thread's id: the kernel's id of the thread, as mutexes record their owner.
#include "win/kernel/sync.h"

#include <sys/syscall.h>
#include <unistd.h>

extern "C" {

KVT_API DWORD WINAPI GetCurrentThreadId(void) {
    return DWORD(::syscall(SYS_gettid));
}
}
