// The keypad window's edit operations (the focused cell as the shared edit commands see it), its
// File commands and its close.
#include "keypad_window.h"
#include "edit_file_dialog.h"
#include "map_edit_commands.h"
#include "map_window_frame.h"
#include "mapper_ids.h"
#include "new_map_dialogs.h"
#include "session_map_loading.h"

#include <cstring>

namespace kbdlay32 {
namespace {

// The focused cell: any entry goes on any cell, and a cut cell is left empty.
class FocusedCell final : public EditTarget {
  public:
    explicit FocusedCell(KeypadWindowState& state)
        : EditTarget(state.window, state.edit, *state.slot,
                     state.keypad ? state.keypad->names : nullptr, NameStoreId::keypad_cut,
                     KM_EMPTY_CELL),
          state_(state) {}

    // A step names its cell by number. EntryAt and Store go by that number and not by the focus,
    // which lets Undo change a cell that is no longer focused.
    UndoRecord StepAtFocus() const override {
        UndoRecord place;
        place.target = state_.focused;
        return place;
    }
    KEYMAPENTRY EntryAt(const UndoRecord& place) const override {
        return CellEntry(state_, place.target);
    }
    // There is no range check here: the keypad must be loaded and the target must be a cell of its
    // map. KeypadEdit checks the focused cell before a command may use it.
    void Store(const UndoRecord& place, KEYMAPENTRY entry) override {
        state_.keypad->pad_map[place.target] = entry;
        RelabelCell(state_, place.target);
    }
    void Restore(const UndoRecord& step) override { Store(step, step.old_entry); }
    void ShowBuffer() override { ShowPadBuffer(state_); }

