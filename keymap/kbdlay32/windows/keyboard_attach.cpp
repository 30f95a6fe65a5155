// Attach Script and Attach Macro: the chosen script path or the typed macro travels in the drag
// store and is dropped on the focused key.
#include "keyboard_window.h"
#include "edit_file_dialog.h"
#include "macro_dialog.h"
#include "mapper_ids.h"

#include <cstring>

namespace kbdlay32 {
namespace {

void DropNamed(KeyboardWindowState& state, KEYMAPENTRY entry, const BYTE* bytes, size_t length) {
    NameStore& store = mapper_state().drag_store;
    store = NameStore{};
    std::memcpy(store.bytes.data(), bytes, length);
    store.length = int(length);
    state.slot->dragged_entry = entry;
    KeyboardEdit(state, IDM_DROP);
}

} // namespace

void AttachScriptToKey(KeyboardWindowState& state) {
    FileChoice choice;
    choice.title = "Attach Script...";
    choice.filter = "Script Files(*.SQV)\0*.SQV\0All Files(*.*)\0*.*\0";
    choice.default_extension = "sqv";
    choice.initial_directory = state.record->script_directory;
    choice.initial_file = "*.sqv";
    const std::string path = ChooseFile(state.window, false, choice);
    if (path.empty()) return;
    // A name record holds 128 bytes with the terminating zero; a longer path would be cut.
    if (path.size() + 1 > size_t(KN_DATA_SIZE)) {
        MessageBoxA(state.window, "The script path is too long to attach.", "Keyboard Error",
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    DropNamed(state, KME_MAKE(KMK_SCRIPT, 0), reinterpret_cast<const BYTE*>(path.c_str()),
              path.size() + 1);
    const std::string directory = DirectoryOf(path);
    if (directory.size() < KM_NAME_SIZE)
        std::memcpy(state.record->script_directory, directory.c_str(), directory.size() + 1);
}

void AttachMacroToKey(KeyboardWindowState& state) {
    const KEYMAPENTRY entry = KeyEntry(state, state.focused);
    char short_label[160]{}, long_label[512]{};
    GetKeyLabel(*state.record, entry, short_label, 0, long_label, int(sizeof long_label));
    std::vector<BYTE> bytes;
    if (!AttachMacroDialog(state.window, *state.record, long_label, entry, long_label, bytes))
        return;
    if (bytes.size() > size_t(KN_DATA_SIZE)) bytes.resize(KN_DATA_SIZE);
    DropNamed(state, KME_MAKE(KMK_MACRO, 0), bytes.data(), bytes.size());
}

} // namespace kbdlay32
