// The log settings dialog "LOGSETUP": logging on or off, the log file (typed or browsed for),
// the format and three options, kept in the caller's record only when OK is pressed.
#include "cmkvt32.h"
#include "dialog_ids.h"
#include "dialog_module.h"

#include "win/commdlg.h"
#include "win/user.h"

#include <array>
#include <cstring>

namespace {

// Runs a modal dialog that edits a caller's log settings. GetLoggingDlg passes the record as the
// dialog parameter; WM_INITDIALOG keeps its address in the dialog's user data and copies the
// values into the controls. Until OK, changes live in the controls alone, and store then writes
// them back. The caller must keep the record alive while the dialog is open.
constexpr int file_name_size = int(sizeof(LOGSETTINGS::szFileName));

// Null until WM_INITDIALOG has stored the address, which is why the OK branch tests it.
LPLOGSETTINGS settings_of(HWND dialog) {
    return reinterpret_cast<LPLOGSETTINGS>(GetWindowLongPtrA(dialog, DWLP_USER));
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

bool file_name_empty(HWND dialog) {
    return GetWindowTextLengthA(GetDlgItem(dialog, IDC_LOG_FILE_NAME)) == 0;
}

// Logging on needs a file to log to; the format and the file choice only matter with logging.
void show_logging_state(HWND dialog) {
    bool on = checked(dialog, IDC_LOG_ENABLED);
    // OK is blocked only while logging is on and the name is empty; with logging off, an empty
    // name is accepted.
    enable(dialog, IDOK, !(on && file_name_empty(dialog)));
    for (int id : {IDC_LOG_TEXT, IDC_LOG_BINARY, IDC_LOG_BROWSE}) enable(dialog, id, on);
    for (int id : {IDC_LOG_FILE_NAME, IDC_LOG_TEXT, IDC_LOG_BINARY, IDC_LOG_BROWSE})
        InvalidateRect(GetDlgItem(dialog, id), nullptr, TRUE);
}

void initialise(HWND dialog, const LOGSETTINGS& settings) {
    std::array<char, file_name_size> name{};
    // Copies at most 255 bytes into a zeroed array, so the text ends properly even if the record's
    // 256 bytes hold no terminator.
    std::memcpy(name.data(), settings.szFileName, name.size() - 1);
    // Leaves room for the terminator, so a typed name fits the record whole.
    SendDlgItemMessageA(dialog, IDC_LOG_FILE_NAME, EM_LIMITTEXT, WPARAM(file_name_size - 1), 0);
    SetDlgItemTextA(dialog, IDC_LOG_FILE_NAME, name.data());
    CheckDlgButton(dialog, IDC_LOG_APPEND, settings.wAppend ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_LOG_TIME_STAMPS, settings.wTimeStamps ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_LOG_ENABLED, settings.wEnabled ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_LOG_FLUSH, BST_UNCHECKED);
    // Clears every button in the id range before checking one, so the two format ids must stay
    // next to each other.
    CheckRadioButton(dialog, IDC_LOG_TEXT, IDC_LOG_BINARY,
                     settings.wFormat ? IDC_LOG_BINARY : IDC_LOG_TEXT);
    // Comes last because it reads the check box and the name set above.
    show_logging_state(dialog);
}

void browse(HWND dialog) {
    std::array<char, file_name_size> name{};
    // The same buffer carries the present name in as the first proposal and the chosen name out.
    GetDlgItemTextA(dialog, IDC_LOG_FILE_NAME, name.data(), int(name.size()));
    // The list ends with two zero bytes: the written one and the literal's own terminator.
    static constexpr char filter[] = "Log Files(*.LOG)\0*.LOG\0";
    OPENFILENAMEA request{};
    request.lStructSize = sizeof(request);
    request.hwndOwner = dialog;
    request.lpstrFilter = filter;
    request.nFilterIndex = 1;
    request.lpstrFile = name.data();
    request.nMaxFile = DWORD(name.size());
    request.lpstrTitle = "Select Log File";
    // Only the folder has to exist, so a new log file can be named.
    request.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
    // Cancelling leaves the name and the buttons as they were.
    if (!GetOpenFileNameA(&request)) return;
    SetDlgItemTextA(dialog, IDC_LOG_FILE_NAME, name.data());
    // Browse is enabled only with logging on, and a name is now present, so this agrees with
    // show_logging_state.
    for (int id : {IDOK, IDC_LOG_TEXT, IDC_LOG_BINARY}) enable(dialog, id, true);
}

void store(HWND dialog, LOGSETTINGS& settings) {
    settings.wAppend = checked(dialog, IDC_LOG_APPEND);
    settings.wFormat = checked(dialog, IDC_LOG_BINARY) ? 1 : 0;
    settings.wEnabled = checked(dialog, IDC_LOG_ENABLED);
    settings.wTimeStamps = checked(dialog, IDC_LOG_TIME_STAMPS);
    settings.wFlushLines = checked(dialog, IDC_LOG_FLUSH);
    // The size includes the terminator, so a longer text is cut to 255 characters.
    GetDlgItemTextA(dialog, IDC_LOG_FILE_NAME, settings.szFileName, file_name_size);
}

} // namespace

extern "C" {

INT_PTR CALLBACK LogDialog(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_INITDIALOG: {
        auto* settings = reinterpret_cast<LPLOGSETTINGS>(lParam);
        // Without a record there is nothing to edit, so the dialog closes with the same answer as
        // Cancel.
        if (!settings) {
            EndDialog(hDlg, 0);
            return TRUE;
        }
        SetWindowLongPtrA(hDlg, DWLP_USER, LONG_PTR(settings));
        initialise(hDlg, *settings);
        // TRUE lets the system give the focus to the first control.
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_LOG_ENABLED:
            // Reads the box after its click, so the other controls follow its new state.
            show_logging_state(hDlg);
            return TRUE;
        case IDC_LOG_FILE_NAME:
            // A name typed in makes logging possible again.
            if (HIWORD(wParam) == EN_CHANGE)
                enable(hDlg, IDOK, !(checked(hDlg, IDC_LOG_ENABLED) && file_name_empty(hDlg)));
            return TRUE;
        case IDC_LOG_BROWSE:
            browse(hDlg);
            return TRUE;
        case IDOK:
            if (LPLOGSETTINGS settings = settings_of(hDlg)) store(hDlg, *settings);
            EndDialog(hDlg, 1);
            return TRUE;
        case IDCANCEL:
            // The record has not been touched, so there is nothing to undo.
            EndDialog(hDlg, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// Returns 1 after OK and 0 after Cancel or for a null record; the platform answers -1 if the
// dialog cannot be created.
INT_PTR WINAPI GetLoggingDlg(HWND hOwner, LPLOGSETTINGS lpSettings) {
    return DialogBoxParamA(cmkvt32::dialog_module(), "LOGSETUP", hOwner, LogDialog,
                           LPARAM(lpSettings));
}

} // extern "C"
