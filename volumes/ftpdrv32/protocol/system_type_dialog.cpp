// "File System Auto Detect": the driver's system names in a drop-down list, "UNIX" chosen at
// the start; OK gives the chosen type, Cancel fails the open.
#include "protocol/system_type_dialog.h"

#include "control/driver_state.h"
#include "protocol/protocol_ids.h"

#include "volsw32.h"
#include "win/kernel.h"
#include "win/resource.h"

namespace ftpdrv {

namespace {

// The list holds the names of strings 1 to 12; a name's type is its string id + 1.
constexpr int kFirstName = 1;
constexpr int kLastName = 12;

HINSTANCE resources() {
    return reinterpret_cast<HINSTANCE>(driver_state().resources);
}

void fill(HWND dialog) {
    char text[256] = {};
    LoadStringA(resources(), IDS_AUTODETECT_PROMPT, text, sizeof text);
    SetDlgItemTextA(dialog, IDC_AUTODETECT_TEXT, text);
    for (int id = kFirstName; id <= kLastName; ++id) {
        char name[64] = {};
        LoadStringA(resources(), static_cast<UINT>(id), name, sizeof name);
        SendDlgItemMessageA(dialog, IDC_AUTODETECT_LIST, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageA(dialog, IDC_AUTODETECT_LIST, CB_SETCURSEL, FSOS_UNIX - 1 - kFirstName, 0);
}

} // namespace

int ask_system_type(HWND owner) {
    if (!resources()) return -1;
    const INT_PTR chosen = DialogBoxParamA(resources(), "AUTODETECT_DLG", owner, FTPAutoDetect, 0);
    return chosen >= FSOS_DOS && chosen <= FSOS_OTHER ? static_cast<int>(chosen) : -1;
}

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FTPAutoDetect(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ftpdrv::fill(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            const LRESULT index =
                SendDlgItemMessageA(dialog, IDC_AUTODETECT_LIST, CB_GETCURSEL, 0, 0);
            if (index == CB_ERR) return TRUE; // nothing chosen: the question stays
            EndDialog(dialog, index + ftpdrv::kFirstName + 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}
