// The user-name, password and account prompts. What is typed goes through one driver-wide
// buffer, which is cleared as soon as the caller has its copy: a password does not linger.
#include "protocol/prompt_dialogs.h"

#include "control/driver_state.h"
#include "protocol/protocol_ids.h"

#include "win/kernel.h"
#include "win/resource.h"
#include "win/user.h"

#include <algorithm>
#include <array>

namespace ftpdrv {

namespace {

// GetDlgItemTextA is given this size, so it stores at most 319 characters and the terminator;
// longer input is cut.
constexpr std::size_t kTypedSize = 320;
std::array<char, kTypedSize> typed_buffer{};

void wipe_buffer() {
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead,
    // since nothing reads the zeros afterwards.
    volatile char* p = typed_buffer.data();
    for (std::size_t i = 0; i < typed_buffer.size(); ++i) p[i] = 0;
}

// Shared by both dialog procedures, which differ only in the edit control they pass. The text is
// copied before EndDialog, while the control still exists. Cancel leaves the buffer untouched, so
// only the OK path in ask_user has something to wipe.
INT_PTR prompt_proc(HWND dialog, UINT message, WPARAM wParam, int edit) {
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(dialog, edit));
        SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return FALSE; // the focus is set
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            GetDlgItemTextA(dialog, edit, typed_buffer.data(), static_cast<int>(kTypedSize));
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK user_name_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return prompt_proc(dialog, message, wParam, IDC_PROMPT_USER);
}

} // namespace

// On false the caller's string is left as it was.
bool ask_user(HWND owner, Prompt prompt, std::string& typed) {
    HMODULE resources = driver_state().resources;
    if (!resources) return false;
    const char* name = prompt == Prompt::user_name       ? "FTP_UN_DLG"
                       : prompt == Prompt::user_password ? "USER_PASSWORD"
                                                         : "FTP_CD_DLG";
    // Both password prompts run through FTPChdirProc, so their two templates must carry an edit
    // control with the id IDC_PROMPT_PASSWORD.
    DLGPROC procedure = prompt == Prompt::user_name ? user_name_proc : FTPChdirProc;
    const INT_PTR result =
        DialogBoxParamA(reinterpret_cast<HINSTANCE>(resources), name, owner, procedure, 0);
    // Cancel gives 0 and a dialog that could not be created gives 0 or -1, so testing for 1 covers
    // them together.
    if (result != 1) return false;
    typed_buffer.back() = '\0';
    typed.assign(typed_buffer.data());
    wipe_buffer();
    return true;
}

void tell_password_refused(HWND owner, std::string_view server_said) {
    HINSTANCE resources = reinterpret_cast<HINSTANCE>(driver_state().resources);
    char text[256] = {};
    char caption[64] = {};
    LoadStringA(resources, IDS_PASSWORD_REFUSED, text, sizeof text);
    LoadStringA(resources, IDS_PASSWORD_REFUSED_CAPTION, caption, sizeof caption);
    std::string shown(text);
    shown += ' ';
    shown.append(server_said);
    // A full stop is added only where the server's words lack one: "Login incorrect" gains it,
    // "Login incorrect." stays as it is.
    if (!shown.empty() && shown.back() != '.') shown += '.';
    MessageBoxA(owner, shown.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace ftpdrv

extern "C" INT_PTR CALLBACK FTPChdirProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    return ftpdrv::prompt_proc(dialog, message, wParam, IDC_PROMPT_PASSWORD);
}