  private:
    KeypadWindowState& state_;
};

// An untitled keypad offers the pattern of keypad files in the save dialog's file field.
std::string ChooseKeypadFile(KeypadWindowState& state, bool save) {
    const KEYPADRECORD& pad = *state.keypad;
    return ChooseMapFile(state.window, state.slot->session_index, MapFileKind::keypad, save,
                         pad.pad_file_directory,
                         pad.pad_file_name[0] ? pad.pad_file_name : "*.dqv");
}

// The undo history is cleared only after the file has been written. Either early return leaves it
// as it was, so the keypad still counts as changed.
bool WritePad(KeypadWindowState& state) {
    KEYPADRECORD& pad = *state.keypad;
    if (!MoveToSaveDirectory(pad.pad_file_name, pad.pad_file_directory, pad.pad_file_path))
        return false;
    if (!WriteKeypadFile(state.window, state.slot->session_index, *state.record, pad,
                         pad.pad_file_path))
        return false;
    RenewKeypadCaption(state);
    state.edit.clear();
    ShowPadBuffer(state);
    UpdatePadUndoMenu(state);
    return true;
}

// Save As: false when the dialog was cancelled or the file could not be written.
bool SaveAs(KeypadWindowState& state) {
    const std::string path = ChooseKeypadFile(state, true);
    if (path.empty()) return false;
    KEYPADRECORD& pad = *state.keypad;
    if (!SetFileFields(path, pad.pad_file_name, pad.pad_file_directory, pad.pad_file_path))
        return false;
    return WritePad(state);
}

// An unchanged keypad counts as saved without touching the disk, and an untitled one goes through
// Save As to get a name.
bool Save(KeypadWindowState& state) {
    if (!state.edit.changed()) return true;
    if (!state.keypad->pad_file_name[0]) return SaveAs(state);
    return WritePad(state);
}

void AskToSave(KeypadWindowState& state) {
    if (AskToSaveBeforeChange(state.window, state.slot->session_index, MapFileKind::keypad))
        SaveAs(state);
    state.edit.clear();
    UpdatePadUndoMenu(state);
}

// Makes the window follow a newly loaded map. Buttons are made anew when the number of cells
// differs or no client exists, otherwise they only get new labels. Passing -1 as old_cells forces
// new buttons, since CellCount is never negative.
void Rebuild(KeypadWindowState& state, int old_cells) {
    state.edit.clear();
    if (old_cells != CellCount(state) || !state.client)
        CreateCells(state);
    else
        RelabelCells(state);
    ShowPadBuffer(state);
    UpdatePadUndoMenu(state);
    RenewKeypadCaption(state);
    FocusCell(state, state.focused < CellCount(state) ? state.focused : 0);
}

void Open(KeypadWindowState& state) {
    if (state.edit.changed()) AskToSave(state);
    const std::string chosen = ChooseKeypadFile(state, false);
    if (chosen.empty()) return;
    std::array<char, KM_NAME_SIZE> path = PathField(chosen);
    // The old grid is noted first because loading overwrites it in the same record.
    const int old_n = state.keypad->buttons_per_row, old_m = state.keypad->rows;
    if (!LoadKeypadMap(state.window, state, path.data())) return;
    const bool same = old_n == state.keypad->buttons_per_row && old_m == state.keypad->rows;
    // Comparing the number of cells would not do: 3 by 4 and 4 by 3 both give 12, yet the buttons
    // lie elsewhere. A changed shape therefore passes -1.
    Rebuild(state, same ? CellCount(state) : -1);
}

void New(KeypadWindowState& state) {
    if (state.edit.changed()) AskToSave(state);
    if (RunNewKeypadDialog(state) != 1) return;
    // An empty file name marks the keypad as untitled, so the next Save asks for a file.
    state.keypad->pad_file_name[0] = 0;
    Rebuild(state, -1);
}

} // namespace

void KeypadEdit(KeypadWindowState& state, int command) {
    // Undo needs no focused cell: it goes back to the cell its step names.
    const int cell = state.focused;
    if (cell < 0 || cell >= CellCount(state)) {
        // A drop that finds no valid cell still has to end the drag, so the dragged entry is
        // cleared before leaving.
        if (command == IDM_DROP) state.slot->dragged_entry = 0;
        if (command != IDM_UNDO) return;
    }
    FocusedCell focused(state);
    if (RunEditCommand(focused, command)) UpdatePadUndoMenu(state);
}

void KeypadFileCommand(KeypadWindowState& state, int command) {
    switch (command) {
    case IDM_NEW:
        New(state);
        break;
    case IDM_OPEN:
        Open(state);
        break;
    case IDM_SAVE:
        Save(state);
        break;
    case IDM_SAVE_AS:
        SaveAs(state);
        break;
    default:
        break;
    }
}

// Asks about unsaved changes in mode 1, hands the file names on to the keymap record and destroys
// the window. A cancelled or failed save does not stop the closing.
void CloseKeypad(KeypadWindowState& state, bool by_user) {
    HWND window = state.window;
    SaveWindowRect(window, state.mode ? "QVPadMapConfig" : "QVPadMapActive");
    // Stays true when there was nothing to save. Declining the question or failing to save makes
    // it false, and the record then keeps the names it had.
    bool keep_names = true;
    if (state.mode == 1 && state.edit.changed()) {
        const KEYPADRECORD& pad = *state.keypad;
        const std::string text =
            pad.pad_file_name[0] ? std::string("File ") + pad.pad_file_name +
                                       " has been modified. Save it before exit?"
                                 : std::string("New file has not been saved. Save it before exit?");
        if (AskAboutMapFile(window, state.slot->session_index, MapFileKind::keypad,
                            QuestionCaption::file, text)) {
            state.edit.modified = true; // Save writes only a changed keypad
            keep_names = Save(state);
        } else
            keep_names = false;
    }
    // WsKeyPadCreate reads these names from the keymap record, so copying them lets the next
    // keypad window open the same file. It must happen before DestroyWindow, which frees the
    // keypad's own record.
    if (keep_names && state.keypad->pad_file_name[0]) {
        KEYMAPRECORD& r = *state.record;
        std::memcpy(r.pad_file_name, state.keypad->pad_file_name, KM_NAME_SIZE);
        std::memcpy(r.pad_file_directory, state.keypad->pad_file_directory, KM_NAME_SIZE);
        std::memcpy(r.pad_file_path, state.keypad->pad_file_path, KM_NAME_SIZE);
    }
    if (by_user) NoticeUserClose(*state.slot, MapWindowKind::keypad, state.mode);
    DestroyWindow(window);
}

} // namespace kbdlay32
