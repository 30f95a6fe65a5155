// The tick count, the performance counter and sleeping. Readings come from the process
// clock (clock.h), so a test's fake clock moves them too; Sleep always waits in real time.
#include "clock.h"

#include "win/kernel/time.h"

#include <cerrno>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {
constexpr DWORD forever = 0xFFFFFFFF;
constexpr LONGLONG performance_frequency = 10000000; // 100 ns ticks, as Win32 reports
} // namespace

extern "C" {

KVT_API DWORD WINAPI GetTickCount(void) {
    return DWORD(kvt::clock::monotonic_ms());
}
KVT_API ULONGLONG WINAPI GetTickCount64(void) {
    return kvt::clock::monotonic_ms();
}

KVT_API void WINAPI Sleep(DWORD ms) {
    if (ms == 0) {
        ::sched_yield();
        return;
    }
    if (ms == forever) {
        for (;;) ::pause();
    }
    timespec rest{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}
}
