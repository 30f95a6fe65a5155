// What the switch keeps per process: its module handle, the file-system records and
// descriptors it handed out (so that a stray or foreign handle is refused, not called), and
// the scoped lock that every export takes on a handle.
#pragma once

#include "volsw32.h"
#include "win/kernel.h"

namespace volsw32 {

HMODULE module_handle();
void set_module_handle(HMODULE module);

// Handles the switch created and has not freed yet.
void register_file_system(HGLOBAL hFS);
void forget_file_system(HGLOBAL hFS);
bool is_file_system(HGLOBAL hFS);
void register_descriptor(HGLOBAL hOD);
void forget_descriptor(HGLOBAL hOD);
bool is_descriptor(HGLOBAL hOD);

// A moveable block locked for the lifetime of the object; empty when the handle is null or
// cannot be locked.
template <typename T> class Locked {
  public:
    explicit Locked(HGLOBAL handle)
        : handle_(handle), pointer_(handle ? static_cast<T*>(GlobalLock(handle)) : nullptr) {}
    ~Locked() {
        if (pointer_) GlobalUnlock(handle_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    explicit operator bool() const { return pointer_ != nullptr; }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }

  private:
    HGLOBAL handle_;
    T* pointer_;
};

// The record of a file-system handle the switch gave out; empty for anything else.
class LockedFileSystem : public Locked<FS_RECORD> {
  public:
    explicit LockedFileSystem(HGLOBAL hFS)
        : Locked<FS_RECORD>(is_file_system(hFS) ? hFS : nullptr) {}
};

// A new moveable block holding a copy of a text.
HGLOBAL text_block(const char* text);

} // namespace volsw32
