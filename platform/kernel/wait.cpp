// WaitForSingleObject over the wait protocol of kernel objects:
// local objects are waited on through sync_changed(), named ones through the desktop
// table's change counter; a wait that mixes them, or waits on a mutex whose owner may die
// unannounced, looks again in short slices.
#include "sync_objects.h"

#include "win/kernel/errors.h"
#include "win/kernel/sync.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace kvt {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto mixed_slice = std::chrono::milliseconds(5);
constexpr auto polling_slice = std::chrono::milliseconds(25);

struct WaitSet {
    std::array<std::shared_ptr<KernelObject>, MAXIMUM_WAIT_OBJECTS> objects;
    std::array<SyncObject*, MAXIMUM_WAIT_OBJECTS> sync{};
    size_t count = 0;
    NamedTable* shared = nullptr;
    bool all_shared = true;
    bool polling = false;
};

// Resolves the handles; false with the last error set when one is not waitable.
bool resolve(const HANDLE* handles, DWORD count, bool wait_all, WaitSet& set) {
    for (DWORD i = 0; i < count; ++i) {
        auto object = object_from_handle(handles[i]);
        if (!object || !object->waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Wait-all takes every object at once: the same object twice cannot be taken.
        if (wait_all)
            for (size_t j = 0; j < i; ++j)
                if (set.objects[j] == object) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return false;
                }
        auto* sync = dynamic_cast<SyncObject*>(object.get());
        set.sync[i] = sync;
        NamedTable* table = sync ? sync->shared_table() : nullptr;
        if (table)
            set.shared = table;
        else
            set.all_shared = false;
        if (sync && sync->needs_polling()) set.polling = true;
        set.objects[i] = std::move(object);
    }
    set.count = count;
    return true;
}

DWORD acquire_one(WaitSet& set, size_t i, DWORD thread) {
    set.objects[i]->acquire(thread);
    bool abandoned = set.sync[i] && set.sync[i]->take_abandoned();
    return DWORD(abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
}

// Checks and, when the wait is satisfied, acquires. Called with every lock held. Returns the
// wait's result, or WAIT_TIMEOUT when it is not satisfied yet.
DWORD try_satisfy(WaitSet& set, bool wait_all, DWORD thread,
                  const std::function<bool()>& also_ready) {
    if (!wait_all) {
        for (size_t i = 0; i < set.count; ++i)
            if (set.objects[i]->is_signaled(thread)) return acquire_one(set, i, thread) + DWORD(i);
        if (also_ready && also_ready()) return WAIT_OBJECT_0 + DWORD(set.count);
        return WAIT_TIMEOUT;
    }
    for (size_t i = 0; i < set.count; ++i)
        if (!set.objects[i]->is_signaled(thread)) return WAIT_TIMEOUT;
    if (also_ready && !also_ready()) return WAIT_TIMEOUT;
    DWORD result = WAIT_OBJECT_0;
    for (size_t i = 0; i < set.count; ++i) {
        DWORD r = acquire_one(set, i, thread);
        if (r == DWORD(WAIT_ABANDONED_0) && result == WAIT_OBJECT_0)
            result = DWORD(WAIT_ABANDONED_0) + DWORD(i);
    }
    return result;
}

void register_waits(WaitSet& set, bool begin) {
    for (size_t i = 0; i < set.count; ++i)
        if (set.sync[i]) begin ? set.sync[i]->begin_wait() : set.sync[i]->end_wait();
}

} // namespace

DWORD wait_for_objects(const HANDLE* handles, DWORD count, bool wait_all, DWORD timeout,
                       const std::function<bool()>& also_ready) {
    if ((count == 0 && !also_ready) || count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    WaitSet set;
    if (!resolve(handles, count, wait_all, set)) return WAIT_FAILED;
    DWORD thread = GetCurrentThreadId();
    bool infinite = timeout == INFINITE;
    auto deadline = Clock::now() + std::chrono::milliseconds(infinite ? 0 : timeout);

    std::unique_lock lock(sync_mutex());
    bool registered = false;
    for (;;) {
        uint32_t seen_changes = 0;
        {
            SharedStateLock shared(set.shared);
            DWORD result = try_satisfy(set, wait_all, thread, also_ready);
            bool expired = !infinite && Clock::now() >= deadline;
            if (result != WAIT_TIMEOUT || expired) {
                if (registered) register_waits(set, false);
                return result;
            }
            if (!registered) {
                register_waits(set, true);
                registered = true;
            }
            if (set.shared) seen_changes = set.shared->header.changes.load();
        }
        auto remaining =
            infinite
                ? std::chrono::milliseconds::max()
                : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()) +
                      std::chrono::milliseconds(1);
        // A wait that also watches something else is woken only through sync_changed().
        if (set.shared && set.all_shared && !also_ready) {
            auto slice = std::min<std::chrono::milliseconds>(
                remaining, set.polling ? polling_slice : std::chrono::milliseconds(250));
            lock.unlock();
            wait_for_change(set.shared->header, seen_changes, slice);
            lock.lock();
        } else if (set.shared || set.polling) {
            auto slice = std::min<std::chrono::milliseconds>(remaining, set.shared ? mixed_slice
                                                                                   : polling_slice);
            sync_changed().wait_for(lock, slice);
        } else if (infinite) {
            sync_changed().wait(lock);
        } else {
            sync_changed().wait_until(lock, deadline);
        }
    }
}

} // namespace kvt

extern "C" {

KVT_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return kvt::wait_for_objects(&hHandle, 1, false, dwMilliseconds);
}
}
