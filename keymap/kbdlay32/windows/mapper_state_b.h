// What the function-list and character-set windows add to the shared mapper state: their window
// records in moveable local memory (a handle small enough for a 32-bit window word or a
// property, locked for the span of one message) and the drag of an entry out of them onto a
// key of the keyboard or keypad window.
#pragma once

#include "windows/mapper_state.h"

#include "win/kernel.h"

#include <type_traits>

namespace kbdlay32 {

// A zero-filled record; zero is every record's starting state.
template <class Record> HLOCAL AllocWindowRecord() {
    static_assert(std::is_trivially_copyable_v<Record> && std::is_trivially_destructible_v<Record>);
    return LocalAlloc(LHND, sizeof(Record));
}

// The record behind a handle, locked while the guard lives.
template <class Record> class LockedRecord {
  public:
    explicit LockedRecord(HLOCAL handle)
        : handle_(handle), record_(handle ? static_cast<Record*>(LocalLock(handle)) : nullptr) {}
    LockedRecord(const LockedRecord&) = delete;
    LockedRecord& operator=(const LockedRecord&) = delete;
    ~LockedRecord() {
        if (record_) LocalUnlock(handle_);
    }
    explicit operator bool() const { return record_ != nullptr; }
    Record* operator->() const { return record_; }
    Record& operator*() const { return *record_; }

  private:
    HLOCAL handle_;
    Record* record_;
};

// A drag of an entry that starts in a list window and ends on a key of the keyboard window or a
// cell of the keypad window. The entry travels in the slot; the window holding the capture
// follows the pointer with the copy or stop cursor.
inline void BeginEntryDrag(HWND window, WindowSlot& slot, KEYMAPENTRY entry) {
    slot.dragged_entry = entry;
    SetCapture(window);
    SetCursor(mapper_state().copy_cursor);
}

// The cursor over a point during the drag: copy over the dragging window itself or where the
// keyboard window, or else the keypad window, would take the entry.
inline void FollowEntryDrag(HWND window, const WindowSlot& slot, POINT screen) {
    RECT own{};
    GetWindowRect(window, &own);
    const bool inside = PtInRect(&own, screen) != FALSE;
    SetCursor(inside || DropAccepted(slot, screen, false) ? mapper_state().copy_cursor
                                                          : mapper_state().stop_cursor);
}

// The release: the accepting window gets the focus and binds the entry to the key or cell under
// the pointer; with no taker the entry is dropped. A release over the dragging window itself is
// no drop, even where a key of a window hidden behind it lies under the pointer.
inline void EndEntryDrag(HWND window, WindowSlot& slot, POINT screen) {
    SetCursor(mapper_state().arrow_cursor);
    ReleaseCapture();
    RECT own{};
    GetWindowRect(window, &own);
    if (PtInRect(&own, screen)) {
        slot.dragged_entry = 0;
        return;
    }
    DeliverDrop(slot, screen, false);
}

} // namespace kbdlay32
