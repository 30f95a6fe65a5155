// Events, semaphores and mutexes (local and named across processes, abandoned mutexes),
// WaitForMultipleObjects in both modes, threads and their exit codes, critical sections,
// thread-local storage and the interlocked operations.
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr DWORD patience = 10000; // bounds every wait that is expected to succeed

struct Handle {
    HANDLE h;
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        if (h) CloseHandle(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    operator HANDLE() const { return h; }
};

TEST(Events, ManualAndAutoReset) {
    Handle manual(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    Handle automatic(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    ASSERT_TRUE(manual.h && automatic.h);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), DWORD(WAIT_TIMEOUT)); // one waiter took it
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(PulseEvent(manual)); // nobody waits: nothing is let through, it stays reset
    EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_TRUE(SetEvent(automatic));
    EXPECT_EQ(WaitForSingleObject(automatic, patience), WAIT_OBJECT_0);

    EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(uintptr_t(0x1234))));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    Handle semaphore(CreateSemaphoreA(nullptr, 0, 1, nullptr));
    EXPECT_FALSE(SetEvent(semaphore)); // not an event
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

KVT_CHILD_MAIN(event_partner) {
    HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, "PartnerReady");
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "PartnerGo");
    if (!ready || !go) return 2;
    if (!SetEvent(ready)) return 3;
    return WaitForSingleObject(go, patience) == WAIT_OBJECT_0 ? 0 : 4;
}

