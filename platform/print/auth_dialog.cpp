// The router's authentication dialog: the resource a provider names, a user name and a password,
// built in memory so that it needs no resource module.
#include "user/dialogs/template_builder.h"
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/user.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace kvt::mpr {
namespace {

// Asks the user for a name and a password and writes them into the caller's structure.
// NPSAuthenticationDialogA checks the structure, builds the template once and runs the dialog
// modally. The structure's address travels as the init parameter: WM_INITDIALOG keeps it in
// DWLP_USER and WM_COMMAND reads it back. The caller's buffers are written on OK only.
constexpr WORD id_resource = 1001;
constexpr WORD id_user = 1002;
constexpr WORD id_password = 1003;
// The order of the items is the tab order, and each label comes right before its edit so that the
// label's mnemonic moves the focus there. Labels that no code looks up share the id 0xFFFF.
std::vector<BYTE> build_template() {
    using kvt::user::ItemClass;
    kvt::user::TemplateBuilder t("Enter Network Password", 220, 92);
    t.item(ItemClass::static_text, id_resource, "", 8, 8, 204, 10, SS_LEFT)
        .item(ItemClass::static_text, 0xFFFF, "&User name:", 8, 26, 60, 10, SS_LEFT)
        .item(ItemClass::edit, id_user, "", 70, 24, 142, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP)
        .item(ItemClass::static_text, 0xFFFF, "&Password:", 8, 44, 60, 10, SS_LEFT)
        .item(ItemClass::edit, id_password, "", 70, 42, 142, 12,
              ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP)
        .item(ItemClass::button, IDOK, "OK", 104, 70, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP)
        .item(ItemClass::button, IDCANCEL, "Cancel", 162, 70, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    return t.bytes();
}

// `size` counts the terminator. The cap comes before the conversion to int, so that 0xFFFFFFFF
// asks for 0x7FFF characters and does not turn negative.
void copy_out(HWND dialog, int id, LPSTR buffer, DWORD size) {
    if (buffer && size) GetDlgItemTextA(dialog, id, buffer, int(std::min<DWORD>(size, 0x7FFF)));
}

INT_PTR CALLBACK auth_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* request = reinterpret_cast<LPAUTHDLGSTRUCTA>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        SetDlgItemTextA(dialog, id_resource, request->lpResource ? request->lpResource : "");
        LPCSTR user = request->lpDefaultUserName ? request->lpDefaultUserName : request->lpUsername;
        // The default name wins; lpUsername is also the output buffer, so it is read only when
        // cbUsername gives it a size.
        if (user && (request->lpDefaultUserName || request->cbUsername))
            SetDlgItemTextA(dialog, id_user, user);
        return TRUE;
    }
    case WM_COMMAND: {
        auto* request = reinterpret_cast<LPAUTHDLGSTRUCTA>(GetWindowLongPtrA(dialog, DWLP_USER));
        if (LOWORD(wparam) == IDOK) {
            copy_out(dialog, id_user, request->lpUsername, request->cbUsername);
            copy_out(dialog, id_password, request->lpPassword, request->cbPassword);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

} // namespace
} // namespace kvt::mpr

extern "C" KVT_API DWORD WINAPI NPSAuthenticationDialogA(LPAUTHDLGSTRUCTA lpAuthDlgStruct) {
    // Seven DWORDs, 28 bytes, is the least size accepted. A buffer may be null only with a size of
    // 0, which copy_out then skips.
    if (!lpAuthDlgStruct || lpAuthDlgStruct->cbStructure < sizeof(DWORD) * 7 ||
        (lpAuthDlgStruct->cbUsername && !lpAuthDlgStruct->lpUsername) ||
        (lpAuthDlgStruct->cbPassword && !lpAuthDlgStruct->lpPassword)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    // DWORD elements keep the template aligned.
    static const std::vector<DWORD> dialog_template = [] {
        std::vector<BYTE> bytes = kvt::mpr::build_template();
        // Rounds up to whole DWORDs: 90 bytes take 23 elements, 92 bytes, with the last two left
        // zero.
        std::vector<DWORD> aligned((bytes.size() + 3) / 4);
        std::memcpy(aligned.data(), bytes.data(), bytes.size());
        return aligned;
    }();
    INT_PTR result = DialogBoxIndirectParamA(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialog_template.data()),
        lpAuthDlgStruct->hwndOwner, kvt::mpr::auth_proc, reinterpret_cast<LPARAM>(lpAuthDlgStruct));
    // -1 means the dialog could not be made; a last error of 0 must not be returned then, as it
    // would read as success.
    if (result == -1) return GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    return result == IDOK ? WN_SUCCESS : WN_CANCEL;
}
