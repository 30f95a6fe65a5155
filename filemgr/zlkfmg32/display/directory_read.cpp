// Reading a directory into a display: the bounded listing read, the display's refresh, its
// selected names and the change of a display's directory.
#include "display.h"
#include "list_order.h"
#include "list_window.h"
#include "path_bar.h"
#include "path_texts.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/kernel.h"
#include "win/user.h"

#include <cstring>

namespace {

constexpr int read_step = 50;

HGLOBAL text_block(LPCSTR text) {
    const size_t length = std::strlen(text);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (!h) return nullptr;
    std::memcpy(GlobalLock(h), text, length + 1);
    GlobalUnlock(h);
    return h;
}

void free_entry_handles(DIR_ENTRY* entries, int count) {
    for (int i = 0; i < count; ++i) {
        if (entries[i].hDetail) GlobalFree(entries[i].hDetail);
        if (entries[i].hName) GlobalFree(entries[i].hName);
        entries[i].hDetail = entries[i].hName = nullptr;
    }
}

void free_partial(HGLOBAL hArray, int count) {
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    free_entry_handles(array->aEntries, count);
    GlobalUnlock(hArray);
    GlobalFree(hArray);
}

// Reads the rest of a listing past the bound and drops it; the records dropped, or -12.
int drain_listing(HGLOBAL hOD) {
    HGLOBAL scratch = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DIR_ENTRY) * 10);
    if (!scratch) return FSERR_NOMEM;
    auto* records = static_cast<DIR_ENTRY*>(GlobalLock(scratch));
    int dropped = 0;
    for (;;) {
        const int got = WRead(hOD, records, 10);
        if (got < 1) break;
        free_entry_handles(records, got);
        dropped += got;
    }
    GlobalUnlock(scratch);
    GlobalFree(scratch);
    return dropped;
}

} // namespace

int EntryArrayCount(HGLOBAL hArray) {
    if (!hArray) return 0;
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    const int count = array ? array->wCount : 0;
    GlobalUnlock(hArray);
    return count;
}

int EntryArraySize(HGLOBAL hArray) {
    if (!hArray) return 0;
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    const int size = array ? array->wEntrySize : 0;
    GlobalUnlock(hArray);
    return size;
}

void FreeEntryArray(HGLOBAL hArray) {
    if (!hArray) return;
    free_partial(hArray, EntryArrayCount(hArray));
}

void FreeDisplayEntries(LPDISPLAY_STATE lpState) {
    FreeEntryArray(lpState->hEntries);
    lpState->hEntries = nullptr;
    if (lpState->hEntryIndex) GlobalFree(lpState->hEntryIndex);
    lpState->hEntryIndex = nullptr;
    lpState->wSelected = 0;
}

