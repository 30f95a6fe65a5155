// The edit commands the keyboard and keypad windows share: Cut, Copy, Paste, Exchange, the drop of
// a dragged binding and Undo, on the focused key or cell. Each window says through an EditTarget
// what its focused place holds and how a change to it is shown; the commands, the buffer and the
// undo records are then the same for both.
#pragma once

#include "edit_state.h"

namespace kbdlay32 {

class EditTarget {
  public:
    EditTarget(HWND owner, EditState& edit, WindowSlot& slot, KEYNAMETABLE* names,
               NameStoreId cut_store, KEYMAPENTRY emptied)
        : owner(owner), edit(edit), slot(slot), names(names), cut_store(cut_store),
          emptied(emptied) {}
    EditTarget(const EditTarget&) = delete;
    EditTarget& operator=(const EditTarget&) = delete;

    HWND owner;            // the boxes of a name that cannot be attached
    EditState& edit;       // the buffer and the undo history
    WindowSlot& slot;      // the dragged entry
    KEYNAMETABLE* names;   // the name records of script and macro entries
    NameStoreId cut_store; // where the buffer's name travels
    KEYMAPENTRY emptied;   // what Cut leaves behind

    // An undo step naming the focused place (target and, for a key, its map index).
    virtual UndoRecord StepAtFocus() const = 0;
    virtual KEYMAPENTRY EntryAt(const UndoRecord& place) const = 0;
    // Binds an entry to the place a step names and shows it.
    virtual void Store(const UndoRecord& place, KEYMAPENTRY entry) = 0;
    // Puts back what an undo step replaced.
    virtual void Restore(const UndoRecord& step) = 0;
    virtual void ShowBuffer() = 0;
    // A protected key takes no edit; a keypad cell is never protected.
    virtual bool FocusLocked() const { return false; }
    // Whether the focused place takes an entry at all (the keyboard's Num Lock rule).
    virtual bool FocusTakes(KEYMAPENTRY) const { return true; }

  protected:
    ~EditTarget() = default;
};

// Runs Cut, Copy, Paste, Exchange, drop (IDM_DROP) or Undo on the focused place. True when the
// Undo menu item is to be renewed, after any command that got past its own first checks; false
// when the command was refused there or is no edit command.
bool RunEditCommand(EditTarget& target, int command);

// Paste's and drop's step: the entry (a script or macro given its own name record from the store)
// replaces the focused place's, recorded for Undo. The dragged entry is cleared unless the place
// refuses the entry outright.
void PlaceEntry(EditTarget& target, KEYMAPENTRY entry, NameStoreId store);

} // namespace kbdlay32
