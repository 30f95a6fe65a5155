// MESSAGE and INPUT: the message box with the script's caption, text and buttons, and the
// "INPUT_BOX" dialog that either confirms a variable's value (YES_NO) or asks for a new one.
#include "script_dialogs.h"

#include "cuevan_ids.h"
#include "processor_state.h"

#include <array>
#include <string>

namespace cuevan {
namespace {

// Puts a modal box before the user and hands the choice back to the caller. AskInput keeps an
// InputSession on its stack and passes its address to DialogBoxParamA; InputProc stores it in
// DWLP_USER, on_input_init fills the controls from the request, and finish_input writes the answer
// and ends the dialog. The pointers stay valid because AskInput does not return before the dialog
// is gone.
constexpr std::size_t max_input_text = 255;

// What InputProc works on while its dialog is up.
struct InputSession {
    const InputRequest* request = nullptr;
    InputAnswer answer;
};

void on_input_init(HWND dialog, InputSession& session) {
    const InputRequest& request = *session.request;
    SetWindowTextA(dialog, request.title.c_str());
    if (request.yes_no) {
        SetDlgItemTextA(dialog, IDC_INPUT_NEGATIVE, LoadText(IDS_NO).c_str());
        SetDlgItemTextA(dialog, IDC_INPUT_POSITIVE, LoadText(IDS_YES).c_str());
        // A prompt "Use port" with the current value "COM1" reads "Use port COM1 ?".
        const std::string question = request.prompt + " " + request.current_value + " ?";
        SetDlgItemTextA(dialog, IDC_INPUT_PROMPT, question.c_str());
        // finish_input does not read the edit in this mode, so it can be removed.
        if (HWND edit = GetDlgItem(dialog, IDC_INPUT_EDIT); edit != nullptr) DestroyWindow(edit);
        return;
    }
    SetDlgItemTextA(dialog, IDC_INPUT_NEGATIVE, LoadText(IDS_CANCEL).c_str());
    SetDlgItemTextA(dialog, IDC_INPUT_POSITIVE, LoadText(IDS_OK).c_str());
    SetDlgItemTextA(dialog, IDC_INPUT_PROMPT, request.prompt.c_str());
    HWND edit = GetDlgItem(dialog, IDC_INPUT_EDIT);
    // Limits typing to what finish_input's buffer holds beside its terminator; a longer default
    // text is not stopped here but is cut when read back.
    SendMessageA(edit, EM_LIMITTEXT, max_input_text, 0);
    if (request.conceal) SendMessageA(edit, EM_SETPASSWORDCHAR, '*', 0);
    SetWindowTextA(edit, request.default_text.c_str());
    SetFocus(edit);
}

void finish_input(HWND dialog, InputSession& session, bool positive) {
    const bool yes_no = session.request->yes_no;
    // The text is read for Cancel too, so the caller must look at value before using entered.
    if (!yes_no) {
        std::array<char, max_input_text + 1> text{};
        GetDlgItemTextA(dialog, IDC_INPUT_EDIT, text.data(), int(text.size()));
        session.answer.entered = text.data();
    }
    // The two modes use separate codes: 1 or 2 for a yes-or-no question, 3 or 4 for text entry.
    session.answer.value = yes_no ? (positive ? 1 : 2) : (positive ? 3 : 4);
    EndDialog(dialog, session.answer.value);
}

} // namespace

int ShowMessage(std::string_view caption, std::string_view text, int style) {
    const std::string caption_text(caption), body(text);
    return MessageBoxA(processor().frame, body.c_str(), caption_text.c_str(), UINT(style));
}

InputAnswer AskInput(const InputRequest& request) {
    InputSession session;
    session.request = &request;
    session.answer.value = request.yes_no ? 2 : 4;
    const INT_PTR result = DialogBoxParamA(processor().resources, "INPUT_BOX", processor().frame,
                                           InputProc, reinterpret_cast<LPARAM>(&session));
    // DialogBoxParamA gives 0 or -1 when no dialog could be shown, which then counts as No or
    // Cancel.
    if (result <= 0) session.answer.value = request.yes_no ? 2 : 4;
    return session.answer;
}

INT_PTR CALLBACK InputProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* session = reinterpret_cast<InputSession*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        session = reinterpret_cast<InputSession*>(lparam);
        SetWindowLongPtrA(dialog, DWLP_USER, lparam);
        on_input_init(dialog, *session);
        return FALSE; // the focus was set
    case WM_COMMAND:
        // Messages can arrive before WM_INITDIALOG has stored the session.
        if (session == nullptr) return FALSE;
        switch (LOWORD(wparam)) {
        case IDC_INPUT_POSITIVE:
            finish_input(dialog, *session, true);
            return TRUE;
        case IDC_INPUT_NEGATIVE:
        case IDCANCEL: // Escape answers like the negative button
            finish_input(dialog, *session, false);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

} // namespace cuevan
