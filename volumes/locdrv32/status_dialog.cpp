// The status dialog of a local file system: drive, volume label, free space and current path,
// with an icon for the kind of drive.
#include "local_driver.h"
#include "status_ids.h"

#include "win/gdi.h"
#include "win/user.h"

#include <cstdio>
#include <cstring>

namespace locdrv32 {
namespace {

// Shows a modal box about one drive and returns once the user dismisses it. Dos_Status hands the
// file system's record to StatusDlgProc through the dialog's creation parameter; WM_INITDIALOG
// finds the drive's type and fills the text fields, and later WM_PAINT messages draw the matching
// icon. The drive type is kept between messages in a file-level variable, so it describes one open
// dialog at a time.
struct StatusDialogState {
    UINT drive_type = DRIVE_UNKNOWN;
};

StatusDialogState dialog_state;

void fill_dialog(HWND dialog, FS_RECORD* fs) {
    LocalFsState* state = state_of(fs);
    char root[4] = {char(state->drive_letter), ':', '\\', 0};
    std::string box = load_text(IDS_DRIVE_BOX);
    // The letter's place in the loaded text is index 3: for drive C the box reads "[- C -]". A
    // text too short to have that place is shown unchanged.
    if (box.size() >= 4) box[3] = char(state->drive_letter);
    SetDlgItemTextA(dialog, IDC_STATUS_DRIVE, box.c_str());
    const char* directory = static_cast<const char*>(GlobalLock(state->current_directory));
    // The directory is kept without its drive, so "\deep\er" on C becomes "C:\deep\er". At most 61
    // of its characters are shown, 63 with the letter and colon.
    std::string path = std::string(1, char(state->drive_letter)) + ":" +
                       std::string(directory ? directory : "").substr(0, 61);
    if (directory) GlobalUnlock(state->current_directory);
    SetDlgItemTextA(dialog, IDC_STATUS_PATH, path.c_str());
    DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
    if (GetDiskFreeSpaceA(root, &sectors, &bytes, &free_clusters, &clusters)) {
        char free_text[64];
        std::snprintf(free_text, sizeof free_text, load_text(IDS_FREE_BYTES).c_str(),
                      long(DWORD(sectors * bytes * free_clusters)));
        SetDlgItemTextA(dialog, IDC_STATUS_FREE, free_text);
    }
    char label[MAX_PATH + 1] = {};
    if (GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0)) {
        SetDlgItemTextA(dialog, IDC_STATUS_LABEL, "");
        SetDlgItemTextA(dialog, IDC_STATUS_LABEL, label);
    }
}

void paint_icon(HWND dialog) {
    // Kinds other than removable and fixed, a CD-ROM or a RAM disk among them, share the network
    // icon.
    const char* name = dialog_state.drive_type == DRIVE_REMOVABLE ? "STA_FLOPPY"
                       : dialog_state.drive_type == DRIVE_FIXED   ? "STA_HARDDISK"
                                                                  : "STA_NETWORK";
    HICON icon = LoadIconA(resource_module(), name);
    if (!icon) icon = LoadIconA(nullptr, IDI_APPLICATION);
    HWND area = GetDlgItem(dialog, IDC_STATUS_ICON);
    if (!area || !icon) return;
    RECT rect;
    GetWindowRect(area, &rect);
    // GetWindowRect answers in screen coordinates while DrawIcon needs the dialog's own, so the
    // corner is converted first.
    POINT corner{rect.left, rect.top};
    ScreenToClient(dialog, &corner);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(dialog, &paint);
    DrawIcon(dc, corner.x, corner.y, icon);
    EndPaint(dialog, &paint);
}

} // namespace
} // namespace locdrv32

using namespace locdrv32;

extern "C" {

INT_PTR CALLBACK StatusDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* fs = reinterpret_cast<FS_RECORD*>(lParam);
        LocalFsState* state = state_of(fs);
        if (!state) {
            EndDialog(dialog, FSERR_NODEV);
            return TRUE;
        }
        char root[4] = {char(state->drive_letter), ':', '\\', 0};
        dialog_state.drive_type = GetDriveTypeA(root);
        // Ending the dialog during its initialisation keeps it from appearing, and the error
        // becomes the result of DialogBoxParamA.
        if (dialog_state.drive_type == DRIVE_NO_ROOT_DIR) {
            EndDialog(dialog, FSERR_NODEV);
            return TRUE;
        }
        fill_dialog(dialog, fs);
        return TRUE;
    }
    case WM_PAINT:
        paint_icon(dialog);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int WINAPI Dos_Status(FS_RECORD* fs) {
    // A negative result is passed on before any dialog is made. After that the answer is 1 for OK
    // or Cancel, or FSERR_NODEV when the drive has no root.
    int result = restore(fs);
    if (result < 0) return result;
    LocalFsState* state = state_of(fs);
    return int(DialogBoxParamA(resource_module(), "DOS_DLG_STATUS", state->owner, StatusDlgProc,
                               LPARAM(fs)));
}

} // extern "C"
