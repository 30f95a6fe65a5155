// Mutexes, named and unnamed: owned by a thread, recursive, and abandoned when the owning
// thread or process ends without releasing them.
#include "sync_objects.h"

#include "own_process.h"
#include "win/kernel/errors.h"
#include "win/kernel/sync.h"

#include <unistd.h>

namespace kvt {
namespace {

// Tracks mutex ownership as a process id plus a thread id, since a named mutex's state is shared
// between processes; an owner_pid of 0 means free. A wait asks is_signaled, then calls acquire,
// which either deepens the recursion or takes the mutex over and notes whether a dead owner left
// it behind. take_abandoned hands that note on once, and ReleaseMutex unwinds the recursion until
// the state is cleared.
bool owned_by(const MutexState& s, DWORD thread) {
    return s.owner_pid == kvt::own_pid() && DWORD(s.owner_tid) == thread;
}

void take(MutexState& s, DWORD thread) {
    s.owner_pid = kvt::own_pid();
    // owned_by casts the id back to DWORD, so ids above the int32_t range still compare equal.
    s.owner_tid = int32_t(thread);
    s.recursion = 1;
}

} // namespace

MutexObject::MutexObject() = default;

MutexObject::MutexObject(std::unique_ptr<NamedHold> hold) : hold_(std::move(hold)) {}

bool MutexObject::is_signaled(DWORD thread) const {
    SharedStateLock lock(shared_table());
    const MutexState& s = state();
    // A dead owner counts as signalled, but nobody announces a death, which is why needs_polling
    // returns true for mutexes.
    return s.owner_pid == 0 || owned_by(s, thread) || !thread_alive(s.owner_pid, s.owner_tid);
}

void MutexObject::acquire(DWORD thread) {
    SharedStateLock lock(shared_table());
    MutexState& s = state();
    // Cleared first, so that a recursive acquire does not report an earlier abandonment again.
    abandoned_ = false;
    if (owned_by(s, thread)) {
        ++s.recursion;
        return;
    }
    // Still owned here means the owner is gone (is_signaled said so under the same lock).
    abandoned_ = s.owner_pid != 0;
    take(s, thread);
}

bool MutexObject::take_abandoned() {
    bool abandoned = abandoned_;
    abandoned_ = false;
    return abandoned;
}

} // namespace kvt

extern "C" {

KVT_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                                   LPCSTR lpName) {
    auto name = kvt::parse_object_name(lpName);
    if (!name) return nullptr;
    DWORD thread = GetCurrentThreadId();
    if (name->empty()) {
        auto mutex = std::make_shared<kvt::MutexObject>();
        // No lock is needed here: the object has no handle yet, so no other thread can reach it.
        if (bInitialOwner) kvt::take(mutex->state(), thread);
        return kvt::publish_sync_object(std::move(mutex), false);
    }
    bool created = false;
    // An existing mutex is opened as it is: the initial-owner request is ignored.
    auto hold = kvt::hold_named(*name, kvt::NamedKind::Mutex, true, created,
                                [&](kvt::NamedEntry& entry) -> DWORD {
                                    // Ownership is set while the table is still locked, so no
                                    // other process can find the new mutex unowned and take it
                                    // first.
                                    if (bInitialOwner) kvt::take(entry.mutex, thread);
                                    return 0;
                                });
    if (!hold) return nullptr;
    return kvt::publish_sync_object(std::make_shared<kvt::MutexObject>(std::move(hold)), !created);
}

KVT_API HANDLE WINAPI OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
    return kvt::open_named_sync_object<kvt::MutexObject>(lpName, kvt::NamedKind::Mutex);
}

KVT_API BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    auto mutex = kvt::sync_object_as<kvt::MutexObject>(hMutex);
    if (!mutex) return FALSE;
    DWORD thread = GetCurrentThreadId();
    bool released = kvt::change_state(*mutex, [&] {
        kvt::MutexState& s = mutex->state();
        if (!kvt::owned_by(s, thread)) return false;
        // A mutex acquired twice has recursion 2: the first release leaves 1 and it stays owned,
        // the second reaches 0 and resets the whole state, which frees it for other threads.
        if (--s.recursion == 0) s = {};
        return true;
    });
    if (!released) {
        // Set after change_state has returned, so the wake-up calls made there cannot replace the
        // error code.
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
}
