// KernelObject: what a HANDLE of the kernel names (files, events, semaphores, mutexes,
// threads, processes, mappings, find searches), and the wait protocol they share.
#pragma once

#include "handle_table.h"
#include "win/kernel/errors.h"
#include "win/types.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kvt {

enum class ObjectKind {
    File,
    Event,
    Semaphore,
    Mutex,
    Thread,
    Process,
    Mapping,
    FindSearch,
    ChangeNotification,
    Other,
};

class KernelObject {
  public:
    virtual ~KernelObject() = default;
    virtual ObjectKind kind() const = 0;

    // The wait protocol. Both calls are made with sync_mutex() held. thread is the
    // waiting thread's id (GetCurrentThreadId).
    virtual bool waitable() const { return false; }
    virtual bool is_signaled(DWORD thread) const { return false; }
    // A wait on this object was satisfied: reset an auto-reset event, count a semaphore
    // down, take a mutex.
    virtual void acquire(DWORD thread) {}
};

HandleTable<KernelObject>& kernel_handles();

// Stores an object and returns its handle, or null (with ERROR_NOT_ENOUGH_MEMORY) when the
// table is full.
HANDLE insert_handle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null with ERROR_INVALID_HANDLE set.
std::shared_ptr<KernelObject> object_from_handle(HANDLE handle);

// The object behind a handle when it is of the given kind; null with ERROR_INVALID_HANDLE
// otherwise.
template <typename T> std::shared_ptr<T> object_as(HANDLE handle, ObjectKind kind) {
    auto object = object_from_handle(handle);
    if (!object) return nullptr;
    if (object->kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}

// Guards the state of every waitable object of the process. An object whose state changes
// so that a wait may now succeed calls notify_sync_change() after the change (with or
// without the lock held).
std::mutex& sync_mutex();
std::condition_variable& sync_changed();
void notify_sync_change();

// Calls listener(context) after every notify_sync_change() until removed, for waits that also
// watch sources other than kernel objects (a thread's message queue). A listener must only
// wake its waiter: it must not block or call back into the wait protocol.
int add_sync_listener(void (*listener)(void* context), void* context);
void remove_sync_listener(int token);

} // namespace kvt
