// The rename dialog "RENAMEBOX": shows a name that is no DOS name, proposes one and accepts an
// edited one only while it is a valid DOS name.
#include "cmkvt32.h"
#include "dialog_ids.h"
#include "dialog_module.h"

#include "win/user.h"

#include <array>

namespace {

// Runs a modal dialog that edits one file name held in the caller's buffer. The entry point puts
// the buffer and its size in a request on its own stack; WM_INITDIALOG keeps that pointer in the
// dialog's user data, and accepting reads it back to write the name. Each change of the edit field
// is checked again and switches both accepting buttons together. The result is 1 for OK, 2 for
// all, 0 for skip and -1 for cancel or a missing buffer.
constexpr int proposal_size = 14;

// The caller's buffer, which receives the accepted name.
struct RenameRequest {
    LPSTR name = nullptr;
    int size = 0;
};

RenameRequest* request_of(HWND dialog) {
    return reinterpret_cast<RenameRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void enable_accepting(HWND dialog, bool on) {
    EnableWindow(GetDlgItem(dialog, IDOK), on ? TRUE : FALSE);
    EnableWindow(GetDlgItem(dialog, IDC_RENAME_ALL), on ? TRUE : FALSE);
}

void initialise(HWND dialog, const RenameRequest& request) {
    SetDlgItemTextA(dialog, IDC_RENAME_CURRENT, request.name);
    std::array<char, proposal_size> proposal{};
    GetNewDosNameKVT(request.name, proposal.data(), int(proposal.size()));
    SetDlgItemTextA(dialog, IDC_RENAME_NEW_NAME, proposal.data());
    SetFocus(GetDlgItem(dialog, IDC_RENAME_NEW_NAME));
    // Must come after the proposal is set: setting the text sends EN_CHANGE, whose check would
    // leave the buttons enabled for a valid proposal. They stay off until the field changes again.
    enable_accepting(dialog, false);
    SendDlgItemMessageA(dialog, IDC_RENAME_ICON, STM_SETICON,
                        WPARAM(LoadIconA(nullptr, IDI_EXCLAMATION)), 0);
}

void check_new_name(HWND dialog) {
    std::array<char, 260> name{};
    GetDlgItemTextA(dialog, IDC_RENAME_NEW_NAME, name.data(), int(name.size()));
    enable_accepting(dialog, name[0] != 0 && IsValidDOSNameKVT(name.data()));
}

// Copies at most size - 1 characters and a terminator; a longer name is cut, and the dialog's
// result does not show it.
void accept(HWND dialog, INT_PTR result) {
    if (RenameRequest* request = request_of(dialog))
        GetDlgItemTextA(dialog, IDC_RENAME_NEW_NAME, request->name, request->size);
    EndDialog(dialog, result);
}

} // namespace

extern "C" {

INT_PTR CALLBACK RenameDialog(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        auto* request = reinterpret_cast<RenameRequest*>(lParam);
        if (!request || !request->name) {
            EndDialog(hDlg, -1);
            return TRUE;
        }
        SetWindowLongPtrA(hDlg, DWLP_USER, LONG_PTR(request));
        initialise(hDlg, *request);
        return FALSE; // the focus is set
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_RENAME_NEW_NAME:
            if (HIWORD(wParam) == EN_CHANGE) check_new_name(hDlg);
            return TRUE;
        case IDOK:
            accept(hDlg, 1);
            return TRUE;
        case IDC_RENAME_ALL:
            accept(hDlg, 2);
            return TRUE;
        case IDC_RENAME_SKIP:
            EndDialog(hDlg, 0);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, -1);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

INT_PTR WINAPI RenameFileNameDlgKVT(HWND hOwner, LPSTR lpName, int nSize) {
    if (!lpName || nSize <= 0) return -1;
    RenameRequest request{lpName, nSize};
    // The call returns only once the dialog has ended, so the request on the stack outlives every
    // use of its pointer.
    return DialogBoxParamA(cmkvt32::dialog_module(), "RENAMEBOX", hOwner, RenameDialog,
                           LPARAM(&request));
}

} // extern "C"
