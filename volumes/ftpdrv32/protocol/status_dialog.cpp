// The remote-status dialog of an FTP volume: host, system type, current directory and the
// server's greeting.
#include "commands/directory_commands.h"
#include "control/driver_state.h"
#include "protocol/protocol_ids.h"

#include "volsw32.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <algorithm>
#include <string>

namespace ftpdrv {

namespace {

// Sizes measured in initialise and used while resizing. They are shared by later dialogs too; a
// minimum width of 0 means no dialog has been measured yet.
struct StatusLayout {
    SIZE minimum{};
    int side_margin = 0;
    int bottom_margin = 0;
};
StatusLayout status_layout;

std::string system_name(int os_type) {
    // String ids run one below the types, so type 1 has string 0 and type 5 has string 4. A type
    // outside 1 to FSOS_OTHER also falls back to string 0, which keeps a bad value from loading
    // some unrelated string.
    const int id = os_type < 1 || os_type > FSOS_OTHER ? 0 : os_type - 1;
    char name[64] = {};
    LoadStringA(reinterpret_cast<HINSTANCE>(driver_state().resources), static_cast<UINT>(id), name,
                sizeof name);
    return name;
}

// Splits the greeting at line feeds, one list entry per line, and tracks the widest for horizontal
// scrolling. "Hello\nReady\n" gives two entries: after the second, start is 12, the size of the
// text, and the loop ends without an empty third. Empty lines in the middle are kept.
void fill_greeting(HWND dialog, const std::string& greeting) {
    HWND list = GetDlgItem(dialog, IDC_STATUS_GREETING);
    SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)),
                 FALSE);
    HDC dc = GetDC(list);
    // GetDC does not hand over the list's font, so the same fixed font is selected for measuring.
    // Without a DC the lines are still added, only unmeasured.
    HGDIOBJ previous = dc ? SelectObject(dc, GetStockObject(ANSI_FIXED_FONT)) : nullptr;
    int widest = 0;
    std::size_t start = 0;
    while (start < greeting.size()) {
        std::size_t end = greeting.find('\n', start);
        if (end == std::string::npos) end = greeting.size();
        const std::string line = greeting.substr(start, end - start);
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        if (dc) {
            SIZE size{};
            GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size);
            widest = std::max(widest, static_cast<int>(size.cx));
        }
        start = end + 1;
    }
    if (dc) {
        // The earlier font goes back before the DC is released.
        if (previous) SelectObject(dc, previous);
        ReleaseDC(list, dc);
    }
    SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 4), 0);
}

// Fills the fields, then measures the layout. Host and system come from the record alone; without
// a connection it stops there and the layout stays as it was.
void initialise(HWND dialog, FS_RECORD& fs) {
    if (const char* name = fs.hName ? static_cast<const char*>(GlobalLock(fs.hName)) : nullptr) {
        SetDlgItemTextA(dialog, IDC_STATUS_HOST, name);
        GlobalUnlock(fs.hName);
    }
    SetDlgItemTextA(dialog, IDC_STATUS_SYSTEM, system_name(fs.bOSType).c_str());
    auto* connection = static_cast<FtpConnection*>(fs.lpDriverState);
    if (!connection) return;
    fill_greeting(dialog, connection->greeting);
    std::string directory;
    // A result other than 0 leaves the directory field as the template has it.
    if (current_directory_of(*connection, directory, 320) == 0)
        SetDlgItemTextA(dialog, IDC_STATUS_DIRECTORY, directory.c_str());

    RECT outer{}, client{}, list{};
    GetWindowRect(dialog, &outer);
    GetClientRect(dialog, &client);
    GetWindowRect(GetDlgItem(dialog, IDC_STATUS_GREETING), &list);
    // The list's lower right corner in client coordinates gives the margins: in a client area 300
    // wide, a right edge at 290 leaves a side margin of 10.
    POINT corner{list.right, list.bottom};
    ScreenToClient(dialog, &corner);
    status_layout.minimum = {outer.right - outer.left, outer.bottom - outer.top};
    status_layout.side_margin = std::max(0, static_cast<int>(client.right - corner.x));
    status_layout.bottom_margin = std::max(0, static_cast<int>(client.bottom - corner.y));
}

// Keeps the list's top and lets the other edges follow the dialog. With a client area of 300 by
// 200, side margin 10, top 80 and bottom margin 12, the list becomes 280 by 108.
void resize_list(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_STATUS_GREETING);
    RECT client{}, box{};
    GetClientRect(dialog, &client);
    GetWindowRect(list, &box);
    POINT top_left{box.left, box.top};
    ScreenToClient(dialog, &top_left);
    const int margin = status_layout.side_margin;
    MoveWindow(
        list, margin, top_left.y, std::max(0, static_cast<int>(client.right) - 2 * margin),
        std::max(0, static_cast<int>(client.bottom) - top_left.y - status_layout.bottom_margin),
        TRUE);
}

} // namespace

} // namespace ftpdrv

extern "C" {

INT_PTR CALLBACK FTPStatusProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (auto* fs = reinterpret_cast<FS_RECORD*>(lParam)) ftpdrv::initialise(dialog, *fs);
        return TRUE;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE minimum = ftpdrv::status_layout.minimum;
        if (minimum.cx > 0) info->ptMinTrackSize = {minimum.cx, minimum.cy};
        return TRUE;
    }
    case WM_SIZE:
        // WM_SIZE may come before initialise has measured anything; resizing then would use
        // margins of 0.
        if (ftpdrv::status_layout.minimum.cx > 0) ftpdrv::resize_list(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // OK and Cancel both end with 1, because FTP_Status reads 0 and -1 as a dialog that
            // could not be shown.
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Modal: it returns once the dialog is closed, with 1. The record is passed as the dialog's
// parameter and must stay valid until then.
int WINAPI FTP_Status(LPFS_RECORD fs) {
    auto* connection = fs ? static_cast<ftpdrv::FtpConnection*>(fs->lpDriverState) : nullptr;
    if (!connection) return FSERR_BADF;
    HMODULE resources = ftpdrv::driver_state().resources;
    if (!resources) return FSERR_DIALOG;
    const INT_PTR result =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(resources), "FTP_STATUS_DLG", connection->owner,
                        FTPStatusProc, reinterpret_cast<LPARAM>(fs));
    if (result == 0 || result == -1) return FSERR_DIALOG;
    return static_cast<int>(result);
}

} // extern "C"
