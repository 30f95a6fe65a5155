// The kernel objects that waits work on: events, semaphores, mutexes and threads. An
// object's state lives either in the object (guarded by sync_mutex()) or, for a named one,
// in the desktop's named-object table (guarded by sync_mutex() and then the table's lock).
#pragma once

#include "kernel_object.h"
#include "named_objects.h"

#include <functional>
#include <memory>
#include <optional>

namespace kvt {

class SyncObject : public KernelObject {
  public:
    bool waitable() const override { return true; }

    // The desktop table holding the state, or null for a local object. A wait on a shared
    // object holds the table's lock while it checks and acquires, and sleeps on the
    // table's change counter.
    virtual NamedTable* shared_table() const { return nullptr; }
    // Whether the object can become signalled without anyone announcing it (a mutex whose
    // owner dies): waits on it look again now and then.
    virtual bool needs_polling() const { return false; }
    // After acquire(): whether the object was abandoned by its previous owner.
    virtual bool take_abandoned() { return false; }
    // A wait starts or stops blocking on the object (PulseEvent lets blocked waiters go).
    virtual void begin_wait() {}
    virtual void end_wait() {}
};

// Takes the table's lock when there is a table; nothing for local objects.
class SharedStateLock {
  public:
    explicit SharedStateLock(NamedTable* table) {
        if (table) lock_.emplace(&table->header);
    }

  private:
    std::optional<RegionLock> lock_;
};

class EventObject final : public SyncObject {
  public:
    EventObject(bool manual_reset, bool initial_state);
    explicit EventObject(std::unique_ptr<NamedHold> hold);

    ObjectKind kind() const override { return ObjectKind::Event; }
    NamedTable* shared_table() const override { return hold_ ? hold_->table() : nullptr; }
    bool is_signaled(DWORD thread) const override;
    void acquire(DWORD thread) override;
    void begin_wait() override;
    void end_wait() override;

    // Called with the locks held.
    EventState& state() { return hold_ ? hold_->entry()->event : local_; }
    const EventState& state() const { return hold_ ? hold_->entry()->event : local_; }

  private:
    EventState local_{};
    std::unique_ptr<NamedHold> hold_;
};

class SemaphoreObject final : public SyncObject {
  public:
    SemaphoreObject(LONG initial, LONG maximum);
    explicit SemaphoreObject(std::unique_ptr<NamedHold> hold);

    ObjectKind kind() const override { return ObjectKind::Semaphore; }
    NamedTable* shared_table() const override { return hold_ ? hold_->table() : nullptr; }
    bool is_signaled(DWORD thread) const override;
    void acquire(DWORD thread) override;

    SemaphoreState& state() { return hold_ ? hold_->entry()->semaphore : local_; }
    const SemaphoreState& state() const { return hold_ ? hold_->entry()->semaphore : local_; }

  private:
    SemaphoreState local_{};
    std::unique_ptr<NamedHold> hold_;
};

class MutexObject final : public SyncObject {
  public:
    MutexObject();
    explicit MutexObject(std::unique_ptr<NamedHold> hold);

    ObjectKind kind() const override { return ObjectKind::Mutex; }
    NamedTable* shared_table() const override { return hold_ ? hold_->table() : nullptr; }
    bool needs_polling() const override { return true; }
    bool is_signaled(DWORD thread) const override;
    void acquire(DWORD thread) override;
    bool take_abandoned() override;

    MutexState& state() { return hold_ ? hold_->entry()->mutex : local_; }
    const MutexState& state() const { return hold_ ? hold_->entry()->mutex : local_; }

  private:
    MutexState local_{};
    std::unique_ptr<NamedHold> hold_;
    bool abandoned_ = false;
};

// The object of a handle when it is a T; null with ERROR_INVALID_HANDLE otherwise. Checked
// by type, since other areas make objects of the same kinds.
template <typename T> std::shared_ptr<T> sync_object_as(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(object_from_handle(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Runs change() on an object's state with its locks held, then wakes every waiter that may
// care: local ones through notify_sync_change(), other processes through the table.
template <typename Change> auto change_state(SyncObject& object, Change change) {
    NamedTable* table = object.shared_table();
    struct Notify {
        NamedTable* table;
        ~Notify() {
            if (table) publish_change(table->header);
            notify_sync_change();
        }
    } notify{table};
    std::lock_guard lock(sync_mutex());
    SharedStateLock shared(table);
    return change();
}

// For Create* and Open*: finds (or, when `create`, makes) the named entry of `kind` and holds
// a handle count of this process on it. `init` fills a new entry's state with the table
// locked and returns 0 or the error that undoes the creation. Null with the last error set.
std::unique_ptr<NamedHold> hold_named(std::string_view name, NamedKind kind, bool create,
                                      bool& created,
                                      const std::function<DWORD(NamedEntry&)>& init = {});

// Hands a newly made object a handle; a named one that already existed reports
// ERROR_ALREADY_EXISTS, as Win32 does.
HANDLE publish_sync_object(std::shared_ptr<KernelObject> object, bool existed);

// Open*: a new handle on the existing named object of `kind`, as an object of type T built
// from the hold; null with the last error set.
template <typename T> HANDLE open_named_sync_object(LPCSTR name, NamedKind kind) {
    auto parsed = parse_object_name(name);
    if (!parsed) return nullptr;
    if (parsed->empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool created = false;
    auto hold = hold_named(*parsed, kind, false, created);
    if (!hold) return nullptr;
    return insert_handle(std::make_shared<T>(std::move(hold)));
}

// The wait behind WaitForSingleObject. With `also_ready` (called
// with sync_mutex() held, and again after every notify_sync_change()) it is the wait of
// MsgWaitForMultipleObjects: when it turns true the result is WAIT_OBJECT_0 + count (for a
// wait-all, once the objects are signalled too), and count may then be 0.
DWORD wait_for_objects(const HANDLE* handles, DWORD count, bool wait_all, DWORD timeout,
                       const std::function<bool()>& also_ready = {});

} // namespace kvt
