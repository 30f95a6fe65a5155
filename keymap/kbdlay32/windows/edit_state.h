// The edit state of a keyboard or keypad window: the one-entry buffer, the undo history of up to
// 15 steps and the modified flag, and the attaching of script and macro names to a map.
#pragma once

#include "kbdlay32.h"
#include "mapper_state.h"

#include <array>

namespace kbdlay32 {

inline constexpr int undo_depth = 15;

struct UndoRecord {
    int target = 0;          // key slot (keyboard) or cell (keypad)
    int map_index = 0;       // keyboard: the KeyMap index changed, 0 for none; keypad: unused
    bool has_target = false; // the record changed an entry
    KEYMAPENTRY old_entry = KM_UNASSIGNED_KEY;
    KEYMAPENTRY old_buffer = KM_UNASSIGNED_KEY;
    bool buffer_changed = false;
};

struct EditState {
    KEYMAPENTRY buffer = KM_UNASSIGNED_KEY;
    std::array<UndoRecord, undo_depth> history{};
    int newest = -1;
    bool modified = false;

    bool can_undo() const { return newest >= 0; }
    bool changed() const { return newest >= 0 || modified; }
    // Records a step; the oldest is lost (and the map counts as modified) past 15.
    void push(const UndoRecord& record);
    // The newest step, removed from the history; false when there is none.
    bool pop(UndoRecord& record);
    // After a save, an open or a new map: empty buffer, no history, not modified.
    void clear();
};

// The result of AttachName: the new record index, or a negative code after the boxes.
// The bytes come from a name store; kind 1 for a script entry, 2 otherwise.
int AttachName(HWND owner, KEYNAMETABLE& names, KEYMAPENTRY entry, NameStoreId store);

} // namespace kbdlay32
