// The edit commands of the keyboard and keypad windows over the window's EditTarget.
#include "map_edit_commands.h"

#include "mapper_ids.h"

namespace kbdlay32 {
namespace {

// Entries of these two kinds carry the index of a name record in their low byte, so their value
// alone is not enough to copy them.
bool IsNameEntry(KEYMAPENTRY entry) {
    return KME_KIND(entry) == KMK_SCRIPT || KME_KIND(entry) == KMK_MACRO;
}

// The entry as it is stored on a key or cell: a script or macro gets its own new name record.
bool Materialize(EditTarget& target, KEYMAPENTRY& entry, NameStoreId store) {
    if (!IsNameEntry(entry)) return true;
    if (!target.names) return false;
    const int index = AttachName(target.owner, *target.names, entry, store);
    if (index < 0) return false;
    // Only the low byte is replaced: entry 0x1203 with index 5 becomes 0x1205. On any failure the
    // entry is left unchanged.
    entry = KEYMAPENTRY((entry & ~0xFF) | (index & 0xFF));
    return true;
}

// The buffer and its name store change together, because a later paste attaches the name from that
// store.
void TakeIntoBuffer(EditTarget& target, KEYMAPENTRY entry) {
    target.edit.buffer = entry;
    FillNameStore(NameStoreById(target.cut_store), target.names, entry);
    target.ShowBuffer();
}

// The undo record is pushed while the old buffer is still known. The buffer then takes the entry
// and its name before Cut empties the place. Copy records only the buffer change.
void CutOrCopy(EditTarget& target, const UndoRecord& place, KEYMAPENTRY entry, bool cut) {
    UndoRecord record = place;
    record.old_buffer = target.edit.buffer;
    record.buffer_changed = true;
    if (cut) {
        record.has_target = true;
        record.old_entry = entry;
    }
    target.edit.push(record);
    TakeIntoBuffer(target, entry);
    if (cut) target.Store(place, target.emptied);
}

// The buffer and the focused place trade entries.
bool Exchange(EditTarget& target, const UndoRecord& place, KEYMAPENTRY entry) {
    // A copy, so the undo record keeps the buffer as it was before the attach gave it a new index.
    // The attach reads the cut store and must come before TakeIntoBuffer refills it.
    KEYMAPENTRY incoming = target.edit.buffer;
    if (!target.FocusTakes(incoming)) return false;
    if (!Materialize(target, incoming, target.cut_store)) return false;
    UndoRecord record = place;
    record.has_target = true;
    record.old_entry = entry;
    record.old_buffer = target.edit.buffer;
    record.buffer_changed = true;
    target.edit.push(record);
    target.Store(place, incoming);
    TakeIntoBuffer(target, entry);
    return true;
}

// Puts back only the parts the step marks as changed, the place first and then the buffer with its
// name. An empty history does nothing.
void Undo(EditTarget& target) {
    UndoRecord record;
    if (!target.edit.pop(record)) return;
    if (record.has_target) target.Restore(record);
    if (record.buffer_changed) TakeIntoBuffer(target, record.old_buffer);
}

} // namespace

void PlaceEntry(EditTarget& target, KEYMAPENTRY entry, NameStoreId store) {
    if (!target.FocusTakes(entry)) return;
    if (!Materialize(target, entry, store)) {
        // Without this, the next mouse move over a button would try the same drop again.
        target.slot.dragged_entry = 0;
        return;
    }
    // The place is read only after the attach, whose boxes let other messages run.
    UndoRecord record = target.StepAtFocus();
    // The buffer is not marked as changed, since placing an entry leaves it alone; Undo then
    // restores only the place.
    record.has_target = true;
    record.old_entry = target.EntryAt(record);
    record.old_buffer = target.edit.buffer;
    target.edit.push(record);
    target.Store(record, entry);
    target.slot.dragged_entry = 0;
}

bool RunEditCommand(EditTarget& target, int command) {
    const UndoRecord place = target.StepAtFocus();
    const KEYMAPENTRY entry = target.EntryAt(place);
    const bool locked = target.FocusLocked();
    switch (command) {
    case IDM_CUT:
    case IDM_COPY:
        if (locked) return false;
        CutOrCopy(target, place, entry, command == IDM_CUT);
        return true;
    case IDM_PASTE:
        // An unassigned buffer counts as nothing to paste. Exchange has no such test, so it can
        // move a key's entry into the buffer and leave the key unassigned.
        if (locked || target.edit.buffer == KM_UNASSIGNED_KEY) return false;
        PlaceEntry(target, target.edit.buffer, target.cut_store);
        return true;
    case IDM_DROP:
        // A drop on a locked key ends the drag, so further mouse moves do not repeat it.
        if (locked || !target.slot.dragged_entry) {
            target.slot.dragged_entry = 0;
            return false;
        }
        // A dragged entry's name travels in the drag store, apart from the name that belongs to
        // the buffer.
        PlaceEntry(target, target.slot.dragged_entry, NameStoreId::drag);
        return true;
    case IDM_EXCHANGE:
        return !locked && Exchange(target, place, entry);
    case IDM_UNDO:
        Undo(target);
        return true;
    default:
        return false;
    }
}

} // namespace kbdlay32
