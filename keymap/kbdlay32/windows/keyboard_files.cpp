// The keyboard window's File commands: Open, International, Save, Save As, the questions before
// a change and at close, the rebuild after another map, and the choice of a national set.
#include "keyboard_window.h"
#include "edit_file_dialog.h"
#include "mapper_ids.h"
#include "new_map_dialogs.h"

#include <cstring>

namespace kbdlay32 {
namespace {

// Carries out the File commands on the map held in the window's record and brings the window back
// in line with it. Saving sets the record's file fields first and then writes the record. Open and
// International offer to save changes, let the record be replaced, and pass the old and new size
// and national set to RebuildKeyboard, which renews only what differs. The edit state, holding
// buffer and undo, belongs to one map and is cleared when that map is written or replaced.
std::string ChooseKeyboardFile(KeyboardWindowState& state, bool save) {
    return ChooseMapFile(state.window, state.slot->session_index, MapFileKind::keyboard, save,
                         state.record->key_file_directory, state.record->key_file_name);
}

bool Ask(KeyboardWindowState& state, QuestionCaption caption, const std::string& question) {
    return AskAboutMapFile(state.window, state.slot->session_index, MapFileKind::keyboard, caption,
                           question);
}

// Writes the map; the edit state is cleared only when the file was written.
bool WriteMap(KeyboardWindowState& state) {
    // The cursor is put back before the result is looked at, so a failed write does not leave the
    // wait cursor standing.
    HCURSOR previous = SetCursor(mapper_state().wait_cursor);
    const int written = WriteKeyMapFile(state.window, state.record, state.slot->session_index);
    SetCursor(previous);
    if (!written) return false;
    state.edit.clear();
    ShowBuffer(state);
    UpdateUndoMenu(state);
    return true;
}

// False when no file was chosen, its path does not fit the record's fields, or the write failed.
bool SaveAs(KeyboardWindowState& state) {
    const std::string path = ChooseKeyboardFile(state, true);
    if (path.empty()) return false;
    KEYMAPRECORD& r = *state.record;
    // WriteKeyMapFile is given no path, only the record, so the file fields must be set before the
    // write.
    if (!SetFileFields(path, r.key_file_name, r.key_file_directory, r.key_file_path)) return false;
    RenewKeyboardCaption(state);
    return WriteMap(state);
}

void Save(KeyboardWindowState& state) {
    // In mode 1 an unchanged map is not written again; in other modes the command always goes on.
    if (state.mode == 1 && !state.edit.changed()) return;
    const KEYMAPRECORD& r = *state.record;
    // Declining to replace a default file leads to Save As instead of ending the command.
    if (IsDefaultKeyFileName(r.layout, r.keyboard_size, r.key_file_name)) {
        if (!Ask(state, QuestionCaption::file,
                 std::string(r.key_file_name) + " is a default keyboard file. Replace it?")) {
            SaveAs(state);
            return;
        }
    }
    KEYMAPRECORD& map = *state.record;
    // May change the name, directory and path in the record, hence the new caption before writing;
    // false means nothing is written.
    if (!MoveToSaveDirectory(map.key_file_name, map.key_file_directory, map.key_file_path)) return;
    RenewKeyboardCaption(state);
    WriteMap(state);
}

// Before another map replaces this one.
void AskToSaveMap(KeyboardWindowState& state) {
    if (AskToSaveBeforeChange(state.window, state.slot->session_index, MapFileKind::keyboard)) {
        // An empty path means that the file dialog was cancelled, and no file is written.
        const std::string path = ChooseKeyboardFile(state, true);
        KEYMAPRECORD& r = *state.record;
        if (!path.empty() &&
            SetFileFields(path, r.key_file_name, r.key_file_directory, r.key_file_path))
            WriteKeyMapFile(state.window, state.record, state.slot->session_index);
    }
    state.edit.clear();
    ShowBuffer(state);
    UpdateUndoMenu(state);
}

void Open(KeyboardWindowState& state) {
    if (state.edit.changed()) AskToSaveMap(state);
    const std::string chosen = ChooseKeyboardFile(state, false);
    if (chosen.empty()) return;
    // SetupGUIKeyboardMap wants a writable character buffer, so the chosen path is copied into one
    // of the record's field size.
    std::array<char, KM_NAME_SIZE> path = PathField(chosen);
    KEYMAPRECORD& r = *state.record;
    // Taken by value before the load, because r refers to the very record that the load
    // overwrites; RebuildKeyboard compares them with the new values.
    const int old_size = r.keyboard_size, old_set = r.national_set;
    // A map that cannot be read leaves the one the window holds, and with it the file it came
    // from: Save and the terminal must not take the unreadable file's name for this map.
    char old_name[KM_NAME_SIZE], old_directory[KM_NAME_SIZE], old_path[KM_NAME_SIZE];
    std::memcpy(old_name, r.key_file_name, sizeof old_name);
    std::memcpy(old_directory, r.key_file_directory, sizeof old_directory);
    std::memcpy(old_path, r.key_file_path, sizeof old_path);
    if (!SetupGUIKeyboardMap(state.window, state.record, path.data())) {
        std::memcpy(r.key_file_name, old_name, sizeof old_name);
        std::memcpy(r.key_file_directory, old_directory, sizeof old_directory);
        std::memcpy(r.key_file_path, old_path, sizeof old_path);
        return;
    }
    RebuildKeyboard(state, old_size, r.keyboard_size, old_set, r.national_set);
}

void International(KeyboardWindowState& state) {
    if (state.edit.changed()) AskToSaveMap(state);
    const int old_size = state.record->keyboard_size, old_set = state.record->national_set;
    if (RunNewKeyboardDialog(state) != 1) return;
    // Must come before the rebuild: the shift state selects the map entries, and with Alt Gr left
    // on the new labels would come from a state this keyboard cannot show.
    if (state.record->keyboard_size == 84) state.shift.alt_gr = false;
    RebuildKeyboard(state, old_size, state.record->keyboard_size, old_set,
                    state.record->national_set);
    // The Alt Gr box is enabled or disabled by keyboard size, which the dialog may have changed.
    RenewShiftBoxes(state);
}

// Replaces the character set window only if one is open. SendMessage returns after the close
// message has been handled, so the old window has had its turn before the new one is made from the
// record.
void RecreateCharsetWindow(KeyboardWindowState& state) {
    WindowSlot& slot = *state.slot;
    if (!slot.charset_window) return;
    SendMessageA(slot.charset_window, KM_CHARSETCLOSE, 0, 0);
    if (!WsCSCreate(state.record, slot.session_index, slot.notify_window, slot.action_window, 1))
        ShowConfigWindowFailed(state.window);
}

} // namespace

void KeyboardFileCommand(KeyboardWindowState& state, int command) {
    switch (command) {
    case IDM_OPEN:
        Open(state);
        break;
    case IDM_INTERNATIONAL:
        International(state);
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

void AskToSaveOnClose(KeyboardWindowState& state) {
    const std::string text = std::string("File ") + state.record->key_file_name +
                             " has been modified. Save it before exit?";
    if (Ask(state, QuestionCaption::file, text)) {
        // As Save: a shipped map is written into the user's configuration directory.
        KEYMAPRECORD& map = *state.record;
        if (MoveToSaveDirectory(map.key_file_name, map.key_file_directory, map.key_file_path))
            WriteKeyMapFile(state.window, state.record, state.slot->session_index);
    } else {
        // The terminal goes on with the map as it was saved.
        char path[KM_NAME_SIZE]{};
        // One byte less than the buffer is copied, so the zero it was initialised with always ends
        // the path. The copy also keeps the argument apart from the record being reloaded.
        std::memcpy(path, state.record->key_file_path, sizeof path - 1);
        SetupGUIKeyboardMap(state.window, state.record, path);
    }
    state.edit.clear();
}

// The record must already hold the new map; the old values only tell what has changed. With an
// equal size the buttons stay and just get new labels.
void RebuildKeyboard(KeyboardWindowState& state, int old_size, int new_size, int old_set,
                     int new_set) {
    state.edit.clear();
    if (old_size != new_size) {
        // Kept as a copy, since CreateKeyButtons overwrites full_size with the new extent.
        const KeyboardExtent old_extent = state.full_size;
        // Destroying the client also destroys the key buttons in it, so the handles in keys are
        // cleared next, before anything can use them.
        if (state.client) DestroyWindow(state.client);
        state.client = nullptr;
        state.keys = {};
        state.focused = 1;
        CreateKeyButtons(state);
        // The window grows but never shrinks here: going from 101 keys (587 by 119) to 122 (623 by
        // 138) enlarges it, going back leaves its size alone.
        if (state.full_size.width > old_extent.width ||
            state.full_size.height > old_extent.height) {
            RECT rect{};
            GetWindowRect(state.window, &rect);
            const SIZE full = KeyboardFullFrameSize(state);
            const RECT grown =
                KeptOnScreen(RECT{rect.left, rect.top, rect.left + full.cx, rect.top + full.cy});
            SetWindowPos(state.window, nullptr, grown.left, grown.top, grown.right - grown.left,
                         grown.bottom - grown.top, SWP_NOZORDER);
        }
        FocusKey(state, state.focused);
    } else {
        RelabelKeyboard(state);
    }
    ShowBuffer(state);
    UpdateUndoMenu(state);
    RenewKeyboardCaption(state);
    if (old_set != new_set) {
        RecreateCharsetWindow(state);
        if (state.record->family == KM_FAMILY_VT) ShowNationalSet(state);
    }
}

void NationalSetChosen(KeyboardWindowState& state) {
    const int item = int(SendMessageA(state.national_list, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is selected.
    if (item < 0) return;
    state.record->national_set = WORD(NationalSetOfListItem(item, state.record->layout));
    // After the new set is stored, because the tables are loaded from the record.
    LoadHostToPcTables(*state.record);
    // No key entry was changed, so no edit step marks the map; the flag does it.
    state.edit.modified = true;
    RecreateCharsetWindow(state);
}

} // namespace kbdlay32
