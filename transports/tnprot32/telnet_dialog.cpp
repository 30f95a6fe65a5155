// The "Telnet Options" dialog and ServiceUpdateControls, which fills a settings block with the
// defaults or runs the dialog on it, renegotiating a live session's options after OK.
#include "telnet_dialog_ids.h"
#include "telnet_service.h"

#include <string>

#include "win/kernel.h"
#include "win/resource.h"
#include "win/user/dialogs.h"

namespace tnprot32 {
namespace {

// Edits a telnet settings block through a modal dialog. ServiceUpdateControls prepares the block,
// leaves it in the service state's dialog_block and runs the dialog, whose procedure picks it up
// there. Opening copies the block into the controls, clicks change only the controls, and OK
// copies them back and ends with 1. That result decides whether a connected session renegotiates
// and what the caller is told.
constexpr UINT kPortOutOfRange = 122;
constexpr int kBadVersion = -102;
// Also the answer when the caller passes no pointer for the block.
constexpr int kOutOfMemory = -127;

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Line editing happens here, so the host may neither echo nor see raw binary while it is on.
void force_line_editing_choices(HWND dialog) {
    CheckRadioButton(dialog, IDC_CHAR_ASCII, IDC_CHAR_BINARY, IDC_CHAR_ASCII);
    CheckRadioButton(dialog, IDC_ECHO_PC, IDC_ECHO_REMOTE, IDC_ECHO_PC);
    // Setting a radio button from code does not run the click handler, so the end-of-line buttons
    // that an earlier binary choice disabled are enabled again here.
    enable(dialog, IDC_EOL_CR_ONLY, true);
    enable(dialog, IDC_EOL_CRLF, true);
    enable(dialog, IDC_CHAR_BINARY, false);
    enable(dialog, IDC_ECHO_REMOTE, false);
}

bool session_is_live(int session) {
    const Slot* slot = slot_of(session);
    return slot && (slot->state == SlotState::Connecting || slot->state == SlotState::Connected);
}

// Values outside the known pair fall to the side that fill_defaults uses: CR LF, ASCII and remote
// echo. An end_of_line of 7 shows as CR LF and is stored as 1 after OK.
void show_block(HWND dialog, const TelnetControls& block, int session) {
    const int end_of_line = block.end_of_line == 0 ? IDC_EOL_CR_ONLY : IDC_EOL_CRLF;
    CheckRadioButton(dialog, IDC_EOL_CR_ONLY, IDC_EOL_CRLF, end_of_line);
    CheckRadioButton(dialog, IDC_CHAR_ASCII, IDC_CHAR_BINARY,
                     block.character_type == 1 ? IDC_CHAR_BINARY : IDC_CHAR_ASCII);
    CheckRadioButton(dialog, IDC_ECHO_PC, IDC_ECHO_REMOTE,
                     block.echo_from == 0 ? IDC_ECHO_PC : IDC_ECHO_REMOTE);
    CheckDlgButton(dialog, IDC_LINE_EDITING, block.line_editing ? BST_CHECKED : BST_UNCHECKED);
    // The cast to WORD undoes the signed storage: -15536 shows as 50000, where plain sign
    // extension would show 4294951760.
    SetDlgItemInt(dialog, IDC_HOST_PORT, UINT(WORD(block.header.port)), FALSE);
    // The port of a connection already made or being made cannot change any more.
    if (session_is_live(session)) enable(dialog, IDC_HOST_PORT, false);
    if (block.character_type == 1) {
        enable(dialog, IDC_EOL_CR_ONLY, false);
        enable(dialog, IDC_EOL_CRLF, false);
    }
    // Has to follow the binary step: a block with both settings on ends up as ASCII with the
    // end-of-line buttons enabled.
    if (block.line_editing) force_line_editing_choices(dialog);
    SetFocus(GetDlgItem(dialog, end_of_line));
}

// A port is a decimal number from 0 to 65535 (0 stands for the telnet port).
bool read_port(HWND dialog, WORD& port) {
    char text[16] = {};
    GetDlgItemText(dialog, IDC_HOST_PORT, text, sizeof text);
    std::string_view digits(text);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    // Five digits keep the value at 99999 or less, so the sum cannot overflow. Leading zeros count
    // as digits: "000023" is refused.
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + unsigned(c - '0');
    }
    // Catches the five-digit numbers that are too large, such as 65536.
    if (value > 65535) return false;
    port = WORD(value);
    return true;
}

void store_and_end(HWND dialog, TelnetControls& block) {
    block.end_of_line = checked(dialog, IDC_EOL_CR_ONLY) ? 0 : 1;
    block.echo_from = checked(dialog, IDC_ECHO_PC) ? 0 : 1;
    block.character_type = checked(dialog, IDC_CHAR_BINARY) ? 1 : 0;
    block.line_editing = checked(dialog, IDC_LINE_EDITING) ? 1 : 0;
    WORD port = 0;
    // A bad port leaves the dialog open: the message is shown, the focus returns to the port field
    // and EndDialog is not reached.
    if (!read_port(dialog, port)) {
        char text[81] = {};
        LoadString(service_state().resources, kPortOutOfRange, text, sizeof text);
        MessageBox(dialog, text, "", MB_OK);
        SetFocus(GetDlgItem(dialog, IDC_HOST_PORT));
        return;
    }
    block.header.port = SHORT(port);
    // ServiceUpdateControls takes exactly 1 as acceptance.
    EndDialog(dialog, 1);
}

} // namespace
} // namespace tnprot32

