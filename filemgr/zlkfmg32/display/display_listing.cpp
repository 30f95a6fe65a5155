// The display's order of work on its listing: read it, index and sort it, lay it out and paint
// the path bar, for a change of directory, a refresh, a font change and the View menu's views
// and orders. The pieces it calls know nothing of one another.
#include "directory_read.h"
#include "display.h"
#include "display_state_lock.h"
#include "entry_array.h"
#include "list_order.h"
#include "list_window.h"
#include "moveable_text.h"
#include "path_bar.h"
#include "path_texts.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/kernel.h"
#include "win/user.h"

// Carries a listing from the file system to the screen. RefreshEntries reads a directory, indexes
// and sorts it and stores it in the display's state; RefreshDisplay wraps that with locking,
// layout and repainting; ChangeDisplayDirectory first moves the file system and the path bar, then
// ends in RefreshDisplay. The view and order functions reuse the entries already held. State
// fields are copied out under the lock, which is released before layout calls and window messages.
// BusyReadDirectory leaves the display's state alone and hands the array to its caller.
int BusyReadDirectory(HGLOBAL hPath, HGLOBAL* lphArray, int bUsePattern) {
    HGLOBAL hFS = nullptr;
    ActiveDisplay(nullptr, nullptr, &hFS);
    if (!hFS) return -1;
    SetBusyState(BUSY_READING);
    HCURSOR previous = SetCursor(Program().hWaitCursor);
    const int result = ReadDirectory(hFS, hPath, lphArray, 15, bUsePattern);
    SetBusyState(BUSY_IDLE);
    SetCursor(previous);
    return result;
}

int RefreshEntries(HGLOBAL hFS, LPDISPLAY_STATE lpState, HGLOBAL hPath) {
    SetBusyState(BUSY_READING);
    HCURSOR previous = SetCursor(Program().hWaitCursor);
    // A null path means the display's own current path. It is borrowed from the state, so the
    // cleanup below frees the joined text and leaves hPath alone.
    if (!hPath) hPath = lpState->path.current_path;
    HGLOBAL joined = nullptr;
    int use_pattern = 0;
    if (lpState->pattern && hPath) {
        auto* path = static_cast<LPCSTR>(GlobalLock(hPath));
        auto* pattern = static_cast<LPCSTR>(GlobalLock(lpState->pattern));
        joined = JoinPath(FileSystemOSType(hFS), path, pattern);
        GlobalUnlock(lpState->pattern);
        GlobalUnlock(hPath);
        // If the join gives nothing, the read falls back to the plain path with no pattern and so
        // lists the whole directory.
        if (joined) use_pattern = 1;
    }
    HGLOBAL hArray = nullptr;
    const int result = ReadDirectory(hFS, joined ? joined : hPath, &hArray, 15, use_pattern);
    if (result >= 0) {
        HGLOBAL hIndex = nullptr;
        if (BuildEntryIndex(hArray, &hIndex) >= 0) {
            // The state takes over both blocks once the index is built; until then they belong to
            // this function, which is why the other branch frees the array.
            lpState->entries = hArray;
            lpState->entry_index = hIndex;
            lpState->selected = lpState->caret = lpState->anchor = lpState->range_end = 0;
            lpState->first_column = lpState->first_char = lpState->first_row = 0;
            // View and order survive a new listing, while add mode, the select-all mark and the
            // click modes are dropped: flags 0x000D become 0x000C.
            lpState->flags &= DSF_DETAILED | DSF_BYNAME;
            SortEntries(lpState);
            // An empty listing has no index block and so nothing to select. Selecting after the
            // sort matters, because record 0 is then the first entry shown rather than the first
            // one read.
            if (hIndex) {
                auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(hIndex));
                index[0].bFlags |= EIF_SELECTED;
                GlobalUnlock(hIndex);
                lpState->selected = 1;
                UpdateButtonStates(1);
            }
        } else {
            FreeEntryArray(hArray);
        }
    }
    if (joined) GlobalFree(joined);
    SetBusyState(BUSY_IDLE);
    SetCursor(previous);
    return result;
}

// Takes ownership of hPath: a refused change frees it here. On success the path bar is given the
// file system's own report of where it now is, or the requested path if that report can't be had.
int ChangeDisplayDirectory(HWND hChild, HWND hOwner, HGLOBAL hPath) {
    if (!hPath) {
        InfoBox(hOwner, MAKEINTRESOURCEA(IDS_INVALIDPATH));
        return -1;
    }
    HWND display = DisplayWindowOf(hChild);
    HGLOBAL hFS = DisplayFileSystem(display);
    SetBusyState(BUSY_OPERATION);
    HCURSOR previous = SetCursor(Program().hWaitCursor);
    int result = ChDir(hPath, hFS);
    if (result < 0) {
        RefusalBox(hOwner, IDS_CHDIRFAILED, result, hFS);
        GlobalFree(hPath);
        if (result == FSERR_NOTCONN || result == FSERR_TIMEDOUT) ConnectionLost(display);
    } else {
        HGLOBAL answer = nullptr;
        if (PWD(hFS, &answer) >= 0 && answer) {
            auto* text = static_cast<LPCSTR>(GlobalLock(answer));
            // The answer is copied into a fresh block before it is freed, and the copy then
            // replaces the caller's path. If the copy fails, hPath becomes null, which skips the
            // path bar and the refresh.
            HGLOBAL copy = block_of_text(text ? text : "");
            GlobalUnlock(answer);
            GlobalFree(answer);
            GlobalFree(hPath);
            hPath = copy;
            if (!copy) result = FSERR_NOMEM;
        }
        if (hPath) {
            ClearPathBar(DisplayPathWindow(display));
            result = SetPathBarPath(display, hPath);
            if (result < 0) {
                ErrorBox(hOwner, IDS_PATHDISPLAYFAILED, result);
            } else {
                if (LPDISPLAY_STATE state = LockDisplayState(display)) {
                    // The old entries belong to the directory just left, so they go before the new
                    // read; a failed read then can't leave them under the new path.
                    FreeDisplayEntries(state);
                    UnlockDisplayState(display);
                }
                SetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR),
                                  reinterpret_cast<LONG_PTR>(DisplayListWindow(display)));
                result = RefreshDisplay(display, 0);
                if (result < 0) {
                    ErrorBox(hOwner, IDS_UPDATELISTFAILED, result);
                    SetupListScrollRanges(DisplayListWindow(display));
                }
            }
        }
    }
    SetBusyState(BUSY_IDLE);
    UpdateButtonsForActiveDisplay();
    SetCursor(previous);
    UpdateMainTitle();
    return result;
}

