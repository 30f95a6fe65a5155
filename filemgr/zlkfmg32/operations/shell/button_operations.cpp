// The shell-facing entries of the operations: the display buttons' runs on a name list, the
// detailed-information windows, drops from the desktop, the print choices, the exit clean-up
// and the host character sets.
#include "shell_binding.h"

#include "copy_run.h"
#include "delete_run.h"
#include "host_code_sets.h"
#include "message_texts.h"
#include "print_files.h"
#include "progress.h"
#include "view_files.h"

#include "display.h"
#include "operations_api.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/gdi.h"
#include "win/shellapi.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zlkfmg32 {
namespace {

constexpr const char* kLocalInfoClass = "DOSFileInfoWindow";
constexpr const char* kFtpInfoClass = "FTPFileInfoWindow";

// The one information window for local volumes, whichever display shows them. For other kinds the
// handle is kept in lAppWord1 of the file system's own record, so each file system can have its
// own.
HWND g_local_info = nullptr;

// The collected size of an information window while its lines come in.
struct InfoLayout {
    int char_width = 8, line_height = 16;
    int text_width = 0, height = 0;
    int max_width = 0, max_height = 0;
};
// Shared between show_info, which resets it for each window, and info_line, which has no other way
// to hand back the size it collects.
InfoLayout g_layout;

// Null for a null handle or a failed lock. A non-null result has to be matched by a GlobalUnlock
// of the same handle.
LPFS_RECORD lock_fs(HGLOBAL fs) {
    return fs ? static_cast<LPFS_RECORD>(GlobalLock(fs)) : nullptr;
}

int WINAPI info_line(LPCSTR line, int length, LONG_PTR list_box) {
    HWND list = reinterpret_cast<HWND>(list_box);
    if (!IsWindow(list)) return 0;
    SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line));
    // The font has a fixed pitch, so length times character width is the real width; one column is
    // added as margin. At 8 pixels a line of 40 characters needs 328. The width is not capped
    // here, since the scroll range needs all of it.
    g_layout.text_width = std::max(g_layout.text_width, (length + 1) * g_layout.char_width);
    if (g_layout.height < g_layout.max_height)
        g_layout.height = std::min(g_layout.height + g_layout.line_height, g_layout.max_height);
    return 0;
}

// Undoes what show_info and InfoNames recorded. The window does not know its file system, so the
// records of both displays are searched for its handle. The Info button comes back here, because
// after a success InfoNames leaves it disabled for as long as the window is open.
void forget_info_window(HWND window) {
    if (window == g_local_info) g_local_info = nullptr;
    for (int side = 0; side < 2; ++side) {
        HGLOBAL fs = nullptr;
        if (side == 0)
            ActiveDisplay(nullptr, nullptr, &fs);
        else
            OtherDisplay(&fs);
        if (LPFS_RECORD record = lock_fs(fs)) {
            if (reinterpret_cast<HWND>(record->lAppWord1) == window) record->lAppWord1 = 0;
            GlobalUnlock(fs);
        }
    }
    FILEMGR_STATE& p = Program();
    p.bGetInfoRunning = false;
    if (p.hButtons[IDB_INFO]) EnableWindow(p.hButtons[IDB_INFO], TRUE);
    p.nInfoButtonState = 1;
}

