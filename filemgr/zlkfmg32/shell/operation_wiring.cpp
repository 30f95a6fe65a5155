// The shell's side of the file operations and profiles libraries: what the libraries need of
// the shell (windows, resources, busy state, progress window, display refresh), and the
// button operations, menu commands and profile readings of the shell carried out through them.
#include "display.h"
#include "list_window.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/kernel.h"
#include "win/shellapi.h"

#include <cstring>
#include <string>

#ifdef ZLKFMG32_HAVE_OPERATIONS
#include "copy_run.h"
#include "delete_run.h"
#include "operation_host.h"
#include "progress.h"
#include "view_files.h"
#endif
#ifdef ZLKFMG32_HAVE_PROFILES
#include "profile_files.h"
#include "profile_formats.h"
#endif

namespace {

[[maybe_unused]] int refresh_side(bool active, int mode) {
    HWND display = active ? ActiveDisplay(nullptr, nullptr, nullptr) : OtherDisplay(nullptr);
    if (!display) return 0;
    if (LPDISPLAY_STATE s = LockDisplayState(display)) {
        FreeDisplayEntries(s);
        UnlockDisplayState(display);
    }
    return RefreshDisplay(display, mode);
}

[[maybe_unused]] void select_named_entry(const char* name) {
    HWND list = nullptr;
    HWND display = ActiveDisplay(&list, nullptr, nullptr);
    LPDISPLAY_STATE s = display ? LockDisplayState(display) : nullptr;
    if (!s) return;
    int found = -1;
    if (s->hEntryIndex && s->hEntries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(s->hEntryIndex));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(s->hEntries));
        for (int i = 0; i < array->wCount && found < 0; ++i) {
            DIR_ENTRY* e = EntryOfIndex(array, index[i]);
            if (lstrcmpA(static_cast<LPCSTR>(GlobalLock(e->hName)), name) == 0) found = i;
            GlobalUnlock(e->hName);
        }
        GlobalUnlock(s->hEntries);
        GlobalUnlock(s->hEntryIndex);
    }
    UnlockDisplayState(display);
    if (found >= 0) SelectAndRevealEntry(list, found);
}

} // namespace

#ifdef ZLKFMG32_HAVE_OPERATIONS

void ConnectOperations(void) {
    FILEMGR_STATE& p = Program();
    zlkfmg32::OperationHost& host = zlkfmg32::operation_host();
    host.main_window = p.hMain;
    host.resources = p.hResources;
    host.set_busy_state = [](int state) { SetBusyState(state); };
    host.set_progress_window = [](HWND window) {
        Program().hOperationWindow = window;
        Program().bCancel = false;
    };
    host.refresh_display = [](zlkfmg32::DisplaySide side, zlkfmg32::RefreshMode mode) {
        return refresh_side(side == zlkfmg32::DisplaySide::Active, static_cast<int>(mode));
    };
    host.change_display_directory = [](const char* directory) {
        HWND list = nullptr;
        if (!ActiveDisplay(&list, nullptr, nullptr) || !directory) return -1;
        HGLOBAL path = GlobalAlloc(GMEM_MOVEABLE, std::strlen(directory) + 1);
        if (!path) return static_cast<int>(FSERR_NOMEM);
        std::strcpy(static_cast<char*>(GlobalLock(path)), directory);
        GlobalUnlock(path);
        return ChangeDisplayDirectory(list, Program().hMain, path);
    };
    host.select_entry = [](const char* name) { select_named_entry(name); };
    zlkfmg32::read_copy_options();
    zlkfmg32::read_delete_options();
}

// The menu commands, the button operations, drops and drags, the information windows, the
// exit clean-up and the character sets are the operations library's own (operations/shell).

#endif

// The profile entries are the profiles library's own (profiles/shell).

