// Events, semaphores and mutexes (local and named across processes, abandoned mutexes).
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// Events, semaphores and mutexes are checked by waiting on them, with a timeout of 0 to probe the
// state at once and with this bound where success is expected. A probe that succeeds also changes
// the object: it resets an automatic event, takes one from a semaphore or enters a mutex, so the
// order of the waits matters. In the tests across processes the parent creates the named objects
// before it starts the child, which just opens them and reports the failing step by its exit code.
constexpr DWORD patience = 10000; // bounds every wait that is expected to succeed

// Owns one handle and closes it at the end of the scope, also when an ASSERT leaves the test
// early. Copying is ruled out because two owners would close the same handle twice; a null from a
// failed create is held but not closed.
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
    // The second argument asks for manual reset and the third for the initial state, so both
    // events start signalled.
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

    // A value that names no open handle and, below, a live handle of another kind are refused with
    // the same error.
    EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(uintptr_t(0x1234))));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    Handle semaphore(CreateSemaphoreA(nullptr, 0, 1, nullptr));
    EXPECT_FALSE(SetEvent(semaphore)); // not an event
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// Signals before it waits, so the parent learns that both names were found before it lets the
// child go on.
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
    // Manual reset matters here: the child's wait leaves the event signalled, and the handle
    // opened later by the same name still finds it so.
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
    // Events and mutexes share one set of names, so a mutex cannot take the name of a live event.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "PartnerGo"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Semaphores, CountsWithinTheirMaximum) {
    Handle s(CreateSemaphoreA(nullptr, 1, 2, nullptr));
    ASSERT_TRUE(s.h);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
    LONG previous = -1;
    // The count is 0 here, so releasing 2 reaches the maximum of 2 and reports 0 as the earlier
    // count; one more would make 3 and is refused.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TOO_MANY_POSTS));
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    struct Bad {
        // In turn: a maximum of zero, a negative initial count, and an initial count above the
        // maximum.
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

// The parent keeps its handle open while the child runs and ends, so the semaphore and the 3
// posted counts outlive the child. Exactly three waits then succeed, and the fourth times out.
TEST(Semaphores, NamedReleasedByAnotherProcess) {
    Handle s(CreateSemaphoreA(nullptr, 0, 5, "WorkerSemaphore"));
    ASSERT_TRUE(s.h);
    ASSERT_EQ(kvt::testing::run_child("semaphore_poster"), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(s, patience), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), DWORD(WAIT_TIMEOUT));
}

TEST(Mutexes, RecursiveOwnedAndAbandonedByAThread) {
    // Created owned by this thread. The wait that follows enters a second time, so two releases
    // are needed and a third one fails.
    Handle m(CreateMutexA(nullptr, TRUE, nullptr));
    ASSERT_TRUE(m.h);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // the owner enters again
    DWORD code = 0;
    // Ownership belongs to a thread, not to the process, so another thread cannot release the
    // mutex. The join comes before the code is read.
    std::thread([&] { code = ReleaseMutex(m) ? 0 : GetLastError(); }).join();
    EXPECT_EQ(code, DWORD(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_OWNER));

    std::thread([&] { code = WaitForSingleObject(m, patience); }).join(); // ends holding it
    EXPECT_EQ(code, WAIT_OBJECT_0);
    // WAIT_ABANDONED still hands over the mutex, which is why it must be released. The mark is
    // reported once: the next wait gives the plain WAIT_OBJECT_0.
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
    // Created without an owner so that the child can take it, and held open here so that the mutex
    // still exists once the child has ended.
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

} // namespace
