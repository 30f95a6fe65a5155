// Emulation Setup (emulation, terminal ID, telnet terminal type, scan-code mode, remote
// character set, with the keyboard map of the emulation's family) and Communications Setup
// (answerback message in caret notation, its conceal flag, auto answerback, online, bell).
#include "app_state.h"
#include "dialog_buttons.h"
#include "caret_notation.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "kbdlay32.h"
#include "kvtut32.h"
#include "resource_ids.h"
#include "setup_dialogs.h"
#include "setup_fonts.h"
#include "term_session.h"

#include <array>
#include <string>

namespace trmvue32 {
namespace {

// Runs the emulation and communications dialogs, both of which edit the working session profile.
// Each keeps its unsaved choices in a file-level state object that is reset when the dialog opens,
// so one instance of each can run at a time. On OK the emulation dialog first switches the
// keyboard map, the step that can fail, and only then updates the modes, font character set and
// remaining fields. The communications dialog keeps the real answerback text beside the displayed
// one, so that a concealed message can be stored without being shown.
constexpr int kPcAnsi = 4;
constexpr int kFeatureTerminalId = 1;
constexpr int kFeaturePalette = 2;
constexpr int kFeatureScanCodes = 4;
constexpr UINT kEmulationCaption = 1004;
constexpr UINT kNoFamilyMap = 1161;

// Choices made while the dialog is open; the profile gets them on OK. Once term_type_edited is
// set, choosing another emulation no longer replaces the terminal type text.
struct EmulationState {
    int selected = 0;
    int family = 0;
    int code_set = 0;
    bool term_type_edited = false;
};
EmulationState g_emulation;

// Takes the first entry of a comma-separated list. Without a comma, find gives npos and the whole
// text is returned; a null list gives an empty string.
std::string default_term_type(int mode) {
    const char* types = EmuTermTypes(mode);
    std::string list = types != nullptr ? types : "";
    return list.substr(0, list.find(','));
}

bool code_sets_in_use() {
    return EmuWiredServices().code_sets().loaded();
}

// VT52 and VT220 8-bit cannot be chosen while remote character sets are in use.
int allowed(int mode) {
    if (code_sets_in_use() && (mode == 0 || mode == 3)) return 2;
    return mode;
}

// The terminal ID group and the scan-code box follow the mode's feature flags, so this must run
// again whenever the selection changes.
void enable_features(HWND dialog, int mode) {
    const bool id = EmuModeFeatures(mode, kFeatureTerminalId) != 0;
    for (int control : {IDC_EMU_ID_GROUP, IDC_EMU_VT220, IDC_EMU_VT100})
        EnableWindow(GetDlgItem(dialog, control), id);
    EnableWindow(GetDlgItem(dialog, IDC_EMU_SCAN_CODES),
                 EmuModeFeatures(mode, kFeatureScanCodes) != 0);
}

// The row index serves as the mode number, so the list must keep the order in which it was filled.
// LB_SETCURSEL sends no LBN_SELCHANGE, so callers update the stored selection themselves.
void select_emulation(HWND dialog, int mode) {
    SendDlgItemMessageA(dialog, IDC_EMU_LIST, LB_SETCURSEL, WPARAM(mode), 0);
}

// The session's key map follows the emulation's family; false (the old map back) when the
// family's default map cannot be loaded.
bool switch_key_map_family(HWND dialog, int family) {
    TermSession* s = term_session();
    // Without a session, or when the family already matches, there is nothing to load and the
    // caller may go on.
    if (s == nullptr || s->key_map_record.family == family) return true;
    KEYMAPRECORD& r = s->key_map_record;
    const WORD old_family = r.family;
    // A copy of the name is needed because the record itself is handed to the loader, and the
    // failure path must still be able to name the old map.
    const std::string old_name = r.key_file_name;
    r.family = WORD(family);
    std::array<char, KM_NAME_SIZE> name{};
    ConvertKeyFileName(family, r.keyboard_size, r.layout, name.data());
    if (SetupGUIKeyboardMap(dialog, &r, name.data())) {
        // The family's standard keypad goes with its keyboard map, in the session's record too,
        // so that Utilities > Keypad opens it before any profile is loaded.
        const char* keypad = family == 1 ? "STDPC.DQV" : "STD.DQV";
        // The profile and the session record change only after the map has loaded, so the failure
        // path has just the family and the old map to put back.
        set_field_text(app().working.keyboard_map, name.data());
        set_field_text(app().working.keypad_map, keypad);
        lstrcpynA(r.pad_file_name, keypad, KM_NAME_SIZE);
        // The open mapper windows show the new family's maps; Setup's OK does not catch it, as
        // the families then match.
        RecreateMapperWindows();
        return true;
    }
    // The family is restored before the old map is loaded again, since the loader receives the
    // same record.
    r.family = old_family;
    std::array<char, KM_NAME_SIZE> old{};
    lstrcpynA(old.data(), old_name.c_str(), int(old.size()));
    SetupGUIKeyboardMap(dialog, &r, old.data());
    MessageBoxA(dialog, ResString(kNoFamilyMap).c_str(), ResString(kEmulationCaption).c_str(),
                MB_ICONEXCLAMATION);
    return false;
}

} // namespace

// Emulation 0 sets the VT52 bit and leaves the other two bits as they were. Emulations 2 and 3
// both set bit 0x0001 of the second word and differ in bit 0x0010 of the third, set for 2 and
// clear for 3. Other values clear the 0x0001 bit and leave 0x0010 alone.
void EmulationApplyModes(SessionProfile& p, int emulation) {
    p.emulation = std::int16_t(emulation);
    SetModeBit(p.mode_word1, kMode1Vt52, emulation == 0);
    if (emulation == 0) return;
    if (emulation == 2 || emulation == 3) {
        SetModeBit(p.mode_word2, 0x0001, true);
        SetModeBit(p.mode_word3, 0x0010, emulation == 2);
    } else {
        SetModeBit(p.mode_word2, 0x0001, false);
    }
}

INT_PTR CALLBACK EmulationDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    SessionProfile& p = app().working;
    EmulationState& st = g_emulation;
    switch (message) {
    case WM_INITDIALOG: {
        st = EmulationState{};
        // A stored emulation outside 0 to 4 falls back to 0, so the value is usable as a list row.
        st.selected = p.emulation >= 0 && p.emulation <= 4 ? int(p.emulation) : 0;
        st.family = st.selected == kPcAnsi ? 1 : 0;
        st.code_set = p.remote_charset;
        CheckRadioButton(dialog, IDC_EMU_VT220, IDC_EMU_VT100,
                         (p.terminal_id & 1) != 0 ? IDC_EMU_VT100 : IDC_EMU_VT220);
        const std::string type(field_text(p.terminal_type));
        SetDlgItemTextA(dialog, IDC_EMU_TERM_TYPE,
                        (type.empty() ? default_term_type(st.selected) : type).c_str());
        CheckDlgButton(dialog, IDC_EMU_SCAN_CODES, p.scan_code_mode != 0 ? 1 : 0);
        for (int mode = 0; mode < EmuModeCount(); ++mode)
            SendDlgItemMessageA(dialog, IDC_EMU_LIST, LB_ADDSTRING, 0, LPARAM(EmuModeName(mode)));
        const bool sets = code_sets_in_use();
        EnableWindow(GetDlgItem(dialog, IDC_EMU_CHARSETS), sets);
        EnableWindow(GetDlgItem(dialog, IDC_EMU_CHARSET_LABEL), sets);
        if (sets) {
            st.selected = allowed(st.selected);
            const CodeSetLibrary& library = EmuWiredServices().code_sets();
            const CodeSetRecord* first = library.services().CCSSGetCodeSetTable(0);
            // A null table adds no rows. A set without a name still adds an empty row, so that row
            // numbers stay equal to code set indexes.
            for (int i = 0; first != nullptr && i < library.code_set_count(); ++i)
                SendDlgItemMessageA(dialog, IDC_EMU_CHARSETS, LB_ADDSTRING, 0,
                                    LPARAM(first[i].name != nullptr ? first[i].name : ""));
            SendDlgItemMessageA(dialog, IDC_EMU_CHARSETS, LB_SETCURSEL, WPARAM(st.code_set), 0);
        }
        select_emulation(dialog, st.selected);
        enable_features(dialog, st.selected);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        const int code = HIWORD(wparam);
        if (id == IDC_EMU_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            const LRESULT row = SendDlgItemMessageA(dialog, IDC_EMU_LIST, LB_GETCURSEL, 0, 0);
            // LB_GETCURSEL returns a negative value when no row is selected, and the previous
            // choice then stands.
            if (row >= 0) {
                const int mode = allowed(int(row));
                // A mode that is not allowed moves the highlight too: with code sets loaded,
                // clicking row 0 or 3 selects row 2.
                if (mode != int(row)) select_emulation(dialog, mode);
                if (mode != st.selected) {
                    st.selected = mode;
                    if (!st.term_type_edited)
                        SetDlgItemTextA(dialog, IDC_EMU_TERM_TYPE, default_term_type(mode).c_str());
                }
                enable_features(dialog, st.selected);
            }
            // Posting OK lets this selection be recorded first, then closes the dialog through the
            // same path as the button.
            if (code == LBN_DBLCLK) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        if (id == IDC_EMU_CHARSETS && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            const LRESULT row = SendDlgItemMessageA(dialog, IDC_EMU_CHARSETS, LB_GETCURSEL, 0, 0);
            if (row >= 0) st.code_set = int(row);
            if (code == LBN_DBLCLK) PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        if (id == IDC_EMU_TERM_TYPE && code == EN_CHANGE) {
            // Setting the text from code also raises EN_CHANGE. The focus test tells typing from
            // that, because the list has the focus while a new emulation is being picked.
            if (GetFocus() == GetDlgItem(dialog, IDC_EMU_TERM_TYPE)) st.term_type_edited = true;
            return TRUE;
        }
        if (AnswerCancelOrHelp(dialog, id, IDC_HELP_BUTTON, 0xE413)) return TRUE;
        if (id != IDOK) return FALSE;
        // This runs before any other change because it is the step that can fail; the dialog then
        // ends with 0 instead of 1.
        if (!switch_key_map_family(dialog, st.selected == kPcAnsi ? 1 : 0)) {
            // Nothing else changes: the emulation stays as it was.
            EndDialog(dialog, 0);
            return TRUE;
        }
        // EndDialog only marks the dialog for closing, so its controls can still be read below
        // until this procedure returns.
        EndDialog(dialog, 1);
        EmulationApplyModes(p, st.selected);
        const std::uint8_t charset_before = p.font_charset;
        p.font_charset = std::uint8_t(st.selected == kPcAnsi ? 255 : 0);
        // A face of the new character set, or the line-drawing face, with the menu checks.
        if (p.font_charset != charset_before)
            SetupFontsCharsetChanged(app().setup_window, charset_before);
        p.terminal_id = IsDlgButtonChecked(dialog, IDC_EMU_VT100) == BST_CHECKED ? 1 : 0;
        // Only typed text is stored, up to 31 characters. A default that was merely displayed is
        // not written to the profile.
        if (st.term_type_edited) {
            std::array<char, 32> type{};
            GetDlgItemTextA(dialog, IDC_EMU_TERM_TYPE, type.data(), int(type.size()));
            set_field_text(p.terminal_type, type.data());
        }
        p.scan_code_mode = IsDlgButtonChecked(dialog, IDC_EMU_SCAN_CODES) == BST_CHECKED ? 1 : 0;
        p.remote_charset = std::uint8_t(st.code_set);
        // A mode without the palette feature resets the palette choice to 0.
        if (EmuModeFeatures(st.selected, kFeaturePalette) == 0) p.colour_palette = 0;
        return TRUE;
    }
    default:
        return FALSE;
    }
}

namespace {

// The real text is in caret notation, while shown is what the field displays, either the same text
// or asterisks. The updating flag marks changes made by the dialog itself.
struct CommState {
    std::string shown;
    std::string real;
    bool enabled = false;
    bool concealed = false;
    bool online = false;
    bool bell = false;
    bool updating = false;
};
CommState g_comm;

// The edit control sends EN_CHANGE before SetDlgItemTextA returns, so the flag covers the whole
// notification. Without it, the asterisks would be taken for typing and the message would be
// erased.
void show_answerback(HWND dialog, const std::string& text) {
    g_comm.updating = true;
    SetDlgItemTextA(dialog, IDC_COMM_ANSWERBACK, text.c_str());
    g_comm.updating = false;
}

std::string field_of(HWND dialog) {
    std::array<char, 256> text{};
    GetDlgItemTextA(dialog, IDC_COMM_ANSWERBACK, text.data(), int(text.size()));
    return text.data();
}

void store_answerback(SessionProfile& p, const std::string& caret_text) {
    // The record's field holds 31 bytes and its terminator.
    const std::string raw = CaretDecode(caret_text, 31);
    // Clearing the field first keeps the tail of a longer old message from remaining behind a
    // shorter new one.
    p.answerback.fill(0);
    set_field_text(p.answerback, raw);
}

} // namespace

INT_PTR CALLBACK CommDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    SessionProfile& p = app().working;
    CommState& st = g_comm;
    switch (message) {
    case WM_INITDIALOG: {
        st = CommState{};
        st.enabled = (p.mode_word3 & 0x0004) != 0;
        CheckDlgButton(dialog, IDC_COMM_ENABLE, st.enabled ? 1 : 0);
        // Under VT52 the answerback controls are disabled, but their flags are still loaded, so OK
        // writes the same bits back.
        if ((p.mode_word1 & kMode1Vt52) != 0)
            for (int control : {IDC_COMM_GROUP, IDC_COMM_LABEL, IDC_COMM_ANSWERBACK,
                                IDC_COMM_ENABLE, IDC_COMM_CONCEAL})
                EnableWindow(GetDlgItem(dialog, control), FALSE);
        st.concealed = (p.mode_word3 & 0x0008) != 0;
        CheckDlgButton(dialog, IDC_COMM_CONCEAL, st.concealed ? 1 : 0);
        // Concealment cannot be unticked, which would reveal the message; typing a new one is the
        // way out.
        if (st.concealed) EnableWindow(GetDlgItem(dialog, IDC_COMM_CONCEAL), FALSE);
        const std::string_view raw = field_text(p.answerback);
        st.real = CaretEncode({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()});
        // There is one asterisk for each raw byte, not for each caret character: "AB^M" is four
        // characters but three bytes, so it shows as three asterisks.
        st.shown = st.concealed ? std::string(raw.size(), '*') : st.real;
        show_answerback(dialog, st.shown);
        st.online = (p.mode_word1 & kMode1Local) == 0;
        CheckDlgButton(dialog, IDC_COMM_ONLINE, st.online ? 1 : 0);
        st.bell = (p.mode_word3 & 0x0020) != 0;
        CheckDlgButton(dialog, IDC_COMM_BELL, st.bell ? 1 : 0);
        SetFocus(GetDlgItem(dialog, IDC_COMM_ANSWERBACK));
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_COMM_ANSWERBACK:
            if (HIWORD(wparam) != EN_CHANGE || st.updating) return TRUE;
            if (!st.concealed) {
                st.real = st.shown = field_of(dialog);
            } else {
                // Typing into a concealed message replaces it: it is revealed as empty.
                st.concealed = false;
                CheckDlgButton(dialog, IDC_COMM_CONCEAL, 0);
                EnableWindow(GetDlgItem(dialog, IDC_COMM_CONCEAL), TRUE);
                st.real.clear();
                st.shown.clear();
                show_answerback(dialog, "");
            }
            return TRUE;
        case IDC_COMM_ENABLE:
            st.enabled = IsDlgButtonChecked(dialog, IDC_COMM_ENABLE) == BST_CHECKED;
            return TRUE;
        case IDC_COMM_ONLINE:
            st.online = IsDlgButtonChecked(dialog, IDC_COMM_ONLINE) == BST_CHECKED;
            return TRUE;
        case IDC_COMM_BELL:
            st.bell = IsDlgButtonChecked(dialog, IDC_COMM_BELL) == BST_CHECKED;
            return TRUE;
        case IDC_COMM_CONCEAL:
            if (!st.concealed) {
                st.concealed = true;
                CheckDlgButton(dialog, IDC_COMM_CONCEAL, 1);
                EnableWindow(GetDlgItem(dialog, IDC_COMM_CONCEAL), FALSE);
                // The real text must be read before the asterisks overwrite the field, as
                // afterwards this copy is the sole source for OK.
                st.real = field_of(dialog);
                st.shown = std::string(CaretDecode(st.real, 255).size(), '*');
                show_answerback(dialog, st.shown);
            }
            return TRUE;
        case IDOK:
            SetModeBit(p.mode_word3, 0x0004, st.enabled);
            SetModeBit(p.mode_word3, 0x0008, st.concealed);
            // While concealed the field contains asterisks, so the kept text is stored; otherwise
            // the field is read afresh.
            store_answerback(p, st.concealed ? st.real : field_of(dialog));
            // The profile bit means local, the opposite of the box, so it is negated here as it
            // was on loading.
            SetModeBit(p.mode_word1, kMode1Local, !st.online);
            SetModeBit(p.mode_word3, 0x0020, st.bell);
            EndDialog(dialog, 1);
            return TRUE;
        default:
            return AnswerCancelOrHelp(dialog, LOWORD(wparam), IDC_HELP_BUTTON, 0xE412);
        }
    default:
        return FALSE;
    }
}

} // namespace trmvue32
