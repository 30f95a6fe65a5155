// The process's table of kernel object handles, CloseHandle and DuplicateHandle.
#include "kernel_object.h"

#include "win/kernel/errors.h"
#include "win/kernel/handles.h"

#include <vector>

namespace kvt {

// Maps HANDLE values to reference-counted kernel objects and announces changes that may end a
// wait. insert_handle files an object under an id, object_from_handle takes a reference for the
// caller, and CloseHandle drops only the table's own reference, so an object still in use outlives
// its handle. notify_sync_change wakes the shared condition variable, then runs the registered
// listeners under a separate mutex.
HandleTable<KernelObject>& kernel_handles() {
    static auto* table = new HandleTable<KernelObject>; // outlives every static destructor
    return *table;
}

HANDLE insert_handle(std::shared_ptr<KernelObject> object) {
    uint32_t id = kernel_handles().insert(std::move(object));
    if (id == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return handle_from_value<HANDLE>(id);
}

std::shared_ptr<KernelObject> object_from_handle(HANDLE handle) {
    auto object = kernel_handles().get(reinterpret_cast<uintptr_t>(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

std::mutex& sync_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& sync_changed() {
    // Never destroyed, because a thread may still be waiting on it while the process exits.
    static auto* cv = new std::condition_variable;
    return *cv;
}

namespace {
struct SyncListener {
    int token;
    void (*listener)(void*);
    void* context;
};
std::mutex& sync_listener_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<SyncListener>& sync_listeners() {
    static auto* listeners = new std::vector<SyncListener>;
    return *listeners;
}
} // namespace

void notify_sync_change() {
    // One variable serves all objects, so waking a single thread could pick one that waits for
    // something else.
    sync_changed().notify_all();
    // Held while the listeners run, so once remove_sync_listener returns, its context is no longer
    // in use. A listener that adds or removes listeners would deadlock here.
    std::lock_guard lock(sync_listener_mutex());
    for (const auto& l : sync_listeners()) l.listener(l.context);
}

int add_sync_listener(void (*listener)(void* context), void* context) {
    static int next_token = 1;
    std::lock_guard lock(sync_listener_mutex());
    int token = next_token++;
    sync_listeners().push_back({token, listener, context});
    return token;
}

void remove_sync_listener(int token) {
    std::lock_guard lock(sync_listener_mutex());
    std::erase_if(sync_listeners(), [token](const SyncListener& l) { return l.token == token; });
}

} // namespace kvt

namespace {
constexpr uintptr_t current_process_pseudo = uintptr_t(-1);
constexpr uintptr_t current_thread_pseudo = uintptr_t(-2);
} // namespace

extern "C" {

KVT_API HANDLE WINAPI GetCurrentProcess(void) {
    return reinterpret_cast<HANDLE>(current_process_pseudo);
}
KVT_API HANDLE WINAPI GetCurrentThread(void) {
    return reinterpret_cast<HANDLE>(current_thread_pseudo);
}

KVT_API BOOL WINAPI CloseHandle(HANDLE handle) {
    auto value = reinterpret_cast<uintptr_t>(handle);
    // Pseudo handles have no table entry, so closing them does nothing and succeeds.
    // INVALID_HANDLE_VALUE is the same value as the process one.
    if (value == current_process_pseudo || value == current_thread_pseudo) return TRUE;
    // The object itself goes when the last reference to it does, outside the table's lock.
    std::shared_ptr<kvt::KernelObject> object = kvt::kernel_handles().remove(value);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
}
