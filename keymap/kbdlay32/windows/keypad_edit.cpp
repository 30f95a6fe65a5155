// The keypad window's edit operations, its File commands and its close.
#include "keypad_window.h"
#include "edit_file_dialog.h"
#include "mapper_ids.h"
#include "new_map_dialogs.h"
#include "session_map_loading.h"

#include <cstring>

namespace kbdlay32 {
namespace {

constexpr char keypad_filter[] = "Keypad Files(*.DQV)\0*.DQV\0All Files(*.*)\0*.*\0";

bool IsNameEntry(KEYMAPENTRY entry) {
    return KME_KIND(entry) == KMK_SCRIPT || KME_KIND(entry) == KMK_MACRO;
}

std::string Titled(const KeypadWindowState& state, const char* title) {
    return SessionCaption(state.slot->session_index, title);
}

void TakeIntoBuffer(KeypadWindowState& state, KEYMAPENTRY entry) {
    state.edit.buffer = entry;
    FillNameStore(mapper_state().keypad_cut_store, state.keypad->names, entry);
    ShowPadBuffer(state);
}

bool Materialize(KeypadWindowState& state, KEYMAPENTRY& entry, NameStoreId store) {
    if (!IsNameEntry(entry)) return true;
    const int index = AttachName(state.window, *state.keypad->names, entry, store);
    if (index < 0) return false;
    entry = KEYMAPENTRY((entry & ~0xFF) | (index & 0xFF));
    return true;
}

void SetCell(KeypadWindowState& state, int cell, KEYMAPENTRY entry) {
    state.keypad->pad_map[cell] = entry;
    RelabelCell(state, cell);
}

void Place(KeypadWindowState& state, int cell, KEYMAPENTRY entry, NameStoreId store) {
    if (!Materialize(state, entry, store)) {
        state.slot->dragged_entry = 0;
        return;
    }
    UndoRecord record;
    record.target = cell;
    record.has_target = true;
    record.old_entry = CellEntry(state, cell);
    record.old_buffer = state.edit.buffer;
    state.edit.push(record);
    SetCell(state, cell, entry);
    state.slot->dragged_entry = 0;
}

std::string ChooseKeypadFile(KeypadWindowState& state, bool save) {
    FileChoice choice;
    choice.title = Titled(state, save ? "Save Keypad File" : "Open Keypad File");
    choice.filter = keypad_filter;
    choice.default_extension = "dqv";
    choice.initial_directory = state.keypad->pad_file_directory;
    if (save)
        choice.initial_file =
            state.keypad->pad_file_name[0] ? state.keypad->pad_file_name : "*.dqv";
    return ChooseFile(state.window, save, choice);
}

bool WritePad(KeypadWindowState& state) {
    KEYPADRECORD& pad = *state.keypad;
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

bool Save(KeypadWindowState& state) {
    if (!state.edit.changed()) return true;
    if (!state.keypad->pad_file_name[0]) return SaveAs(state);
    return WritePad(state);
}

void AskToSave(KeypadWindowState& state) {
    const int answer =
        MessageBoxA(state.window, "Map buffer has not been saved, save before change?",
                    Titled(state, "Save Keypad File").c_str(), MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) SaveAs(state);
    state.edit.clear();
    UpdatePadUndoMenu(state);
}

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
    char path[KM_NAME_SIZE]{};
    std::memcpy(path, chosen.c_str(), std::min(chosen.size(), sizeof path - 1));
    const int old_n = state.keypad->buttons_per_row, old_m = state.keypad->rows;
    if (!LoadKeypadMap(state.window, state, path)) return;
    const bool same = old_n == state.keypad->buttons_per_row && old_m == state.keypad->rows;
    Rebuild(state, same ? CellCount(state) : -1);
}

void New(KeypadWindowState& state) {
    if (state.edit.changed()) AskToSave(state);
    if (RunNewKeypadDialog(state) != 1) return;
    state.keypad->pad_file_name[0] = 0;
    Rebuild(state, -1);
}

void Undo(KeypadWindowState& state) {
    UndoRecord record;
    if (!state.edit.pop(record)) return;
    if (record.has_target) SetCell(state, record.target, record.old_entry);
    if (record.buffer_changed) TakeIntoBuffer(state, record.old_buffer);
}

void CloseCompanions(WindowSlot& slot) {
    if (slot.keyboard_window) SendMessageA(slot.keyboard_window, KM_KEYBOARDCLOSE, 0, 0);
    if (slot.fnlist_window) SendMessageA(slot.fnlist_window, KM_FNLISTCLOSE, 0, 0);
    if (slot.charset_window) SendMessageA(slot.charset_window, KM_CHARSETCLOSE, 0, 0);
}

} // namespace

void KeypadEdit(KeypadWindowState& state, int command) {
    const int cell = state.focused;
    if (cell < 0 || cell >= CellCount(state)) {
        if (command == IDM_DROP) state.slot->dragged_entry = 0;
        if (command != IDM_UNDO) return;
    }
    const KEYMAPENTRY entry = CellEntry(state, cell);
    switch (command) {
    case IDM_CUT:
    case IDM_COPY: {
        UndoRecord record;
        record.target = cell;
        record.has_target = command == IDM_CUT;
        record.old_entry = entry;
        record.old_buffer = state.edit.buffer;
        record.buffer_changed = true;
        state.edit.push(record);
        TakeIntoBuffer(state, entry);
        if (command == IDM_CUT) SetCell(state, cell, KM_EMPTY_CELL);
        break;
    }
    case IDM_PASTE:
        if (state.edit.buffer == KM_UNASSIGNED_KEY) return;
        Place(state, cell, state.edit.buffer, NameStoreId::keypad_cut);
        break;
    case IDM_DROP:
        if (!state.slot->dragged_entry) return;
        Place(state, cell, state.slot->dragged_entry, NameStoreId::drag);
        break;
    case IDM_EXCHANGE: {
        KEYMAPENTRY incoming = state.edit.buffer;
        if (!Materialize(state, incoming, NameStoreId::keypad_cut)) return;
        state.edit.push(UndoRecord{cell, 0, true, entry, state.edit.buffer, true});
        SetCell(state, cell, incoming);
        TakeIntoBuffer(state, entry);
        break;
    }
    case IDM_UNDO:
        Undo(state);
        break;
    default:
        return;
    }
    UpdatePadUndoMenu(state);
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

void CloseKeypad(KeypadWindowState& state, bool by_user) {
    HWND window = state.window;
    SaveWindowRect(window, state.mode ? "QVPadMapConfig" : "QVPadMapActive");
    bool keep_names = true;
    if (state.mode == 1 && state.edit.changed()) {
        const KEYPADRECORD& pad = *state.keypad;
        const std::string text =
            pad.pad_file_name[0] ? std::string("File ") + pad.pad_file_name +
                                       " has been modified. Save it before exit?"
                                 : std::string("New file has not been saved. Save it before exit?");
        const int answer = MessageBoxA(window, text.c_str(), Titled(state, "Keypad File").c_str(),
                                       MB_YESNO | MB_ICONQUESTION);
        if (answer == IDYES) {
            state.edit.modified = true; // Save writes only a changed keypad
            keep_names = Save(state);
        } else
            keep_names = false;
    }
    if (keep_names && state.keypad->pad_file_name[0]) {
        KEYMAPRECORD& r = *state.record;
        std::memcpy(r.pad_file_name, state.keypad->pad_file_name, KM_NAME_SIZE);
        std::memcpy(r.pad_file_directory, state.keypad->pad_file_directory, KM_NAME_SIZE);
        std::memcpy(r.pad_file_path, state.keypad->pad_file_path, KM_NAME_SIZE);
    }
    WindowSlot& slot = *state.slot;
    if (by_user) {
        if (state.mode == 0)
            PostMessageA(slot.notify_window, KM_KEYPADCLOSE, 0, 0);
        else if (slot.opened_from != opened_from_keyboard) {
            CloseCompanions(slot);
            PostMessageA(slot.notify_window, KM_KEYPADCLOSE, 1, 0);
            slot.opened_from = 0;
        }
    }
    DestroyWindow(window);
}

} // namespace kbdlay32
