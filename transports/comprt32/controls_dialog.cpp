// The "Serial Controls" dialog: shows the current settings block, checks the numbers typed in
// and stores them on OK. For a live session the port, set-up string and buffer size stay fixed.
#include "serial_service.h"

#include "comprt_ids.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "win/user.h"
#include "win/user/controls.h"
#include "win/user/dialogs.h"

namespace comprt32 {

namespace {

// Moves the settings block into the dialog's controls and back. The dialog procedure finds the
// block and the session in the shared service state, which must be set before the dialog opens:
// WM_INITDIALOG fills the controls from the block, and OK checks and stores them, ending the
// dialog only if all checks pass. Lists work by position, an item's index plus a base being the
// stored value. So these texts must keep the order of the kBaudRates table that
// apply_line_settings indexes, where index 4 is 2400 in both.
constexpr const char* kBaudTexts[] = {"110",  "300",   "600",   "1200",  "2400", "4800",
                                      "9600", "14400", "19200", "38400", "57600"};
constexpr int kParityCount = 5;
constexpr int kStopBitsCount = 3;
constexpr int kFlowControlCount = 4;
// Flow control values run from 300 to 303, in the order of the list's strings; the first two are
// the ones apply_line_settings tests for.
constexpr SHORT kFirstFlowControl = 300;
// One byte of the field is kept for the terminating zero.
constexpr UINT kMaxSetupLength = sizeof(AsyncControls::setup_string) - 1;
constexpr UINT kMaxBufferSize = 9999;
constexpr UINT kMaxWaitSeconds = 9999;
constexpr UINT kMaxBreakLength = 999;

// True when the dialog was opened for a session that has a slot; the answer holds for the dialog's
// whole run, since the session number is set before it and cleared after.
bool live_session() {
    return live_slot(service_state().dialog_session) != nullptr;
}

// Adds the items in index order and selects one by index. An index outside the list, such as -1
// from a port of 0, leaves the list without a selection, and selected_value then keeps the field's
// old value.
void fill_list(HWND dialog, int id, int count, auto item_text, SHORT selected) {
    for (int i = 0; i < count; ++i) {
        const std::string text = item_text(i);
        SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    SendDlgItemMessage(dialog, id, CB_SETCURSEL, WPARAM(selected), 0);
}

void fill_string_list(HWND dialog, int id, UINT first_string, int count, SHORT selected) {
    fill_list(
        dialog, id, count, [&](int i) { return load_text(first_string + UINT(i)); }, selected);
}

// The list's selection plus base, or the field's value when the list has no selection. (The
// block's fields are packed at odd offsets, so they are passed by value, never by reference.)
SHORT selected_value(HWND dialog, int id, SHORT base, SHORT field) {
    // CB_GETCURSEL gives CB_ERR, which is negative, when nothing is selected. With base 4,
    // selecting the fourth item (index 3) gives a word length of 7.
    const LRESULT selected = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    return selected >= 0 ? SHORT(selected + base) : field;
}

void enable(HWND dialog, int id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

void enable_carrier_fields(HWND dialog, bool on) {
    enable(dialog, IDC_CARRIER_SECONDS, on);
    enable(dialog, IDC_REDIAL, on);
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void check(HWND dialog, int id, SHORT value) {
    CheckDlgButton(dialog, id, value ? BST_CHECKED : BST_UNCHECKED);
}

// Shows a check's message and puts the focus where the user must correct it.
void refuse(HWND dialog, UINT message, int field) {
    MessageBox(dialog, load_text(message).c_str(), "", MB_OK);
    SetFocus(GetDlgItem(dialog, field));
}

// A number typed in a field: the value when it is one within 1..high.
bool read_number(HWND dialog, int id, UINT high, UINT& value) {
    // An empty field, text that is no number or one too large leaves translated FALSE. The value
    // is overwritten even on failure, so callers use it only after a true result.
    BOOL translated = FALSE;
    value = GetDlgItemInt(dialog, id, &translated, FALSE);
    return translated && value >= 1 && value <= high;
}

void initialise(HWND dialog) {
    const AsyncControls& c = *service_state().dialog_controls;
    const bool live = live_session();
    if (live)
        for (int id :
             {IDC_COMM_PORT, IDC_MODEM_SETUP, IDC_BUFFER_SIZE, IDC_SETUP_FRAME, IDC_SETUP_TITLE,
              IDC_COMM_PORT_LABEL, IDC_MODEM_SETUP_LABEL, IDC_BUFFER_SIZE_LABEL})
            enable(dialog, id, false);
    if (live || !c.carrier_detect) enable_carrier_fields(dialog, false);

    // Going through WORD keeps a negative SHORT from being sign-extended: -1 shows as 65535, not
    // 4294967295.
    SetDlgItemInt(dialog, IDC_BUFFER_SIZE, UINT(WORD(c.header.buffer_size)), FALSE);
    SetDlgItemInt(dialog, IDC_BREAK_LENGTH, UINT(WORD(c.break_length)), FALSE);
    SetDlgItemInt(dialog, IDC_CARRIER_SECONDS, UINT(WORD(c.carrier_seconds)), FALSE);
    SendDlgItemMessage(dialog, IDC_MODEM_SETUP, EM_LIMITTEXT, kMaxSetupLength, 0);
    // The stored string may fill its field with no terminator, so the length is bounded by the
    // field before a terminated copy is made for the control.
    const std::string setup(c.setup_string, strnlen(c.setup_string, sizeof c.setup_string));
    SetDlgItemText(dialog, IDC_MODEM_SETUP, setup.c_str());
    check(dialog, IDC_PARITY_IN, c.parity_in);
    check(dialog, IDC_CARRIER_DETECT, c.carrier_detect);
    check(dialog, IDC_REDIAL, c.redial);
    check(dialog, IDC_LOCAL_ECHO, c.local_echo);

    // Makes an item_text function that counts up from base; number(4) with five items gives 4 to
    // 8, and a word length of 8 selects index 4.
    auto number = [](int base) { return [base](int i) { return std::to_string(base + i); }; };
    fill_list(dialog, IDC_COMM_PORT, kSlotCount, number(1), SHORT(c.header.port - 1));
    fill_list(
        dialog, IDC_BAUD_RATE, int(std::size(kBaudTexts)),
        [](int i) { return std::string(kBaudTexts[i]); }, c.baud_index);
    fill_list(dialog, IDC_WORD_LENGTH, 5, number(4), SHORT(c.word_length - 4));
    fill_string_list(dialog, IDC_PARITY_OUT, IDS_PARITY_FIRST, kParityCount, c.parity_out);
    fill_string_list(dialog, IDC_STOP_BITS, IDS_STOP_BITS_FIRST, kStopBitsCount, c.stop_bits);
    fill_string_list(dialog, IDC_FLOW_CONTROL, IDS_FLOW_CONTROL_FIRST, kFlowControlCount,
                     SHORT(c.flow_control - kFirstFlowControl));
    SetFocus(GetDlgItem(dialog, IDC_WORD_LENGTH));
}

// Stores the fields in order; a value that fails its check is not stored, and the fields
// before it keep their new values, as the user sees them.
bool store(HWND dialog) {
    // Writes straight into the block the caller passed or was given, so a refusal further down
    // does not undo what is already stored, and a later cancel does not either.
    AsyncControls& c = *service_state().dialog_controls;
    c.header.port = selected_value(dialog, IDC_COMM_PORT, 1, c.header.port);
    UINT value = 0;
    // The upper limits of the three number fields all fit a SHORT, so the casts after the checks
    // lose nothing.
    if (!read_number(dialog, IDC_BUFFER_SIZE, kMaxBufferSize, value)) {
        refuse(dialog, IDS_BUFFER_SIZE_RANGE, IDC_BUFFER_SIZE);
        return false;
    }
    c.header.buffer_size = SHORT(value);
    const bool carrier_detect = checked(dialog, IDC_CARRIER_DETECT);
    // A bad wait time matters only with carrier detect on; with it off, the old number is kept
    // silently and storing goes on.
    if (read_number(dialog, IDC_CARRIER_SECONDS, kMaxWaitSeconds, value)) {
        c.carrier_seconds = SHORT(value);
    } else if (carrier_detect) {
        refuse(dialog, IDS_WAIT_TIME_RANGE, IDC_CARRIER_SECONDS);
        return false;
    }
    c.word_length = selected_value(dialog, IDC_WORD_LENGTH, 4, c.word_length);
    c.stop_bits = selected_value(dialog, IDC_STOP_BITS, 0, c.stop_bits);
    c.parity_out = selected_value(dialog, IDC_PARITY_OUT, 0, c.parity_out);
    c.baud_index = selected_value(dialog, IDC_BAUD_RATE, 0, c.baud_index);
    c.flow_control = selected_value(dialog, IDC_FLOW_CONTROL, kFirstFlowControl, c.flow_control);
    // The dialog has one flow control list for both directions, so a separate input setting in the
    // block is replaced here.
    c.flow_control_in = c.flow_control;
    c.parity_in = checked(dialog, IDC_PARITY_IN);
    c.local_echo = checked(dialog, IDC_LOCAL_ECHO);
    c.carrier_detect = carrier_detect;
    c.redial = checked(dialog, IDC_REDIAL);
    // The buffer is zeroed and copied whole, so a shorter string leaves no remains of the previous
    // one behind its terminator.
    char setup[sizeof c.setup_string] = {};
    GetDlgItemText(dialog, IDC_MODEM_SETUP, setup, sizeof setup);
    std::memcpy(c.setup_string, setup, sizeof setup);
    // Checked last: when the break length is refused, every other field has already been stored.
    if (!read_number(dialog, IDC_BREAK_LENGTH, kMaxBreakLength, value)) {
        refuse(dialog, IDS_BREAK_TIME_RANGE, IDC_BREAK_LENGTH);
        return false;
    }
    c.break_length = SHORT(value);
    return true;
}

} // namespace

} // namespace comprt32

using namespace comprt32;

extern "C" INT_PTR CALLBACK AsyncControlsDialog(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        initialise(dialog);
        return FALSE; // the focus is set
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case IDC_CARRIER_DETECT:
            // Other notifications of the check box are taken as handled but change nothing.
            if (HIWORD(wparam) == BN_CLICKED)
                enable_carrier_fields(dialog, checked(dialog, IDC_CARRIER_DETECT));
            return TRUE;
        case IDOK:
            // ServiceUpdateControls treats 1 as OK. After a refusal the dialog stays open with the
            // focus on the field to correct.
            if (store(dialog)) EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}
