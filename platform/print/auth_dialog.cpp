// The router's authentication dialog: the resource a provider names, a user name and a password,
// built in memory so that it needs no resource module.
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/user.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace kvt::mpr {
namespace {

constexpr WORD id_resource = 1001;
constexpr WORD id_user = 1002;
constexpr WORD id_password = 1003;
constexpr WORD button_class = 0x0080, edit_class = 0x0081, static_class = 0x0082;

class TemplateWriter {
  public:
    void word(WORD w) { words_.push_back(w); }
    void dword(DWORD d) {
        word(WORD(d & 0xFFFF));
        word(WORD(d >> 16));
    }
    void text(std::string_view s) {
        for (unsigned char c : s) word(c); // the dialog's texts are ASCII
        word(0);
    }
    void align() {
        if (words_.size() % 2) word(0);
    }
    void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
              std::string_view title) {
        align();
        dword(style | WS_CHILD | WS_VISIBLE);
        dword(0);
        for (short v : {x, y, cx, cy}) word(WORD(v));
        word(id);
        word(0xFFFF);
        word(cls);
        text(title);
        word(0);
    }
    std::vector<WORD>& words() { return words_; }

  private:
    std::vector<WORD> words_;
};

std::vector<WORD> build_template() {
    TemplateWriter t;
    t.dword(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.dword(0);
    t.word(7); // items
    for (short v : {0, 0, 220, 92}) t.word(WORD(v));
    t.word(0); // no menu
    t.word(0); // the dialog class
    t.text("Enter Network Password");
    t.item(SS_LEFT, 8, 8, 204, 10, id_resource, static_class, "");
    t.item(SS_LEFT, 8, 26, 60, 10, 0xFFFF, static_class, "&User name:");
    t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 24, 142, 12, id_user, edit_class, "");
    t.item(SS_LEFT, 8, 44, 60, 10, 0xFFFF, static_class, "&Password:");
    t.item(ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP, 70, 42, 142, 12, id_password,
           edit_class, "");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 104, 70, 50, 14, IDOK, button_class, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 162, 70, 50, 14, IDCANCEL, button_class, "Cancel");
    return std::move(t.words());
}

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
    if (!lpAuthDlgStruct || lpAuthDlgStruct->cbStructure < sizeof(DWORD) * 7 ||
        (lpAuthDlgStruct->cbUsername && !lpAuthDlgStruct->lpUsername) ||
        (lpAuthDlgStruct->cbPassword && !lpAuthDlgStruct->lpPassword)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    static const std::vector<WORD> dialog_template = kvt::mpr::build_template();
    INT_PTR result = DialogBoxIndirectParamA(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialog_template.data()),
        lpAuthDlgStruct->hwndOwner, kvt::mpr::auth_proc, reinterpret_cast<LPARAM>(lpAuthDlgStruct));
    if (result == -1) return GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
    return result == IDOK ? WN_SUCCESS : WN_CANCEL;
}
