// The keyboard window's edit operations on the focused key: the key as the shared edit commands
// see it (its entry under the shift state, the protected keys and the Num Lock rule), and
// Restore NumLock, which only the keyboard has.
#include "keyboard_window.h"
#include "map_edit_commands.h"
#include "mapper_ids.h"

namespace kbdlay32 {
namespace {

constexpr KEYMAPENTRY num_lock_entry = KME_MAKE(KMK_LOCK, 1);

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

// The focused key: its entry under the shift state, and the relabelling a change needs.
class FocusedKey final : public EditTarget {
  public:
    explicit FocusedKey(KeyboardWindowState& state)
        : EditTarget(state.window, state.edit, *state.slot, state.record->names,
                     NameStoreId::keyboard_cut, KM_UNASSIGNED_KEY),
          state_(state) {}

    UndoRecord StepAtFocus() const override {
        UndoRecord place;
        place.target = state_.focused;
        place.map_index = KeyMapIndex(state_, state_.focused);
        return place;
    }
    KEYMAPENTRY EntryAt(const UndoRecord& place) const override {
        return state_.record->key_map[place.map_index];
    }
    void Store(const UndoRecord& place, KEYMAPENTRY entry) override {
        state_.record->key_map[place.map_index] = entry;
        RelabelKey(state_, place.target);
        ShowCurrentMapping(state_);
    }
    // Every key showing the map index changes, whichever of them was edited.
    void Restore(const UndoRecord& step) override {
        state_.record->key_map[step.map_index] = step.old_entry;
        for (int slot = 1; slot < key_slot_count; ++slot)
            if (state_.keys[size_t(slot)].button && KeyMapIndex(state_, slot) == step.map_index)
                RelabelKey(state_, slot);
        ShowCurrentMapping(state_);
    }
    void ShowBuffer() override { kbdlay32::ShowBuffer(state_); }
    bool FocusLocked() const override { return IsProtectedKey(state_, state_.focused); }
    bool FocusTakes(KEYMAPENTRY entry) const override {
        return NumLockAllowed(state_, state_.focused, entry);
    }

  private:
    KeyboardWindowState& state_;
};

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
    if (!state.keys[size_t(state.focused)].button) return;
    FocusedKey key(state);
    if (command != IDM_RESTORE_NUMLOCK) {
        if (RunEditCommand(key, command)) UpdateUndoMenu(state);
        return;
    }
    const int target = NumLockSlot(state);
    if (!target || !state.keys[size_t(target)].button) return;
    FocusKey(state, target);
    PlaceEntry(key, num_lock_entry, NameStoreId::drag);
    RelabelKey(state, target);
    SetFocus(state.keys[size_t(target)].button);
    UpdateUndoMenu(state);
}

} // namespace kbdlay32
