// The counted opening of a file system: the connecting dialog with its Cancel, the start path
// with the server's directory as fallback, and the messages of each failure.
#include "opening.h"

#include "display.h"
#include "program_state.h"
#include "resource_ids.h"

#include "win/kernel.h"

#include <cstdio>
#include <string>

namespace {

// Opens one file system and leaves it in a usable directory, or closes it again and leaves the
// caller's handle null. For a remote kind, OpenFileSystem puts up a modeless dialog and gives
// FSOpen the address of ConnectCB, which pumps messages and reports whether Cancel was pressed.
// The dialog procedure and ConnectCB share the two variables below, so they serve one connection
// at a time. StoreActiveSettings is a separate step for callers, made after the opening has
// succeeded.
HWND connect_dialog = nullptr;
bool connect_cancelled = false;

} // namespace

int WINAPI ConnectCB(void) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageA has already taken WM_QUIT off the queue, so it is posted again with its
        // exit code; otherwise the program's own message loop would never see it.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A modeless dialog gets its keyboard handling from this call: Esc, for instance, reaches
        // ConnectCancelDP as IDCANCEL.
        if (connect_dialog && IsDialogMessageA(connect_dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return connect_cancelled ? -1 : 0;
}

INT_PTR CALLBACK ConnectCancelDP(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
    case WM_INITDIALOG:
        connect_cancelled = false;
        return TRUE;
    case WM_COMMAND:
        // Cancel only sets the flag; the dialog stays up until OpenFileSystem destroys it, and the
        // next ConnectCB call returns -1.
        if (LOWORD(wParam) == IDCANCEL) connect_cancelled = true;
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hDlg, &ps);
        if (HWND icon = GetDlgItem(hDlg, 411)) {
            RECT r;
            GetWindowRect(icon, &r);
            MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&r), 2);
            DrawIcon(dc, r.left, r.top, LoadIconA(nullptr, IDI_INFORMATION));
        }
        EndPaint(hDlg, &ps);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

int OpenFileSystem(HWND hOwner, HGLOBAL* lphFS, LPCSTR lpName, LPCSTR lpUser, LPCSTR lpPassword,
                   LPCSTR lpAccount, LPCSTR lpStartPath, FS_OPEN_INFO* lpInfo) {
    FILEMGR_STATE& p = Program();
    lpInfo->hOwner = p.hMain;
    *lphFS = nullptr;
    int result;
    // The fifth argument of FSOpen differs by kind: the account for a remote system, the start
    // path for a local one.
    if (lpInfo->bKind != FS_KIND_LOCAL) {
        lpInfo->lpConnect = ConnectCB;
        connect_dialog =
            CreateDialogParamA(p.hResources, "CONNECTCANCEL", hOwner, ConnectCancelDP, 0);
        EnableWindow(p.hMain, FALSE);
        char format[128], text[200];
        LoadProgramString(IDS_OPENINGCONNECTION, format, sizeof format);
        std::snprintf(text, sizeof text, format, lpName);
        // A text over 46 characters is cut to 43 plus three dots, so 60 characters become exactly
        // 46.
        if (lstrlenA(text) > 46) lstrcpyA(text + 43, "...");
        if (connect_dialog) {
            SetDlgItemTextA(connect_dialog, 410, text);
            ShowWindow(connect_dialog, SW_SHOW);
        }
        // Handles the messages already waiting, so that the dialog can be drawn before FSOpen
        // starts.
        ConnectCB();
        result = FSOpen(lphFS, lpName, lpUser, lpPassword, lpAccount, lpInfo);
        // The main window is enabled before the dialog is destroyed, so that Windows can give it
        // the activation back.
        EnableWindow(p.hMain, TRUE);
        if (connect_dialog) DestroyWindow(connect_dialog);
        connect_dialog = nullptr;
    } else {
        result = FSOpen(lphFS, lpName, lpUser, lpPassword, lpStartPath, lpInfo);
    }
    if (result >= 0) {
        HGLOBAL fallback = nullptr;
        // The directory is asked for before the change, while it is still the one the opening led
        // to; it is the way back if the start path fails.
        if (PWD(*lphFS, &fallback) < 0) fallback = nullptr;
        result = ChangeDirectoryByText(*lphFS, lpStartPath);
        if (result < 0) {
            ErrorBox(hOwner, IDS_CHDIRFAILED, result);
            if (fallback) {
                auto* text = static_cast<LPCSTR>(GlobalLock(fallback));
                const std::string dir = text ? text : "";
                GlobalUnlock(fallback);
                // Success here makes the result non-negative again, so the opening counts although
                // the user has seen a message about the start path.
                result = ChangeDirectoryByText(*lphFS, dir.c_str());
                if (result < 0) ErrorBox(hOwner, IDS_CHDIRFAILED, result);
            }
        }
        if (result < 0) {
            FSClose(*lphFS);
            *lphFS = nullptr;
        }
        if (fallback) GlobalFree(fallback);
    } else {
        if (result != FSERR_CONNCANCELLED) ErrorBox(hOwner, IDS_OPENFSFAILED, result);
        if (*lphFS) FSClose(*lphFS);
        *lphFS = nullptr;
    }
    if (result >= 0) ++p.nOpenFileSystems;
    return result;
}

void StoreActiveSettings(HGLOBAL hFS, const OPEN_SETTINGS& settings) {
    HGLOBAL other_fs = nullptr;
    OtherDisplay(&other_fs);
    // Slot 1 is used only while the other display holds an FTP file system; with a local one or
    // none there, the settings go to slot 0.
    const int slot = (other_fs && FileSystemKind(other_fs) == FS_KIND_FTP) ? 1 : 0;
    ActiveSettings()[slot].hFS = hFS;
    ActiveSettings()[slot].settings = settings;
}

ACTIVE_SETTINGS* ActiveSettings(void) {
    static ACTIVE_SETTINGS slots[2];
    return slots;
}
