// The selected names of a display, as the commands and the buttons ask for them.
#include "display.h"

#include "win/kernel.h"

// Answers questions about the selection by walking the index in display order and following each
// selected record to its entry. SelectedNameList builds a list of names tagged as file or
// directory, and SelectionHasDirectory stops at the first selected directory. Both lock state,
// index and entries together and release them in reverse order. A display with no listing gives a
// null list with result 0, while a missing state gives -1.
int SelectedNameList(HGLOBAL* lphList, HWND hList) {
    *lphList = nullptr;
    HWND display = DisplayWindowOf(hList);
    LPDISPLAY_STATE state = display ? LockDisplayState(display) : nullptr;
    if (!state) return -1;
    int result = 0;
    if (state->entry_index && state->entries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(state->entry_index));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(state->entries));
        int added = 0;
        // The selected count ends the walk early: with 2 selected at positions 3 and 7 of 500, it
        // stops after position 7.
        for (int i = 0; i < array->wCount && added < state->selected; ++i) {
            if (!(index[i].bFlags & EIF_SELECTED)) continue;
            DIR_ENTRY* e = EntryOfIndex(array, index[i]);
            auto* name = static_cast<LPCSTR>(GlobalLock(e->hName));
            result = AddNameToList(lphList, name ? name : "",
                                   EntryIsDirectory(*e) ? FSNAME_DIRECTORY : FSNAME_FILE);
            if (name) GlobalUnlock(e->hName);
            // A failed add ends the walk and its code is returned; names gathered before it are
            // not freed here.
            if (result < 0) break;
            ++added;
        }
        GlobalUnlock(state->entries);
        GlobalUnlock(state->entry_index);
    }
    UnlockDisplayState(display);
    return result;
}

bool SelectionHasDirectory(HWND hWnd) {
    // A null window asks about the active display.
    HWND display = hWnd ? DisplayWindowOf(hWnd) : ActiveDisplay(nullptr, nullptr, nullptr);
    LPDISPLAY_STATE state = display ? LockDisplayState(display) : nullptr;
    if (!state) return false;
    bool found = false;
    if (state->entry_index && state->entries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(state->entry_index));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(state->entries));
        for (int i = 0; i < array->wCount && !found; ++i)
            found = (index[i].bFlags & EIF_SELECTED) &&
                    EntryIsDirectory(*EntryOfIndex(array, index[i]));
        GlobalUnlock(state->entries);
        GlobalUnlock(state->entry_index);
    }
    UnlockDisplayState(display);
    return found;
}
