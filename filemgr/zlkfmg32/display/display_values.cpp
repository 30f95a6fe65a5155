// A display window's values and its file system's record.
#include "display_values.h"

#include "moveable_text.h"
#include "program_state.h"

#include "win/kernel.h"
#include "win/user.h"

namespace {

// Finds a display from any window near it and reads what that display keeps in its window values.
// DisplayWindowOf is the base: the other window lookups pass through it, so callers may hand in a
// child or a frame. The file-system functions lock the record, take or set one field and unlock
// it, falling back to a neutral answer when there is no record. A successful LockDisplayState must
// be paired with UnlockDisplayState.
LONG_PTR display_value(HWND display, int value) {
    return GetWindowLongPtrA(display, value * static_cast<int>(sizeof(LONG_PTR)));
}

} // namespace

LPDISPLAY_STATE LockDisplayState(HWND hDisplay) {
    HWND display = DisplayWindowOf(hDisplay);
    if (!display) return nullptr;
    HGLOBAL h = reinterpret_cast<HGLOBAL>(display_value(display, DWV_STATE));
    return h ? static_cast<LPDISPLAY_STATE>(GlobalLock(h)) : nullptr;
}

void UnlockDisplayState(HWND hDisplay) {
    HWND display = DisplayWindowOf(hDisplay);
    if (!display) return;
    if (HGLOBAL h = reinterpret_cast<HGLOBAL>(display_value(display, DWV_STATE))) GlobalUnlock(h);
}

HWND DisplayWindowOf(HWND hWnd) {
    // Climbs from the window through its parents. A display window is returned itself; a frame
    // sits above its display, so the handle is read from the frame's first window value and may be
    // null. Reaching the top without either gives null.
    for (HWND w = hWnd; w; w = GetParent(w)) {
        char name[32] = {};
        GetClassNameA(w, name, sizeof name);
        if (lstrcmpiA(name, "FX_DISPLAYWINDOW") == 0) return w;
        if (lstrcmpiA(name, "FX_DISPLAYFRAME") == 0)
            return reinterpret_cast<HWND>(GetWindowLongPtrA(w, 0));
    }
    return nullptr;
}

HWND DisplayListWindow(HWND hDisplay) {
    HWND d = DisplayWindowOf(hDisplay);
    return d ? reinterpret_cast<HWND>(display_value(d, DWV_LIST)) : nullptr;
}

HWND DisplayPathWindow(HWND hDisplay) {
    HWND d = DisplayWindowOf(hDisplay);
    return d ? reinterpret_cast<HWND>(display_value(d, DWV_PATH)) : nullptr;
}

HGLOBAL DisplayFileSystem(HWND hDisplay) {
    HWND d = DisplayWindowOf(hDisplay);
    return d ? reinterpret_cast<HGLOBAL>(display_value(d, DWV_HFS)) : nullptr;
}

HWND ActiveDisplay(HWND* lphList, HWND* lphPath, HGLOBAL* lphFS) {
    // With no active frame the lookup gives null, and each requested output is then set to null
    // too, so callers need not clear them first.
    HWND display = DisplayWindowOf(Program().hActiveFrame);
    if (lphList) *lphList = display ? DisplayListWindow(display) : nullptr;
    if (lphPath) *lphPath = display ? DisplayPathWindow(display) : nullptr;
    if (lphFS) *lphFS = display ? DisplayFileSystem(display) : nullptr;
    return display;
}

int FileSystemKind(HGLOBAL hFS) {
    auto* fs = hFS ? static_cast<LPFS_RECORD>(GlobalLock(hFS)) : nullptr;
    if (!fs) return 0;
    const int kind = fs->bKind;
    GlobalUnlock(hFS);
    return kind;
}

int FileSystemOSType(HGLOBAL hFS) {
    auto* fs = hFS ? static_cast<LPFS_RECORD>(GlobalLock(hFS)) : nullptr;
    if (!fs) return FSOS_OTHER;
    const int type = fs->bOSType;
    GlobalUnlock(hFS);
    return type;
}

int WindowOSType(HWND hChild) {
    // Nulls pass straight through: a window outside a display has no file system, which yields
    // FSOS_OTHER.
    return FileSystemOSType(DisplayFileSystem(hChild));
}

void SetFileSystemOSType(HGLOBAL hFS, int nType) {
    auto* fs = hFS ? static_cast<LPFS_RECORD>(GlobalLock(hFS)) : nullptr;
    if (!fs) return;
    fs->bOSType = static_cast<BYTE>(nType);
    GlobalUnlock(hFS);
}

int FileSystemName(HGLOBAL hFS, LPSTR lpOut, int nSize) {
    // Set first so that a missing record leaves an empty string; lpOut therefore needs room for at
    // least one byte.
    lpOut[0] = 0;
    auto* fs = hFS ? static_cast<LPFS_RECORD>(GlobalLock(hFS)) : nullptr;
    if (!fs) return 0;
    // Cuts the name to nSize - 1 characters plus the terminator: "server" with nSize 4 gives "ser"
    // and a result of 3.
    lstrcpynA(lpOut, text_of_block(fs->hName).c_str(), nSize);
    GlobalUnlock(hFS);
    return lstrlenA(lpOut);
}

int DisplayCurrentPath(HWND hDisplay, LPSTR lpOut, int nSize) {
    lpOut[0] = 0;
    if (LPDISPLAY_STATE state = LockDisplayState(hDisplay)) {
        lstrcpynA(lpOut, text_of_block(state->path.current_path).c_str(), nSize);
        UnlockDisplayState(hDisplay);
    }
    // This is the length of what was copied, not of the full path, so a result of nSize - 1 may
    // mean the path was cut.
    return lstrlenA(lpOut);
}