int RefreshDisplay(HWND hDisplay, int nMode) {
    HWND display = DisplayWindowOf(hDisplay);
    HGLOBAL hFS = DisplayFileSystem(display);
    LPDISPLAY_STATE state = LockDisplayState(display);
    if (!state) return -1;
    HCURSOR previous = SetCursor(Program().hWaitCursor);
    const int result = RefreshEntries(hFS, state, nullptr);
    // Both values are taken while the state is locked, since the pointer must not be used after
    // the unlock.
    const int selected = state->selected;
    const bool detailed = (state->flags & DSF_DETAILED) != 0;
    if (result < 0) FreeDisplayEntries(state);
    UnlockDisplayState(display);
    UpdateButtonStates(result < 0 ? 0 : selected);
    HWND list = DisplayListWindow(display);
    if (result >= 0 && IsWindowVisible(list)) {
        // The detailed row width depends on the longest line of the new entries, so that view is
        // measured again; the brief view keeps its column width and needs just new scroll ranges.
        // A hidden list skips both.
        if (detailed)
            SetDetailedView(display, false);
        else
            SetupListScrollRanges(list);
    }
    if (nMode != REFRESH_REPAINT_NONE) InvalidateRect(list, nullptr, TRUE);
    SetCursor(previous);
    return result;
}

void LayoutDisplay(HWND hDisplay, int bRepaint) {
    LIST_FONTS& f = Program().fonts;
    if (f.nLayoutsPending == 0) return;
    // Each call uses up one pending layout, even if the display turns out to have no state. With 2
    // pending, two calls do the work and a third returns at once.
    --f.nLayoutsPending;
    PlaceDisplayTitle(hDisplay);
    RemeasurePathBar(hDisplay);
    LPDISPLAY_STATE state = LockDisplayState(hDisplay);
    if (!state) return;
    const bool detailed = (state->flags & DSF_DETAILED) != 0;
    const int name_width = state->name_width;
    UnlockDisplayState(hDisplay);
    if (detailed)
        SetDetailedView(hDisplay, false);
    else
        ApplyBriefLayout(hDisplay, name_width, true);
    ResizeList(DisplayListWindow(hDisplay));
    if (bRepaint) {
        InvalidateRect(hDisplay, nullptr, TRUE);
        RECT client;
        GetClientRect(hDisplay, &client);
        // The window's size hasn't changed, so Windows sends no WM_SIZE by itself; this one passes
        // the current client size to make the window place its children again.
        SendMessageA(hDisplay, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    }
}

void SetBriefView(HWND hDisplay) {
    int width;
    {
        DisplayStateLock s(hDisplay);
        if (!s) return;
        s->flags &= static_cast<WORD>(~DSF_DETAILED);
        width = s->name_width;
    }
    ApplyBriefLayout(hDisplay, width, true);
    HWND list = DisplayListWindow(hDisplay);
    ResizeList(list);
    InvalidateRect(list, nullptr, TRUE);
}

void SetDetailedView(HWND hDisplay, bool bRepaint) {
    int width;
    {
        DisplayStateLock s(hDisplay);
        if (!s) return;
        s->flags |= DSF_DETAILED;
        // Measured on every call, so calling this for a display that is already detailed brings
        // the width up to date after a new listing or font.
        s->detail_width = static_cast<WORD>(LongestDetailLine(s->entries));
        width = s->detail_width;
    }
    ApplyDetailedLayout(hDisplay, width, true);
    HWND list = DisplayListWindow(hDisplay);
    ResizeList(list);
    if (bRepaint) InvalidateRect(list, nullptr, TRUE);
}

void SetSortOrder(HWND hDisplay, bool bByName) {
    HWND list = DisplayListWindow(hDisplay);
    {
        DisplayStateLock s(hDisplay);
        if (!s) return;
        if (bByName)
            s->flags |= DSF_BYNAME;
        else
            s->flags &= static_cast<WORD>(~DSF_BYNAME);
        SortEntries(s.get());
    }
    // Sorting moves the records under the caret and the scroll position, so the list is sent a
    // Home key to start again from the top. The lock has already been released by then.
    SendMessageA(list, WM_KEYDOWN, VK_HOME, 0);
    InvalidateRect(list, nullptr, TRUE);
}
