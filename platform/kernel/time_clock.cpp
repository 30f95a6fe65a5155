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

KVT_API BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* counter) {
    if (!counter) return FALSE;
    counter->QuadPart = LONGLONG(kvt::clock::monotonic_ns() / 100);
    return TRUE;
}

KVT_API BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) return FALSE;
    frequency->QuadPart = performance_frequency;
    return TRUE;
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

KVT_API DWORD WINAPI SleepEx(DWORD ms, BOOL alertable) {
    Sleep(ms);
    return 0;
}
}
