// The Attach Macro dialog: the value field, the Text and Hex formats, and the check of what was
// typed before the dialog ends.
#include "macro_dialog.h"
#include "key_map_model.h"
#include "mapper_ids.h"
#include "mapper_state.h"

#include <array>

namespace kbdlay32 {
namespace {

// The limit set on the edit field, in characters; the buffers add one for the terminating null.
constexpr int max_text = 512;

// Lives on the stack of AttachMacroDialog for as long as the modal dialog runs. The dialog
// procedure reaches it through the pointer kept in DWLP_USER.
struct MacroDialogState {
    std::string text;
    std::vector<BYTE> bytes;
    // Set only when OK parsed a changed, non-empty text; without it the bytes are not handed out.
    bool accepted = false;
    bool changed = false;
    // True while the program itself writes the field, so that its EN_CHANGE is not taken for
    // typing.
    bool initialising = false;
    // 0 is Text, 1 is Hex.
    int format = 0;
    KEYMAPENTRY entry = 0;
    std::string key_label;
};

void ErrorBox(HWND owner, const std::string& text) {
    MessageBoxA(owner, text.c_str(), "Keyboard Error", MB_OK | MB_ICONEXCLAMATION);
}

// The parse of a text with its box shown when it has something to say.
MacroParse Parse(HWND owner, const std::string& text, int format) {
    // The box depends on the message and not on the outcome, so callers still have to test
    // accepted.
    MacroParse parse = ParseMacro(text, format);
    if (!parse.message.empty()) ErrorBox(owner, parse.message);
    return parse;
}

std::string FieldText(HWND dialog) {
    std::array<char, max_text + 1> text{};
    GetDlgItemTextA(dialog, IDC_MACRO_VALUE, text.data(), int(text.size()));
    return text.data();
}

std::string Formatted(const std::vector<BYTE>& bytes, int format) {
    std::array<char, max_text + 1> text{};
    FormatMacro(text.data(), int(text.size()), format, bytes);
    return text.data();
}

// A change notice raised by setting the text arrives before SetDlgItemTextA returns, so the flag
// covers exactly that call.
void SetField(MacroDialogState& state, HWND dialog, const std::string& text) {
    state.initialising = true;
    SetDlgItemTextA(dialog, IDC_MACRO_VALUE, text.c_str());
    state.initialising = false;
}

void CheckFormat(HWND dialog, int format) {
    CheckRadioButton(dialog, IDC_MACRO_TEXT, IDC_MACRO_HEX,
                     format ? IDC_MACRO_HEX : IDC_MACRO_TEXT);
}

// Switches notation by way of the bytes: the field is parsed in the old format and written again
// in the new one. Going from Text to Hex, it is parsed with format 0 and rewritten with format 1.
// If the parse fails, the text stays and the radio button goes back to the old format.
void FormatClicked(MacroDialogState& state, HWND dialog, int format) {
    if (format == state.format) return;
    const MacroParse parse = Parse(dialog, FieldText(dialog), state.format);
    if (!parse.accepted) {
        CheckFormat(dialog, state.format);
        return;
    }
    state.format = format;
    CheckFormat(dialog, format);
    // A switch of format is not an edit, so changed comes out as it went in.
    const bool changed = state.changed;
    SetField(state, dialog, Formatted(parse.bytes, format));
    state.changed = changed;
}

// An unchanged or empty text still closes with IDOK but leaves accepted false, so the caller keeps
// the chosen format and takes no bytes. A text that does not parse keeps the dialog open with the
// focus in the field.
void OkPressed(MacroDialogState& state, HWND dialog) {
    const std::string text = FieldText(dialog);
    if (!state.changed || text.empty()) {
        EndDialog(dialog, IDOK);
        return;
    }
    const MacroParse parse = Parse(dialog, text, state.format);
    if (!parse.accepted) {
        SetFocus(GetDlgItem(dialog, IDC_MACRO_VALUE));
        return;
    }
    state.bytes = parse.bytes;
    state.accepted = true;
    EndDialog(dialog, IDOK);
}

} // namespace

int AttachMacroDialog(HWND owner, KEYMAPRECORD& record, const std::string& initial_text,
                      KEYMAPENTRY entry, const std::string& key_label,
                      std::vector<BYTE>& out_bytes) {
    MacroDialogState state;
    state.format = record.macro_format ? 1 : 0;
    state.entry = entry;
    state.key_label = key_label;
    // Only a key that already holds a macro starts with text. It is parsed in the record's format
    // first, and a failure returns before any dialog opens.
    if (KME_KIND(entry) == KMK_MACRO) {
        const MacroParse parse = Parse(owner, initial_text, state.format);
        if (!parse.accepted) return 0;
        state.bytes = parse.bytes;
        state.text = initial_text;
    }
    const INT_PTR result = DialogBoxParamA(mapper_state().resources, "MACRO", owner, WsMacroProc,
                                           reinterpret_cast<LPARAM>(&state));
    // Cancel and a dialog that could not be created both end here, leaving the record and
    // out_bytes untouched.
    if (result != IDOK) return 0;
    // Stored before the accepted test, so a format chosen with OK is kept even when no macro was
    // typed.
    record.macro_format = SHORT(state.format);
    if (!state.accepted) return 0;
    out_bytes = state.bytes;
    return 1;
}

} // namespace kbdlay32

using namespace kbdlay32;

// Messages that arrive before WM_INITDIALOG find no state in DWLP_USER and go to the default
// handling.
extern "C" KBDLAY32_API INT_PTR WINAPI WsMacroProc(HWND dialog, UINT message, WPARAM wp,
                                                   LPARAM lp) {
    if (message == WM_INITDIALOG) {
        auto* state = reinterpret_cast<MacroDialogState*>(lp);
        SetWindowLongPtrA(dialog, DWLP_USER, lp);
        if (!state) return TRUE;
        CheckFormat(dialog, state->format);
        SendDlgItemMessageA(dialog, IDC_MACRO_VALUE, EM_LIMITTEXT, max_text, 0);
        const bool macro = KME_KIND(state->entry) == KMK_MACRO;
        SetDlgItemTextA(dialog, IDC_MACRO_KEY, macro ? "Macro" : state->key_label.c_str());
        SetField(*state, dialog, macro ? state->text : std::string());
        state->changed = false;
        SetFocus(GetDlgItem(dialog, IDC_MACRO_VALUE));
        // FALSE tells the dialog manager that the focus has been set here; TRUE would let it move
        // the focus to its own choice.
        return FALSE;
    }
    auto* state = reinterpret_cast<MacroDialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    if (!state || message != WM_COMMAND) return FALSE;
    switch (LOWORD(wp)) {
    case IDC_MACRO_VALUE:
        if (HIWORD(wp) == EN_CHANGE && !state->initialising) {
            state->changed = true;
            // In Hex each change is checked at once, but the box only warns: the text stays, and
            // OK decides whether it parses.
            if (state->format == 1) {
                const std::string box = CheckHexText(FieldText(dialog));
                if (!box.empty()) ErrorBox(dialog, box);
            }
        }
        return TRUE;
    case IDC_MACRO_TEXT:
        FormatClicked(*state, dialog, 0);
        return TRUE;
    case IDC_MACRO_HEX:
        FormatClicked(*state, dialog, 1);
        return TRUE;
    case IDOK:
        OkPressed(*state, dialog);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_MACRO_HELP:
        OpenHelpContext(dialog, 432);
        return TRUE;
    default:
        return FALSE;
    }
}
