// The keyboard window's edit operations on the focused key: Cut, Copy, Paste, Exchange, Undo,
// drop of a dragged binding and Restore NumLock, with their undo records.
#include "keyboard_window.h"
#include "mapper_ids.h"

namespace kbdlay32 {
namespace {

constexpr KEYMAPENTRY num_lock_entry = KME_MAKE(KMK_LOCK, 1);

bool IsNameEntry(KEYMAPENTRY entry) {
    return KME_KIND(entry) == KMK_SCRIPT || KME_KIND(entry) == KMK_MACRO;
}

int NumLockSlot(const KeyboardWindowState& state) {
    const int size = state.record->keyboard_size;
    if (size == 122) return state.focused;
    return SlotOfKeyCode(size, NumLockKeyCode(size));
}

// Num Lock goes only on the Num Lock key (any key of the 122-key keyboard).
bool NumLockAllowed(const KeyboardWindowState& state, int slot, KEYMAPENTRY entry) {
    if ((entry & ~KME_CAPS) != num_lock_entry) return true;
    if (state.record->keyboard_size == 122) return true;
    return slot == NumLockSlot(state);
}

// The entry as it is stored on a key: a script or macro gets its own new name record.
bool Materialize(KeyboardWindowState& state, KEYMAPENTRY& entry, NameStoreId store) {
    if (!IsNameEntry(entry)) return true;
    if (!state.record->names) return false;
    const int index = AttachName(state.window, *state.record->names, entry, store);
    if (index < 0) return false;
    entry = KEYMAPENTRY((entry & ~0xFF) | (index & 0xFF));
    return true;
}

void SetKey(KeyboardWindowState& state, int slot, int index, KEYMAPENTRY entry) {
    state.record->key_map[index] = entry;
    RelabelKey(state, slot);
    ShowCurrentMapping(state);
}

void TakeIntoBuffer(KeyboardWindowState& state, KEYMAPENTRY entry) {
    state.edit.buffer = entry;
    FillNameStore(mapper_state().keyboard_cut_store, state.record->names, entry);
    ShowBuffer(state);
}

// Paste, drop and Restore NumLock: the new entry replaces the key's, recorded for Undo.
void Place(KeyboardWindowState& state, int slot, KEYMAPENTRY entry, NameStoreId store) {
    if (!NumLockAllowed(state, slot, entry)) return;
    if (!Materialize(state, entry, store)) {
        state.slot->dragged_entry = 0;
        return;
    }
    const int index = KeyMapIndex(state, slot);
    UndoRecord record;
    record.target = slot;
    record.map_index = index;
    record.has_target = true;
    record.old_entry = state.record->key_map[index];
    record.old_buffer = state.edit.buffer;
    state.edit.push(record);
    SetKey(state, slot, index, entry);
    state.slot->dragged_entry = 0;
}

void Undo(KeyboardWindowState& state) {
    UndoRecord record;
    if (!state.edit.pop(record)) return;
    if (record.has_target) {
        state.record->key_map[record.map_index] = record.old_entry;
        for (int slot = 1; slot < key_slot_count; ++slot)
            if (state.keys[size_t(slot)].button && KeyMapIndex(state, slot) == record.map_index)
                RelabelKey(state, slot);
        ShowCurrentMapping(state);
    }
    if (record.buffer_changed) TakeIntoBuffer(state, record.old_buffer);
}

} // namespace

bool IsProtectedKey(const KeyboardWindowState& state, int slot) {
    const int print_screen = PrintScreenKeyCode(state.record->keyboard_size);
    if (print_screen && state.keys[size_t(slot)].layout.key_code == print_screen) return true;
    const KEYMAPENTRY entry = KeyEntry(state, slot);
    return KME_KIND(entry) == KMK_MODIFIER ||
           (KME_KIND(entry) == KMK_LOCK && KME_VALUE(entry) == 0);
}

void KeyboardEdit(KeyboardWindowState& state, int command) {
    if (!state.record->key_map) return;
    const int slot = state.focused;
    if (!state.keys[size_t(slot)].button) return;
    const int index = KeyMapIndex(state, slot);
    const KEYMAPENTRY entry = state.record->key_map[index];
    const bool is_protected = IsProtectedKey(state, slot);
    switch (command) {
    case IDM_CUT:
    case IDM_COPY: {
        if (is_protected) return;
        UndoRecord record;
        record.target = slot;
        record.old_buffer = state.edit.buffer;
        record.buffer_changed = true;
        if (command == IDM_CUT) {
            record.map_index = index;
            record.has_target = true;
            record.old_entry = entry;
        }
        state.edit.push(record);
        TakeIntoBuffer(state, entry);
        if (command == IDM_CUT) SetKey(state, slot, index, KM_UNASSIGNED_KEY);
        break;
    }
    case IDM_PASTE:
        if (is_protected || state.edit.buffer == KM_UNASSIGNED_KEY) return;
        Place(state, slot, state.edit.buffer, NameStoreId::keyboard_cut);
        break;
    case IDM_DROP:
        if (is_protected || !state.slot->dragged_entry) {
            state.slot->dragged_entry = 0;
            return;
        }
        Place(state, slot, state.slot->dragged_entry, NameStoreId::drag);
        break;
    case IDM_EXCHANGE: {
        KEYMAPENTRY incoming = state.edit.buffer;
        if (is_protected || !NumLockAllowed(state, slot, incoming)) return;
        if (!Materialize(state, incoming, NameStoreId::keyboard_cut)) return;
        UndoRecord record{slot, index, true, entry, state.edit.buffer, true};
        state.edit.push(record);
        SetKey(state, slot, index, incoming);
        TakeIntoBuffer(state, entry);
        break;
    }
    case IDM_UNDO:
        Undo(state);
        break;
    case IDM_RESTORE_NUMLOCK: {
        const int target = NumLockSlot(state);
        if (!target || !state.keys[size_t(target)].button) return;
        FocusKey(state, target);
        Place(state, target, num_lock_entry, NameStoreId::drag);
        RelabelKey(state, target);
        SetFocus(state.keys[size_t(target)].button);
        break;
    }
    default:
        return;
    }
    UpdateUndoMenu(state);
}

} // namespace kbdlay32