int ReadDirectory(HGLOBAL hFS, HGLOBAL hPath, HGLOBAL* lphArray, WORD wFilter, int bUsePattern) {
    *lphArray = nullptr;
    HGLOBAL hArray = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ENTRY_ARRAY_SIZE(read_step));
    if (!hArray) return FSERR_NOMEM;
    HGLOBAL hOD = nullptr;
    int result = (FileSystemKind(hFS) == FS_KIND_LOCAL && bUsePattern) ? GlobOpen(&hOD, hPath, hFS)
                                                                       : DirOpen(&hOD, hPath, hFS);
    if (result >= 0) result = WIOCtl(hOD, FS_IOCTL_FILTER, wFilter);
    if (result < 0) {
        if (hOD) WClose(hOD);
        GlobalFree(hArray);
        return result;
    }
    int count = 0;
    int capacity = read_step;
    bool bound_reached = false;
    for (;;) {
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
        const int got = WRead(hOD, array->aEntries + count, capacity - count);
        GlobalUnlock(hArray);
        if (got < 1) {
            result = got;
            break;
        }
        count += got;
        if (count < capacity) continue;
        if (capacity + read_step > ENTRY_ARRAY_BOUND) {
            bound_reached = true;
            break;
        }
        HGLOBAL grown = GlobalReAlloc(hArray, ENTRY_ARRAY_SIZE(capacity + read_step),
                                      GMEM_MOVEABLE | GMEM_ZEROINIT);
        if (!grown) {
            WClose(hOD);
            free_partial(hArray, count);
            return FSERR_NOMEM;
        }
        hArray = grown;
        capacity += read_step;
    }
    if (bound_reached) {
        const int dropped = drain_listing(hOD);
        if (dropped < 0) {
            WClose(hOD);
            free_partial(hArray, count);
            return FSERR_NOMEM;
        }
        if (dropped > 0) {
            char text[256];
            LoadProgramString(IDS_OUTOFRESOURCES, text, sizeof text);
            MessageBoxA(nullptr, text, FILEMGR_CAPTION, MB_OK | MB_ICONEXCLAMATION);
        }
        result = 0;
    }
    WClose(hOD);
    if (result < 0) {
        free_partial(hArray, count);
        return result;
    }
    auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(hArray));
    array->wCount = static_cast<WORD>(count);
    array->wEntrySize = sizeof(DIR_ENTRY);
    GlobalUnlock(hArray);
    HGLOBAL shrunk = GlobalReAlloc(hArray, ENTRY_ARRAY_SIZE(count), GMEM_MOVEABLE);
    if (!shrunk) {
        free_partial(hArray, count);
        return FSERR_NOMEM;
    }
    *lphArray = shrunk;
    return count;
}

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
    if (!hPath) hPath = lpState->path.hPath;
    HGLOBAL joined = nullptr;
    int use_pattern = 0;
    if (lpState->hPattern && hPath) {
        auto* path = static_cast<LPCSTR>(GlobalLock(hPath));
        auto* pattern = static_cast<LPCSTR>(GlobalLock(lpState->hPattern));
        joined = JoinPath(FileSystemOSType(hFS), path, pattern);
        GlobalUnlock(lpState->hPattern);
        GlobalUnlock(hPath);
        if (joined) use_pattern = 1;
    }
    HGLOBAL hArray = nullptr;
    const int result = ReadDirectory(hFS, joined ? joined : hPath, &hArray, 15, use_pattern);
    if (result >= 0) {
        HGLOBAL hIndex = nullptr;
        if (BuildEntryIndex(hArray, &hIndex) >= 0) {
            lpState->hEntries = hArray;
            lpState->hEntryIndex = hIndex;
            lpState->wSelected = lpState->wCaret = lpState->wAnchor = lpState->wRangeEnd = 0;
            lpState->lFirstColumn = lpState->lFirstChar = lpState->lFirstRow = 0;
            lpState->wFlags &= DSF_DETAILED | DSF_BYNAME;
            SortEntries(lpState);
            if (hIndex) {
                auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(hIndex));
                index[0].bFlags |= EIF_SELECTED;
                GlobalUnlock(hIndex);
                lpState->wSelected = 1;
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

int SelectedNameList(HGLOBAL* lphList, HWND hList) {
    *lphList = nullptr;
    HWND display = DisplayWindowOf(hList);
    LPDISPLAY_STATE state = display ? LockDisplayState(display) : nullptr;
    if (!state) return -1;
    int result = 0;
    if (state->hEntryIndex && state->hEntries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(state->hEntryIndex));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(state->hEntries));
        int added = 0;
        for (int i = 0; i < array->wCount && added < state->wSelected; ++i) {
            if (!(index[i].bFlags & EIF_SELECTED)) continue;
            DIR_ENTRY* e = EntryOfIndex(array, index[i]);
            auto* name = static_cast<LPCSTR>(GlobalLock(e->hName));
            result = AddNameToList(lphList, name ? name : "",
                                   EntryIsDirectory(*e) ? FSNAME_DIRECTORY : FSNAME_FILE);
            if (name) GlobalUnlock(e->hName);
            if (result < 0) break;
            ++added;
        }
        GlobalUnlock(state->hEntries);
        GlobalUnlock(state->hEntryIndex);
    }
    UnlockDisplayState(display);
    return result;
}

bool SelectionHasDirectory(HWND hWnd) {
    HWND display = hWnd ? DisplayWindowOf(hWnd) : ActiveDisplay(nullptr, nullptr, nullptr);
    LPDISPLAY_STATE state = display ? LockDisplayState(display) : nullptr;
    if (!state) return false;
    bool found = false;
    if (state->hEntryIndex && state->hEntries) {
        auto* index = static_cast<LPENTRY_INDEX>(GlobalLock(state->hEntryIndex));
        auto* array = static_cast<LPENTRY_ARRAY>(GlobalLock(state->hEntries));
        for (int i = 0; i < array->wCount && !found; ++i)
            found = (index[i].bFlags & EIF_SELECTED) &&
                    EntryIsDirectory(*EntryOfIndex(array, index[i]));
        GlobalUnlock(state->hEntries);
        GlobalUnlock(state->hEntryIndex);
    }
    UnlockDisplayState(display);
    return found;
}

int ChangeDirectoryByText(HGLOBAL hFS, LPCSTR lpDirectory) {
    if (!lpDirectory || !*lpDirectory) return 0;
    HGLOBAL copy = text_block(lpDirectory);
    if (!copy) return FSERR_NOMEM;
    const int result = ChDir(copy, hFS);
    GlobalFree(copy);
    return result < 0 ? result : lstrlenA(lpDirectory);
}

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
        ErrorBox(hOwner, IDS_CHDIRFAILED, result);
        GlobalFree(hPath);
    } else {
        HGLOBAL answer = nullptr;
        if (PWD(hFS, &answer) >= 0 && answer) {
            auto* text = static_cast<LPCSTR>(GlobalLock(answer));
            HGLOBAL copy = text_block(text ? text : "");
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
    int selected = 0;
    HWND active = ActiveDisplay(nullptr, nullptr, nullptr);
    if (LPDISPLAY_STATE state = active ? LockDisplayState(active) : nullptr) {
        selected = state->wSelected;
        UnlockDisplayState(active);
    }
    UpdateButtonStates(selected);
    SetCursor(previous);
    UpdateMainTitle();
    return result;
}
