// The file-type dialog: ASCII with its line ends, or binary, for one file or for the rest.
#include "protocol/file_type_dialog.h"

#include "control/driver_state.h"
#include "protocol/protocol_ids.h"

#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <array>
#include <string>

namespace ftpdrv {

namespace {

// Driver-wide, as the dialog shows it.
std::array<char, 320> file_name{};

// In the order of the connection's end_of_line values: index 0 is value 1 (CR), index 3 is value 4
// (any). Both initialise and transfer convert by that offset of one, so the order must not change.
constexpr int kLineEndButtons[] = {IDC_FILETYPE_CR, IDC_FILETYPE_LF, IDC_FILETYPE_CRLF,
                                   IDC_FILETYPE_ANY};

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// Null until WM_INITDIALOG has stored the record, so callers test the result. The dialog only
// borrows the record, which the caller of the modal dialog keeps alive.
FS_RECORD* fs_of(HWND dialog) {
    return reinterpret_cast<FS_RECORD*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

FtpConnection* connection_of(HWND dialog) {
    FS_RECORD* fs = fs_of(dialog);
    return fs ? static_cast<FtpConnection*>(fs->lpDriverState) : nullptr;
}

void choose_ascii(HWND dialog, int os_type) {
    CheckRadioButton(dialog, IDC_OPTION_ASCII, IDC_OPTION_BINARY, IDC_OPTION_ASCII);
    const bool vms = os_type == FSOS_VMS;
    enable(dialog, IDC_FILETYPE_CR, vms);
    enable(dialog, IDC_FILETYPE_LF, true);
    enable(dialog, IDC_FILETYPE_CRLF, !vms);
    enable(dialog, IDC_FILETYPE_ANY, vms);
}

// The line-end buttons are greyed but keep their marks; transfer reads them only when ASCII is
// chosen.
void choose_binary(HWND dialog) {
    CheckRadioButton(dialog, IDC_OPTION_ASCII, IDC_OPTION_BINARY, IDC_OPTION_BINARY);
    for (const int id : kLineEndButtons) enable(dialog, id, false);
}

void initialise(HWND dialog, FS_RECORD& fs) {
    const auto* connection = static_cast<const FtpConnection*>(fs.lpDriverState);
    SetDlgItemTextA(dialog, IDC_FILETYPE_NAME, file_name.data());
    char system[64] = {};
    const int os = fs.bOSType;
    // The system names are numbered from 0 and bOSType from 1, so type 3 loads string 2. A value
    // out of range loads string 0, and a failed load leaves the zeroed buffer as an empty text.
    LoadStringA(reinterpret_cast<HINSTANCE>(driver_state().resources),
                static_cast<UINT>(os < 1 || os > FSOS_OTHER ? 0 : os - 1), system, sizeof system);
    SetDlgItemTextA(dialog, IDC_STATUS_SYSTEM, system);
    // Without a connection there is no guess to show; the name and system are already filled in.
    if (!connection) return;
    // Only guess 1 opens the dialog on ASCII; every other value opens it on binary.
    if (connection->file_type_guess != 1) {
        choose_binary(dialog);
    } else {
        CheckRadioButton(dialog, IDC_OPTION_ASCII, IDC_OPTION_BINARY, IDC_OPTION_ASCII);
        enable(dialog, IDC_FILETYPE_CR, true);
        enable(dialog, IDC_FILETYPE_LF, true);
        enable(dialog, IDC_FILETYPE_CRLF, os != FSOS_VMS);
        enable(dialog, IDC_FILETYPE_ANY, os == FSOS_VMS);
        const int choice = connection->end_of_line;
        // An end_of_line of 2 gives index 1, the LF button; values outside 1 to 3 select the "any"
        // button.
        const int button =
            choice >= 1 && choice <= 3 ? kLineEndButtons[choice - 1] : IDC_FILETYPE_ANY;
        CheckRadioButton(dialog, IDC_FILETYPE_CR, IDC_FILETYPE_ANY, button);
    }
    CheckDlgButton(dialog, IDC_FILETYPE_SAME, connection->same_type ? BST_CHECKED : BST_UNCHECKED);
}

// Writes the answer into the connection, where the caller of ask_file_type finds it, and closes
// with 1, the one result that counts as an answer.
void transfer(HWND dialog) {
    FS_RECORD* fs = fs_of(dialog);
    FtpConnection* connection = connection_of(dialog);
    if (!fs || !connection) {
        EndDialog(dialog, 1);
        return;
    }
    const bool ascii = IsDlgButtonChecked(dialog, IDC_OPTION_ASCII) == BST_CHECKED;
    connection->file_type_guess = ascii ? 1 : 3;
    connection->same_type = IsDlgButtonChecked(dialog, IDC_FILETYPE_SAME) == BST_CHECKED;
    if (ascii) {
        // Stays 4, any line end, unless one of the first three buttons is checked.
        int choice = 4;
        for (int i = 0; i < 3; ++i)
            if (IsDlgButtonChecked(dialog, kLineEndButtons[i]) == BST_CHECKED) choice = i + 1;
        connection->end_of_line = choice;
        // On VMS the guess also carries the line end and replaces the 1 set above: 6 for LF, 7 for
        // the other choices.
        if (fs->bOSType == FSOS_VMS) connection->file_type_guess = choice == 2 ? 6 : 7;
    }
    EndDialog(dialog, 1);
}

} // namespace

// The dialog reaches the connection through fs.lpDriverState and uses the parameter only for the
// owner window, so both must be the same connection.
int ask_file_type(FS_RECORD& fs, FtpConnection& connection, std::string_view name) {
    HMODULE resources = driver_state().resources;
    if (!resources) return 0; // the guess stands
    // A name over 319 characters is cut to leave room for the terminator, which copy does not
    // write. Only the displayed text is affected.
    const std::size_t length = std::min(name.size(), file_name.size() - 1);
    name.copy(file_name.data(), length);
    file_name[length] = '\0';
    const INT_PTR result =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(resources), "FTP_FILETYPE_DLG",
                        connection.owner, FileTypeProc, reinterpret_cast<LPARAM>(&fs));
    if (result == FSERR_SKIPPED) return FSERR_SKIPPED;
    // A dialog that could not be shown does not return 1 either, so it counts as cancelled.
    if (result != 1) return FSERR_CANCELLED;
    return 0;
}

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FileTypeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace ftpdrv;
    switch (message) {
    case WM_INITDIALOG:
        // Must come before the first click is handled: the commands find the record and its
        // connection only through this slot.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        if (auto* fs = reinterpret_cast<FS_RECORD*>(lParam)) initialise(dialog, *fs);
        return TRUE;
    case WM_COMMAND: {
        // Esc arrives as IDCANCEL with a zero high word, which equals BN_CLICKED, so it passes
        // this test.
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        FS_RECORD* fs = fs_of(dialog);
        switch (LOWORD(wParam)) {
        case IDC_OPTION_ASCII:
            choose_ascii(dialog, fs ? fs->bOSType : FSOS_OTHER);
            return TRUE;
        case IDC_OPTION_BINARY:
            choose_binary(dialog);
            return TRUE;
        case IDC_FILETYPE_TRANSFER:
            transfer(dialog);
            return TRUE;
        case IDC_FILETYPE_SKIP:
            // Skip and cancel close without calling transfer, so the connection's guess, flag and
            // line end stay as they were.
            EndDialog(dialog, FSERR_SKIPPED);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, FSERR_CANCELLED);
            return TRUE;
        case IDC_HELP_BUTTON:
            if (FtpConnection* connection = connection_of(dialog); connection && connection->owner)
                SendMessageA(connection->owner, FTPWM_HELP, 0, 0xD01A);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}