LRESULT CALLBACK InfoWindowWP(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SIZE:
        // The first WM_SIZE can arrive before the list box exists, hence the test.
        if (HWND list = GetDlgItem(window, 1))
            MoveWindow(list, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
        return 0;
    case WM_DESTROY:
        forget_info_window(window);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void register_info_classes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    for (const char* name : {kLocalInfoClass, kFtpInfoClass}) {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = InfoWindowWP;
        wc.hInstance = Program().hInstance;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
}

// The information window's corner: 5 pixels into the main window, wherever that stands, so
// that it opens by the window it belongs to; kept on the screen.
POINT info_window_corner(int width, int height) {
    RECT main{};
    GetWindowRect(Program().hMain, &main);
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1024 wide, a window of 900 beside a main window at 300 would start at 305, and
    // is pulled back to 124. A window larger than the screen starts at 0.
    return {std::clamp<LONG>(main.left + 5, 0, std::max(0, screen_width - width)),
            std::clamp<LONG>(main.top + 5, 0, std::max(0, screen_height - height))};
}

// Opens the window hidden, lets GetFileInfo fill its list through info_line, then sizes it from
// the collected text and shows it. Returns 0 when it is shown or one is already open, otherwise a
// negative error.
int show_info(HGLOBAL names, HGLOBAL fs) {
    LPFS_RECORD record = lock_fs(fs);
    if (!record) return FSERR_NXIO;
    const bool local = record->bKind == FS_KIND_LOCAL;
    if ((local && g_local_info) || (!local && record->lAppWord1)) {
        GlobalUnlock(fs);
        return 0;
    }
    register_info_classes();
    const char* caption =
        local ? "Local DOS - Detailed File Information" : "Detailed File Information";
    HWND window = CreateWindowExA(0, local ? kLocalInfoClass : kFtpInfoClass, caption,
                                  WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 5, 5, 300,
                                  100, Program().hMain, nullptr, Program().hInstance, nullptr);
    if (!window) {
        GlobalUnlock(fs);
        return FSERR_NOMEM;
    }
    HWND list = CreateWindowExA(
        0, "listbox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT,
        local ? 0 : 5, local ? 0 : 5, 290, 90, window, HMENU(1), Program().hInstance, nullptr);
    // A fixed-pitch font, because info_line computes widths from the average character width
    // alone.
    HFONT font = HFONT(GetStockObject(SYSTEM_FIXED_FONT));
    SendMessageA(list, WM_SETFONT, WPARAM(font), 0);
    g_layout = InfoLayout{};
    if (HDC dc = GetDC(list)) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        g_layout.char_width = std::max<int>(tm.tmAveCharWidth, 1);
        g_layout.line_height = std::max<int>(tm.tmHeight + tm.tmExternalLeading, 1);
    }
    // On a 1024 by 768 screen the text area is limited to 896 by 576; longer text is scrolled.
    g_layout.max_width = GetSystemMetrics(SM_CXSCREEN) * 7 / 8;
    g_layout.max_height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    // Recorded before GetFileInfo runs, so that the record passed to it already holds the list
    // box, and forget_info_window can find the window should it be destroyed early.
    record->lAppWord1 = LONG_PTR(window);
    record->lAppWord2 = LONG_PTR(list);
    if (local) g_local_info = window;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    const int result = GetFileInfo(names, record, info_line);
    GlobalUnlock(fs);
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    if (result < 0) {
        // DestroyWindow sends WM_DESTROY before it returns, so the recorded handles are cleared by
        // the time the error reaches InfoNames.
        DestroyWindow(window);
        return result;
    }
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    // The scroll bar's width is added twice on top of the cap: text of 328 with a bar of 17 gives
    // 362.
    const int width = std::min(g_layout.max_width, g_layout.text_width) + 2 * scroll;
    const int height = g_layout.height + GetSystemMetrics(SM_CYCAPTION) +
                       2 * GetSystemMetrics(SM_CYFRAME) + g_layout.line_height;
    SendMessageA(list, LB_SETHORIZONTALEXTENT, WPARAM(g_layout.text_width + scroll), 0);
    const POINT corner = info_window_corner(width, height);
    MoveWindow(window, corner.x, corner.y, width, height, TRUE);
    ShowWindow(window, SW_SHOW);
    return 0;
}

} // namespace
} // namespace zlkfmg32

using namespace zlkfmg32;

int ViewNames(HGLOBAL hList, HGLOBAL hFS) {
    bind_to_shell();
    // The run takes the file system first, the reverse of this entry's order. Both are HGLOBAL, so
    // the compiler does not notice a swap.
    return run_view(hFS, hList);
}

// Marks the information window as running and disables its button before the work starts. On
// success both stay that way until the window is destroyed; only a failure undoes them here.
int InfoNames(HGLOBAL hList, HGLOBAL hFS) {
    bind_to_shell();
    FILEMGR_STATE& p = Program();
    p.bGetInfoRunning = true;
    if (p.hButtons[IDB_INFO]) EnableWindow(p.hButtons[IDB_INFO], FALSE);
    SetBusyState(BUSY_OPERATION);
    const int result = show_info(hList, hFS);
    SetBusyState(BUSY_IDLE);
    if (result < 0) {
        p.bGetInfoRunning = false;
        if (p.hButtons[IDB_INFO]) EnableWindow(p.hButtons[IDB_INFO], TRUE);
        show_error(p.hMain, kMsgNoInfo, result);
    }
    return result;
}

int PrintNames(HGLOBAL hList, HGLOBAL hFS) {
    bind_to_shell();
    return run_print(hFS, hList);
}

int RenameNames(HGLOBAL hList, HGLOBAL hFS) {
    bind_to_shell();
    const int result = rename_command(hFS, hList);
    // The list is deleted whatever the result, so the caller must not use hList afterwards.
    DeleteNameList(hList);
    return result;
}

int CopyNamesToOtherDisplay(HGLOBAL hList, HGLOBAL hFS) {
    bind_to_shell();
    HGLOBAL destination = nullptr;
    // Copying needs a file system in the other display; without one nothing is started.
    if (!OtherDisplay(&destination) || !destination) return FSERR_NXIO;
    return run_copy(hFS, destination, hList, true);
}

// The button's road is the dialog's: the refusal is read before the refresh sends anything.
int DeleteNames(HGLOBAL hList, HGLOBAL hFS) {
    bind_to_shell();
    return delete_command(hFS, hList);
}

