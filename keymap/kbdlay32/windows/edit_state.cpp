// The undo history of the map windows and the attaching of names carried in the name stores.
#include "edit_state.h"

#include "key_map_model.h"

namespace kbdlay32 {

// Keeps a bounded stack of undo steps and adds script or macro bytes from a name store to a map's
// name table. newest is the index of the top step, -1 when empty; push and pop move it, and clear
// resets it.
void EditState::push(const UndoRecord& record) {
    ++newest;
    if (newest >= undo_depth) {
        for (int i = 1; i < undo_depth; ++i) history[size_t(i - 1)] = history[size_t(i)];
        newest = undo_depth - 1;
        // Once the oldest step is gone, undoing the rest no longer restores the saved map, so
        // changed() must stay true even with an empty history.
        modified = true;
    }
    history[size_t(newest)] = record;
}

bool EditState::pop(UndoRecord& record) {
    if (newest < 0) return false;
    record = history[size_t(newest)];
    history[size_t(newest)] = UndoRecord{};
    --newest;
    return true;
}

void EditState::clear() {
    buffer = KM_UNASSIGNED_KEY;
    history.fill(UndoRecord{});
    newest = -1;
    modified = false;
}

int AttachName(HWND owner, KEYNAMETABLE& names, KEYMAPENTRY entry, NameStoreId store_id) {
    const NameStore& store = NameStoreById(store_id);
    const int kind = KME_KIND(entry) == KMK_SCRIPT ? KNK_SCRIPT : KNK_MACRO;
    const int index =
        AddName(names, std::span<const BYTE>(store.bytes.data(), size_t(store.length)), kind, 0);
    if (index >= 0) return index;
    // Only -1 advises saving first; the caller still gets the negative code.
    const char* text =
        index == -1 ? "Cannot attach the specified Script.\nSave the map file and try again.\n"
                    : "Cannot attach the specified Script.";
    MessageBoxA(owner, text, "Keyboard Error", MB_OK | MB_ICONEXCLAMATION);
    return index;
}

} // namespace kbdlay32
