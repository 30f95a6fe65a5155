// Semaphores, named and unnamed: counts between 0 and their maximum.
#include "sync_objects.h"

#include "win/kernel/errors.h"
#include "win/kernel/sync.h"

namespace kvt {

// Keeps a count and a maximum, in the object or in the named table's entry, and treats the
// semaphore as signalled while the count is above 0. Each acquire takes one from the count, and
// ReleaseSemaphore adds to it through change_state, which wakes waiters after the locks are
// released. The creation checks and the limit test on release together hold the count between 0
// and the maximum.
SemaphoreObject::SemaphoreObject(LONG initial, LONG maximum) {
    local_.count = initial;
    local_.maximum = maximum;
}

SemaphoreObject::SemaphoreObject(std::unique_ptr<NamedHold> hold) : hold_(std::move(hold)) {}

bool SemaphoreObject::is_signaled(DWORD thread) const {
    SharedStateLock lock(shared_table());
    return state().count > 0;
}

void SemaphoreObject::acquire(DWORD thread) {
    SharedStateLock lock(shared_table());
    // The test keeps the count from going below 0 if acquire is called on an empty semaphore.
    if (state().count > 0) --state().count;
}

} // namespace kvt

extern "C" {

KVT_API HANDLE WINAPI CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes,
                                       LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName) {
    // An initial count of 0 is allowed and makes waiters block until the first release; a maximum
    // of 0 is not.
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto name = kvt::parse_object_name(lpName);
    if (!name) return nullptr;
    if (name->empty())
        return kvt::publish_sync_object(
            std::make_shared<kvt::SemaphoreObject>(lInitialCount, lMaximumCount), false);
    bool created = false;
    auto hold = kvt::hold_named(*name, kvt::NamedKind::Semaphore, true, created,
                                [&](kvt::NamedEntry& entry) -> DWORD {
                                    // Runs only for a new entry: opening an existing semaphore
                                    // keeps its count and maximum and ignores the ones passed in,
                                    // though they must still pass the range check above.
                                    entry.semaphore.count = lInitialCount;
                                    entry.semaphore.maximum = lMaximumCount;
                                    return 0;
                                });
    if (!hold) return nullptr;
    return kvt::publish_sync_object(std::make_shared<kvt::SemaphoreObject>(std::move(hold)),
                                    !created);
}

KVT_API HANDLE WINAPI OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
    return kvt::open_named_sync_object<kvt::SemaphoreObject>(lpName, kvt::NamedKind::Semaphore);
}

KVT_API BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount,
                                     LPLONG lpPreviousCount) {
    auto semaphore = kvt::sync_object_as<kvt::SemaphoreObject>(hSemaphore);
    if (!semaphore) return FALSE;
    if (lReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool released = kvt::change_state(*semaphore, [&] {
        kvt::SemaphoreState& s = semaphore->state();
        // Compared without overflow: a count near LONG_MAX must not wrap past the maximum.
        if (int64_t(s.count) + lReleaseCount > int64_t(s.maximum)) return false;
        // A release is all or nothing. With count 3 and maximum 5, releasing 3 would give 6, so it
        // is refused and neither the count nor the caller's variable changes; releasing 2 reports
        // 3 and leaves 5.
        if (lpPreviousCount) *lpPreviousCount = s.count;
        s.count += lReleaseCount;
        return true;
    });
    if (!released) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    return TRUE;
}
}