// For a local volume the answer is about the one shared window, so every local file system reports
// true while it is open.
bool HasInfoWindow(HGLOBAL hFS) {
    LPFS_RECORD record = lock_fs(hFS);
    if (!record) return false;
    const bool has =
        record->bKind == FS_KIND_LOCAL ? g_local_info != nullptr : record->lAppWord1 != 0;
    GlobalUnlock(hFS);
    return has;
}

void CloseInfoWindow(HGLOBAL hFS) {
    LPFS_RECORD record = lock_fs(hFS);
    if (!record) return;
    // The shared local window is left open, as it does not belong to this file system alone.
    HWND window =
        record->bKind == FS_KIND_LOCAL ? nullptr : reinterpret_cast<HWND>(record->lAppWord1);
    // The handle is copied out and the record unlocked before the window goes, since destroying it
    // makes forget_info_window lock records itself.
    GlobalUnlock(hFS);
    if (window && IsWindow(window)) DestroyWindow(window);
}

// Collects the dropped paths into a name list, opens a temporary local file system as the source,
// copies to the active display and refreshes that. The list and the local file system are made
// here and released here.
void DropFilesOnList(HWND hList, WPARAM hDrop) {
    bind_to_shell();
    HDROP drop = reinterpret_cast<HDROP>(hDrop);
    // The list's display becomes the active one through its focus.
    SetFocus(hList);
    HGLOBAL names = nullptr;
    std::string last;
    // The index 0xFFFFFFFF asks for the number of dropped files instead of a path.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[257] = {};
        if (DragQueryFileA(drop, i, path, sizeof path) == 0) break;
        // A failure ends the collecting, but the names gathered so far are still copied; last then
        // holds the latest one that was added.
        if (AddNameToList(&names, path, FSNAME_UNKNOWN) < 0) break;
        last = path;
    }
    // Frees the drop's memory, so no query may follow. Standing before the early return, it runs
    // in every outcome.
    DragFinish(drop);
    HGLOBAL destination = nullptr;
    ActiveDisplay(nullptr, nullptr, &destination);
    if (!names || !destination) {
        if (names) DeleteNameList(names);
        return;
    }
    const auto slash = last.find('\\');
    // The local file system opens at the root of the drive: C:\DOCS\A.TXT is cut at its first
    // backslash to C: and becomes C:\.
    const std::string start = (slash == std::string::npos ? last : last.substr(0, slash)) + "\\";
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_WIN95;
    HGLOBAL local = nullptr;
    const int opened = FSOpen(&local, "", "", "", start.c_str(), &info);
    if (opened < 0) {
        show_error(Program().hMain, kMsgNoLocalFs, opened);
    } else {
        run_copy(local, destination, names, false);
        if (HWND display = ActiveDisplay(nullptr, nullptr, nullptr)) {
            if (LPDISPLAY_STATE state = LockDisplayState(display)) {
                // The old entries are freed before the display is read again. This happens
                // whatever run_copy returned, since a copy that stopped early may still have left
                // files.
                FreeDisplayEntries(state);
                UnlockDisplayState(display);
            }
            const int refreshed = RefreshDisplay(display, int(RefreshMode::Copy));
            if (refreshed < 0) show_error(Program().hMain, kMsgNoDestRefresh, refreshed);
        }
        FSClose(local);
    }
    DeleteNameList(names);
}

void PrintSetupDialog(HWND hOwner) {
    print_setup(hOwner);
}

int TogglePrintBypass(void) {
    set_print_bypass(!print_bypass());
    // Reports the state after the switch: 1 when the bypass is now on.
    return print_bypass() ? 1 : 0;
}

void DeleteViewTemporaries(void) {
    remove_view_temporaries();
}

bool CharSetLibraryAvailable(void) {
    return query_host_code_sets().bound;
}

int CodeSetCount(void) {
    return int(query_host_code_sets().names.size());
}

// Copies the name cut to nSize - 1 bytes and always terminated, and returns the length without the
// null: a name of 10 bytes with nSize 8 gives 7. A bad index leaves an empty string and returns 0.
int CodeSetName(int nIndex, LPSTR lpOut, int nSize) {
    if (!lpOut || nSize <= 0) return 0;
    lpOut[0] = 0;
    // Held in a local because name below refers into it until the copy is done.
    const HostCodeSets sets = query_host_code_sets();
    if (nIndex < 0 || nIndex >= int(sets.names.size())) return 0;
    const std::string& name = sets.names[std::size_t(nIndex)];
    const int length = std::min<int>(int(name.size()), nSize - 1);
    std::memcpy(lpOut, name.data(), std::size_t(length));
    lpOut[length] = 0;
    return length;
}

int WindowsCodeSetIndex(void) {
    return query_host_code_sets().windows_code_set;
}