TEST(Events, NamedAcrossProcesses) {
    Handle ready(CreateEventA(nullptr, FALSE, FALSE, "PartnerReady"));
    ASSERT_TRUE(ready.h);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    Handle go(CreateEventA(nullptr, TRUE, FALSE, "PartnerGo"));
    pid_t child = kvt::testing::spawn_child("event_partner");
    EXPECT_EQ(WaitForSingleObject(ready, patience), WAIT_OBJECT_0);
    EXPECT_TRUE(SetEvent(go));
    EXPECT_EQ(kvt::testing::wait_child(child), 0);

    Handle same(CreateEventA(nullptr, FALSE, TRUE, "PartnerGo"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(same, 0), WAIT_OBJECT_0); // its state, not the new arguments
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, "NoSuchEvent"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "PartnerGo"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Semaphores, CountsWithinTheirMaximum) {
    Handle s(CreateSemaphoreA(nullptr, 1, 2, nullptr));
    ASSERT_TRUE(s.h);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    struct Bad {
        LONG initial, maximum;
    } bad[] = {{0, 0}, {-1, 5}, {3, 2}};
    for (const Bad& b : bad) {
        EXPECT_EQ(CreateSemaphoreA(nullptr, b.initial, b.maximum, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
}

KVT_CHILD_MAIN(semaphore_poster) {
    HANDLE s = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "WorkerSemaphore");
    if (!s) return 2;
    return ReleaseSemaphore(s, 3, nullptr) ? 0 : 3;
}

TEST(Semaphores, NamedReleasedByAnotherProcess) {
    Handle s(CreateSemaphoreA(nullptr, 0, 5, "WorkerSemaphore"));
    ASSERT_TRUE(s.h);
    ASSERT_EQ(kvt::testing::run_child("semaphore_poster"), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, patience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
}

DWORD WINAPI release_foreign_mutex(LPVOID mutex) {
    return ReleaseMutex(static_cast<HANDLE>(mutex)) ? 0 : GetLastError();
}

DWORD WINAPI take_and_quit(LPVOID mutex) {
    return WaitForSingleObject(static_cast<HANDLE>(mutex), patience);
}

TEST(Mutexes, RecursiveOwnedAndAbandonedByAThread) {
    Handle m(CreateMutexA(nullptr, TRUE, nullptr));
    ASSERT_TRUE(m.h);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // the owner enters again
    Handle other(CreateThread(nullptr, 0, release_foreign_mutex, m.h, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(other, patience), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(other, &code));
    EXPECT_EQ(code, DWORD(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

    Handle taker(CreateThread(nullptr, 0, take_and_quit, m.h, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(taker, patience), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(taker, &code));
    EXPECT_EQ(code, WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, patience), DWORD(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(m)); // abandoned, but now ours
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
}

KVT_CHILD_MAIN(mutex_holder) {
    HANDLE m = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Shared.Lock");
    if (!m || WaitForSingleObject(m, patience) != WAIT_OBJECT_0) return 2;
    return 0; // ends holding it
}

TEST(Mutexes, AbandonedByADeadProcess) {
    Handle m(CreateMutexA(nullptr, FALSE, "Shared.Lock"));
    ASSERT_TRUE(m.h);
    ASSERT_EQ(kvt::testing::run_child("mutex_holder"), 0);
    EXPECT_EQ(WaitForSingleObject(m, patience), DWORD(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(m));
    Handle opened(CreateMutexA(nullptr, TRUE, "Shared.Lock")); // exists: not taken
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(m));
}

DWORD WINAPI set_after_start(LPVOID event) {
    return SetEvent(static_cast<HANDLE>(event)) ? 7 : 1;
}

TEST(Waits, AnyAndAll) {
    Handle a(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Handle b(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    Handle c(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    Handle s(CreateSemaphoreA(nullptr, 0, 1, nullptr));
    HANDLE any[] = {a, b, c};
    EXPECT_EQ(WaitForMultipleObjects(3, any, FALSE, 0), WAIT_OBJECT_0 + 1); // lowest index wins
    EXPECT_EQ(WaitForMultipleObjects(3, any, FALSE, 0), WAIT_OBJECT_0 + 2);

    // Wait-all takes all or nothing: the signalled event survives a failed wait.
    ASSERT_TRUE(SetEvent(b));
    HANDLE all[] = {b, s};
    EXPECT_EQ(WaitForMultipleObjects(2, all, TRUE, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(SetEvent(b));
    ASSERT_TRUE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(2, all, TRUE, patience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 0), DWORD(WAIT_TIMEOUT));
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));

    // Woken by another thread, mixing a local and a named object.
    Handle named(CreateEventA(nullptr, FALSE, FALSE, "Waits.Named"));
    HANDLE mixed[] = {named, a};
    Handle thread(CreateThread(nullptr, 0, set_after_start, a.h, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, patience), WAIT_OBJECT_0 + 1);
    Handle thread2(CreateThread(nullptr, 0, set_after_start, named.h, 0, nullptr));
    EXPECT_EQ(WaitForMultipleObjects(2, mixed, FALSE, patience), WAIT_OBJECT_0);

    HANDLE bad[] = {a, reinterpret_cast<HANDLE>(uintptr_t(0x1234))};
    EXPECT_EQ(WaitForMultipleObjects(2, bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, a.h);
    EXPECT_EQ(WaitForMultipleObjects(DWORD(many.size()), many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(0, many.data(), FALSE, 0), WAIT_FAILED);
    HANDLE twice[] = {a, a};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

std::atomic<int> suspended_ran{0};

DWORD WINAPI count_and_return(LPVOID value) {
    ++suspended_ran;
    return DWORD(reinterpret_cast<uintptr_t>(value));
}

DWORD WINAPI exit_early(LPVOID) {
    ExitThread(42);
    return 1; // never reached
}

TEST(Threads, ExitCodesSuspensionAndIds) {
    suspended_ran = 0;
    DWORD id = 0;
    Handle t(CreateThread(nullptr, 0, count_and_return, reinterpret_cast<LPVOID>(uintptr_t(5)),
                          CREATE_SUSPENDED, &id));
    ASSERT_TRUE(t.h);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(t, 20), DWORD(WAIT_TIMEOUT)); // suspended: cannot have ended
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(suspended_ran.load(), 0);
    EXPECT_EQ(ResumeThread(t), 1u);
    ASSERT_EQ(WaitForSingleObject(t, patience), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(ResumeThread(t), 0u);

    Handle early(CreateThread(nullptr, 0, exit_early, nullptr, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(early, patience), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(early, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
}

struct Counter {
    CRITICAL_SECTION section;
    long value = 0;
};

DWORD WINAPI add_many(LPVOID p) {
    auto* counter = static_cast<Counter*>(p);
    for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&counter->section);
        EnterCriticalSection(&counter->section); // recursive
        ++counter->value;
        LeaveCriticalSection(&counter->section);
        LeaveCriticalSection(&counter->section);
    }
    return 0;
}

DWORD WINAPI try_enter(LPVOID p) {
    return TryEnterCriticalSection(&static_cast<Counter*>(p)->section);
}

TEST(CriticalSections, ExcludeOtherThreads) {
    Counter counter;
    InitializeCriticalSection(&counter.section);
    Handle a(CreateThread(nullptr, 0, add_many, &counter, 0, nullptr));
    Handle b(CreateThread(nullptr, 0, add_many, &counter, 0, nullptr));
    HANDLE both[] = {a, b};
    ASSERT_EQ(WaitForMultipleObjects(2, both, TRUE, patience), WAIT_OBJECT_0);
    EXPECT_EQ(counter.value, 40000);

    EnterCriticalSection(&counter.section);
    Handle t(CreateThread(nullptr, 0, try_enter, &counter, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(t, patience), WAIT_OBJECT_0);
    DWORD entered = 1;
    GetExitCodeThread(t, &entered);
    EXPECT_EQ(entered, DWORD(FALSE));
    LeaveCriticalSection(&counter.section);
    DeleteCriticalSection(&counter.section);
}

DWORD tls_index;

DWORD WINAPI tls_in_thread(LPVOID) {
    if (TlsGetValue(tls_index) != nullptr) return 1;
    TlsSetValue(tls_index, reinterpret_cast<LPVOID>(uintptr_t(2)));
    return TlsGetValue(tls_index) == reinterpret_cast<LPVOID>(uintptr_t(2)) ? 0 : 2;
}

TEST(ThreadLocalStorage, ValuesPerThreadAndFreshSlots) {
    tls_index = TlsAlloc();
    ASSERT_NE(tls_index, TLS_OUT_OF_INDEXES);
    ASSERT_TRUE(TlsSetValue(tls_index, reinterpret_cast<LPVOID>(uintptr_t(1))));
    Handle t(CreateThread(nullptr, 0, tls_in_thread, nullptr, 0, nullptr));
    ASSERT_EQ(WaitForSingleObject(t, patience), WAIT_OBJECT_0);
    DWORD code = 9;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(TlsGetValue(tls_index), reinterpret_cast<LPVOID>(uintptr_t(1)));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    ASSERT_TRUE(TlsFree(tls_index));
    EXPECT_FALSE(TlsFree(tls_index));
    EXPECT_EQ(TlsGetValue(tls_index), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    DWORD again = TlsAlloc();
    EXPECT_EQ(again, tls_index); // the slot comes back empty
    EXPECT_EQ(TlsGetValue(again), nullptr);
    TlsFree(again);
}

TEST(Interlocked, ReturnValues) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 0), 12); // no match: unchanged
    EXPECT_EQ(v, 12);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
    EXPECT_EQ(v, 1);
}

} // namespace
