// The Capture dialog: amount, kind, count and file of a capture, opened on OK.
#include "capture_control.h"

#include "capture_ids.h"

#include "app_state.h"
#include "kvtut32.h"

#include "win/kernel.h"

#include <array>

namespace trmvue32 {
namespace {

// Collects the choices for a capture and starts it when the user confirms. ShowCaptureDialog runs
// CaptureDialog modally; init fills the controls from the shared settings, and the command branch
// keeps the choices and the enabled controls in step. confirm then stores everything in the
// settings and calls CaptureOpen, closing the dialog only if that succeeds. The choices live in
// variables of this namespace, so one dialog at a time can use them.
constexpr int kCountDigits = 4;
constexpr int kFileChars = 255;

// What the dialog has chosen so far; the settings change only on OK.
int chosen_amount = IDC_CAPTURE_SCREEN;
int chosen_kind = IDC_CAPTURE_TRANSLATED;

std::string item_text(HWND dialog, int id, int limit) {
    std::array<char, 260> text{};
    // The count passed to GetDlgItemTextA includes the terminating null, hence limit + 1: 255
    // characters ask for 256 bytes, which fits the 260. An empty field gives an empty string.
    GetDlgItemTextA(dialog, id, text.data(), std::min(limit + 1, int(text.size())));
    return text.data();
}

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// Screen and buffer captures always take translated characters; only a final capture has a
// count, and it cannot be confirmed without one.
void follow_amount(HWND dialog, int amount) {
    chosen_amount = amount;
    // CheckRadioButton clears every button in the id range before it checks one, so the four
    // amounts need consecutive ids.
    CheckRadioButton(dialog, IDC_CAPTURE_FINAL, IDC_CAPTURE_BUFFER, amount);
    const bool whole = amount == IDC_CAPTURE_SCREEN || amount == IDC_CAPTURE_BUFFER;
    enable(dialog, IDC_CAPTURE_ALL, !whole);
    enable(dialog, IDC_CAPTURE_HOST, !whole);
    if (whole) {
        chosen_kind = IDC_CAPTURE_TRANSLATED;
        CheckRadioButton(dialog, IDC_CAPTURE_ALL, IDC_CAPTURE_TRANSLATED, chosen_kind);
    }
    const bool final = amount == IDC_CAPTURE_FINAL;
    enable(dialog, IDC_CAPTURE_COUNT, final);
    enable(dialog, IDC_CAPTURE_COUNT_LABEL, final);
    // The other amounts leave OK as it is; the command branch enables it for them.
    if (final)
        enable(dialog, IDOK, GetWindowTextLengthA(GetDlgItem(dialog, IDC_CAPTURE_COUNT)) > 0);
}

void init(HWND dialog) {
    CaptureSettings& s = capture_settings();
    CenterPopupKVT(dialog, nullptr, FALSE);
    chosen_kind = s.kind;
    CheckRadioButton(dialog, IDC_CAPTURE_ALL, IDC_CAPTURE_TRANSLATED, chosen_kind);
    // This has to follow the choice of kind, since a screen or buffer amount replaces it: stored
    // values of 723 and 730 end up as 723 and 732.
    follow_amount(dialog, s.amount);
    // The default name goes into the shared settings, so it stays there even if the dialog is
    // cancelled.
    if (s.file.empty()) s.file = DefaultCaptureFile();
    SendDlgItemMessageA(dialog, IDC_CAPTURE_COUNT, EM_LIMITTEXT, kCountDigits, 0);
    SendDlgItemMessageA(dialog, IDC_CAPTURE_FILE, EM_LIMITTEXT, kFileChars, 0);
    SetDlgItemTextA(dialog, IDC_CAPTURE_FILE, s.file.c_str());
    SetDlgItemTextA(dialog, IDC_CAPTURE_COUNT, s.count_text.c_str());
    enable(dialog, IDOK, !s.file.empty());
    SetFocus(GetDlgItem(dialog, IDC_CAPTURE_FILE));
}

void confirm(HWND dialog) {
    CaptureSettings& s = capture_settings();
    // The settings are stored before the attempt, so a refused capture leaves the user's entries
    // in them.
    s.amount = chosen_amount;
    s.kind = chosen_kind;
    s.count_text = item_text(dialog, IDC_CAPTURE_COUNT, kCountDigits);
    s.file = item_text(dialog, IDC_CAPTURE_FILE, kFileChars);
    HWND file = GetDlgItem(dialog, IDC_CAPTURE_FILE);
    // OK can be enabled while this field is empty, because choosing an amount enables it, so the
    // name is checked here as well.
    if (s.file.empty()) {
        MessageBeep(0);
        SetFocus(file);
        return;
    }
    const int opened =
        CaptureOpen(IsDlgButtonChecked(dialog, IDC_CAPTURE_APPEND) == BST_CHECKED ? kCaptureAppend
                                                                                  : kCaptureAsk);
    // A screen or buffer that the file could not take has been reported already.
    if (opened == kCaptureRefused || opened == kCaptureWriteFailed) {
        MessageBeep(0);
        SetFocus(file);
        return;
    }
    // CaptureOpen shows no message for this result, so the dialog does.
    if (opened == kCaptureCannotCreate) {
        MessageBeep(0);
        AppMessage(ResString(IDS_CANNOT_OPEN_CAPTURE), MB_OK | MB_ICONEXCLAMATION);
        SetFocus(file);
        return;
    }
    EndDialog(dialog, 1);
}

} // namespace

INT_PTR CALLBACK CaptureDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        init(dialog);
        // FALSE keeps the focus that init has set; TRUE would let the system move it to the
        // default control.
        return FALSE;
    case WM_CTLCOLORBTN: {
        const int id = GetDlgCtrlID(HWND(lparam));
        // The status text is cleared when a button with an id from 1 to 3, such as OK or Cancel,
        // is about to be drawn. The break then returns FALSE, which leaves the colours to the
        // system.
        if (id >= 1 && id <= 3) SetDlgItemTextA(dialog, IDC_CAPTURE_STATUS, "");
        break;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // The control ids in this range double as string ids, so a control added inside it needs a
        // status string under the same number.
        if (id >= IDC_CAPTURE_FINAL && id <= IDC_CAPTURE_FILE)
            SetDlgItemTextA(dialog, IDC_CAPTURE_STATUS, ResString(UINT(id)).c_str());
        switch (id) {
        case IDC_CAPTURE_FINAL:
        case IDC_CAPTURE_CONTINUOUS:
        case IDC_CAPTURE_SCREEN:
        case IDC_CAPTURE_BUFFER:
            // A final capture with no count may have disabled OK, and the other amounts need no
            // count.
            if (id != IDC_CAPTURE_FINAL) enable(dialog, IDOK, true);
            follow_amount(dialog, id);
            return TRUE;
        case IDC_CAPTURE_COUNT:
            // The count field also changes when init fills it, and that must not affect OK unless
            // a final capture is chosen.
            if (HIWORD(wparam) == EN_CHANGE && chosen_amount == IDC_CAPTURE_FINAL)
                enable(dialog, IDOK, GetWindowTextLengthA(HWND(lparam)) > 0);
            return TRUE;
        case IDC_CAPTURE_FILE:
            if (HIWORD(wparam) == EN_CHANGE)
                enable(dialog, IDOK, GetWindowTextLengthA(HWND(lparam)) > 0);
            return TRUE;
        case IDC_CAPTURE_ALL:
        case IDC_CAPTURE_HOST:
        case IDC_CAPTURE_TRANSLATED:
            chosen_kind = id;
            CheckRadioButton(dialog, IDC_CAPTURE_ALL, IDC_CAPTURE_TRANSLATED, id);
            return TRUE;
        case IDC_CAPTURE_APPEND:
            // The box is flipped by hand, so it must not be an automatic check box, which would
            // flip a second time on each click.
            CheckDlgButton(dialog, IDC_CAPTURE_APPEND,
                           IsDlgButtonChecked(dialog, IDC_CAPTURE_APPEND) ? BST_UNCHECKED
                                                                          : BST_CHECKED);
            return TRUE;
        case IDOK:
            confirm(dialog);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_CAPTURE_HELP:
            WinHelpA(dialog, app().help_path.c_str(), HELP_CONTEXT, HELP_CAPTURE_DIALOG);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

void ShowCaptureDialog() {
    AppState& a = app();
    // The call returns only after EndDialog. Its result is not needed, because confirm has already
    // opened the capture by then.
    DialogBoxParamA(a.resources, MAKEINTRESOURCEA(807), a.main_window, &CaptureDialog, 0);
}

} // namespace trmvue32
