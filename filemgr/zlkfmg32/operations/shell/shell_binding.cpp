// The operations' host bound to the shell's program state and displays.
#include "shell_binding.h"

#include "copy_run.h"
#include "delete_run.h"
#include "progress.h"

#include "display.h"
#include "display_links.h"
#include "operations_api.h"
#include "program_state.h"

#include <cstring>

namespace zlkfmg32 {

namespace {

// Joins the operations to the shell in both directions. bind_to_shell fills the host's hooks with
// functions that work on the active or other display and loads the copy and delete options from
// the settings, while LendOperationsToDisplays gives the displays the drag, drop and dialog
// functions. Code that uses the host calls bind_to_shell first, and repeated calls renew only the
// main window and the resources.
HWND display_of(DisplaySide side) {
    return side == DisplaySide::Active ? ActiveDisplay(nullptr, nullptr, nullptr)
                                       : OtherDisplay(nullptr);
}

// Without a display on that side there is nothing to read, which counts as success. The old
// entries are freed and the state unlocked before the display is read again.
int refresh(DisplaySide side, RefreshMode mode) {
    HWND display = display_of(side);
    if (!display) return 0;
    if (LPDISPLAY_STATE state = LockDisplayState(display)) {
        FreeDisplayEntries(state);
        UnlockDisplayState(display);
    }
    // The pane read again after an operation is part of it: the program stays busy, taking no
    // click that the new listing would undo, until the pane shows what the operation left.
    SetBusyState(BUSY_OPERATION);
    const int result = RefreshDisplay(display, int(mode));
    SetBusyState(BUSY_IDLE);
    return result;
}

int change_directory(const char* path) {
    HWND list = nullptr;
    if (!ActiveDisplay(&list, nullptr, nullptr) || !list) return FSERR_NXIO;
    HGLOBAL block = moveable_text(path);
    if (!block) return FSERR_NOMEM;
    return ChangeDisplayDirectory(list, Program().hMain, block);
}

// Looks for an exact match, case included, and does nothing if the name is not there.
void select_entry(const char* name) {
    HWND list = nullptr;
    HWND display = ActiveDisplay(&list, nullptr, nullptr);
    if (!display || !list) return;
    LPDISPLAY_STATE state = LockDisplayState(display);
    if (!state) return;
    int found = -1;
    auto* array = static_cast<LPENTRY_ARRAY>(state->entries ? GlobalLock(state->entries) : nullptr);
    auto* index =
        static_cast<LPENTRY_INDEX>(state->entry_index ? GlobalLock(state->entry_index) : nullptr);
    if (array && index) {
        for (int i = 0; i < int(array->wCount) && found < 0; ++i) {
            // Goes through the index so that found is a position in the list's order: if index[0]
            // refers to the third stored entry, a match there selects row 0.
            const DIR_ENTRY* entry = EntryOfIndex(array, index[i]);
            const char* text = static_cast<const char*>(GlobalLock(entry->hName));
            if (text && std::strcmp(text, name) == 0) found = i;
            if (text) GlobalUnlock(entry->hName);
        }
    }
    if (index) GlobalUnlock(state->entry_index);
    if (array) GlobalUnlock(state->entries);
    UnlockDisplayState(display);
    // Runs after all locks are released, so the list can lock the same state while it handles the
    // selection.
    if (found >= 0) SelectAndRevealEntry(list, found);
}

} // namespace

// The size includes the closing null, so "abc" takes 4 bytes. Returns null if memory runs out;
// otherwise the block is the caller's to free or pass on.
HGLOBAL moveable_text(const std::string& text) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (block) {
        std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
    }
    return block;
}

void bind_to_shell() {
    static bool bound = false;
    FILEMGR_STATE& p = Program();
    OperationHost& host = operation_host();
    // Set on every call, before the check of bound, so that a handle changed since the last call
    // reaches the host.
    host.main_window = p.hMain;
    host.resources = p.hResources;
    if (bound) return;
    bound = true;
    // The shell may have connected the host itself at start-up; its hooks stand.
    if (host.refresh_display) return;
    host.set_busy_state = [](int state) { SetBusyState(state); };
    host.busy_state = [] { return GetBusyState(); };
    host.set_progress_window = [](HWND window) { Program().hOperationWindow = window; };
    // OpenModeless returns 0 on success and the window is then read from hRoutedModeless; any
    // other result becomes null.
    host.open_modeless = [](const char* template_name, DLGPROC procedure) -> HWND {
        return OpenModeless(template_name, procedure) == 0 ? Program().hRoutedModeless : nullptr;
    };
    host.route_dialog_keys = [](HWND window) { Program().hRoutedModeless = window; };
    host.refresh_display = refresh;
    host.change_display_directory = change_directory;
    host.select_entry = select_entry;

    const FILEMGR_SETTINGS& s = p.settings;
    CopyOptions& copy = copy_options();
    copy.recursive = s.nRecursiveCopy != 0;
    // A setting outside the range is not cast: 2 is taken as it is, while 3 or -1 becomes Rename.
    // The overwrite setting below does the same with 0 to 3 and Prompt.
    copy.auto_rename = s.nAutoRename >= 0 && s.nAutoRename <= 2 ? IllegalNames(s.nAutoRename)
                                                                : IllegalNames::Rename;
    copy.overwrite = s.nOverwrite >= 0 && s.nOverwrite <= 3 ? ExistingNames(s.nOverwrite)
                                                            : ExistingNames::Prompt;
    DeleteOptions& del = delete_options();
    del.recursive = s.nRecursiveDelete != 0;
    del.confirm_file = s.nConfirmFileDelete != 0;
    del.confirm_dir = s.nConfirmDirDelete != 0;
}

} // namespace zlkfmg32

// Stores only function pointers, so it needs no display to exist yet. The displays' calls through
// these links have an effect only after this has run.
void LendOperationsToDisplays(void) {
    DISPLAY_LINKS& links = DisplayLinks();
    links.change_directory_dialog = [](LPCSTR path) {
        ModalDialog(CD_DlgProc, "FTCD", Program().hMain, reinterpret_cast<LPARAM>(path));
    };
    links.track_drag = TrackDragFromList;
    links.drop_files = DropFilesOnList;
    links.drop_names = DropNamesOnList;
    links.register_drop_target = RegisterDropTarget;
    links.unregister_drop_target = UnregisterDropTarget;
    links.close_info_window = CloseInfoWindow;
}