using namespace tnprot32;

extern "C" INT_PTR CALLBACK TelnetControlsDialog(HWND dialog, UINT message, WPARAM wparam,
                                                 LPARAM lparam) {
    // The block comes from the service state because lparam carries the session number, and that
    // only with WM_INITDIALOG.
    TelnetControls* block = service_state().dialog_block;
    switch (message) {
    case WM_INITDIALOG:
        // Without a block there is nothing to edit, so the dialog ends as if cancelled.
        if (!block) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        show_block(dialog, *block, int(lparam));
        return FALSE; // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_EOL_CR_ONLY:
        case IDC_EOL_CRLF:
            CheckRadioButton(dialog, IDC_EOL_CR_ONLY, IDC_EOL_CRLF, LOWORD(wparam));
            return TRUE;
        case IDC_ECHO_PC:
        case IDC_ECHO_REMOTE:
            CheckRadioButton(dialog, IDC_ECHO_PC, IDC_ECHO_REMOTE, LOWORD(wparam));
            return TRUE;
        case IDC_CHAR_ASCII:
        case IDC_CHAR_BINARY: {
            CheckRadioButton(dialog, IDC_CHAR_ASCII, IDC_CHAR_BINARY, LOWORD(wparam));
            // The end-of-line choice applies to ASCII only. Disabled buttons keep their check
            // mark, so the choice is still stored on OK.
            const bool ascii = LOWORD(wparam) == IDC_CHAR_ASCII;
            enable(dialog, IDC_EOL_CR_ONLY, ascii);
            enable(dialog, IDC_EOL_CRLF, ascii);
            return TRUE;
        }
        case IDC_LINE_EDITING:
            // Nothing here sets the check mark, so the box must toggle itself before it notifies;
            // the state read is the one after the click.
            if (checked(dialog, IDC_LINE_EDITING)) {
                force_line_editing_choices(dialog);
            } else {
                // Turning line editing off only makes the choices available again; ASCII and PC
                // echo stay selected, and earlier choices are not restored.
                enable(dialog, IDC_CHAR_BINARY, true);
                enable(dialog, IDC_ECHO_REMOTE, true);
            }
            return TRUE;
        case IDOK:
            if (block) store_and_end(dialog, *block);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

// With no owner window the block is just reset to the defaults and the result is 0. With one, the
// dialog runs, and the result is 0 unless the user accepts; then it is 1, or the protocol's flags
// when the session exists. A block allocated here is handed to the caller through controls and is
// not freed here.
extern "C" int WINAPI ServiceUpdateControls(int session, TermControls** controls, HWND owner) {
    if (!controls) return kOutOfMemory;
    auto* block = reinterpret_cast<TelnetControls*>(*controls);
    if (!block) {
        // GPTR zeroes the memory, which matters because fill_defaults does not set fields such as
        // break_char.
        block = static_cast<TelnetControls*>(GlobalAlloc(GPTR, sizeof(TelnetControls)));
        if (!block) return kOutOfMemory;
        fill_defaults(*block);
        *controls = &block->header;
    }
    // Version 0 asks for defaults, and a missing owner forces them whatever the version. Otherwise
    // only version 41 passes: a block marked 40 is refused unchanged.
    if (block->header.version == 0 || !owner)
        fill_defaults(*block);
    else if (block->header.version != TERM_CONTROLS_VERSION)
        return kBadVersion;
    if (!owner) return 0;

    ServiceState& st = service_state();
    // A dialog opened from inside another one (a window procedure runs during the modal loop)
    // hands the block back when it ends.
    TelnetControls* const outer = st.dialog_block;
    st.dialog_block = block;
    const INT_PTR result = DialogBoxParam(st.resources, MAKEINTRESOURCE(IDD_TELNET_OPTIONS), owner,
                                          TelnetControlsDialog, LPARAM(session));
    st.dialog_block = outer;
    // The slot is looked up after the dialog, since the session may have gone during the modal
    // loop. Session 0 means settings without a session.
    Slot* slot = session != 0 ? slot_of(session) : nullptr;
    if (!slot || !slot->session) return result == 1 ? 1 : 0;
    // Anything but 1 counts as no change, including the -1 that DialogBoxParam gives when it
    // cannot create the dialog.
    if (result != 1) return 0;
    // The session may be closed by a window procedure while the requests go out.
    std::shared_ptr<Session> keep = slot->session;
    // A session still connecting sends no requests here; its flags are returned as they stand.
    if (slot->state == SlotState::Connected) keep->protocol.renegotiate_settings();
    return keep->protocol.flags();
}
