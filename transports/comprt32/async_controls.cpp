// The serial service's settings block: its defaults, the line settings it gives a port, and
// ServiceUpdateControls, which fills it or lets the user edit it in the settings dialog.
#include "serial_service.h"

#include <cstring>

#include "win/serial.h"
#include "win/user.h"
#include "win/user/dialogs.h"

namespace comprt32 {

namespace {

// Supplies the serial settings block with defaults, turns a block into a port's DCB, and runs the
// settings dialog on it. ServiceUpdateControls picks or allocates the block, leaves it in the
// shared service state where the dialog procedure finds it, and shows the dialog only when given
// an owner window. After OK on a live session the line settings go to its open port at once.
constexpr std::array<DWORD, 11> kBaudRates = {110,  300,   600,   1200,  2400, 4800,
                                              9600, 14400, 19200, 38400, 57600};
constexpr SHORT kXonXoff = 300;
constexpr SHORT kCtsRts = 301;
constexpr char kServiceName[] = "ASYNC";

bool in_range(SHORT value, int low, int high) {
    return value >= low && value <= high;
}

} // namespace

void fill_defaults(AsyncControls& block) {
    block.header.version = TERM_CONTROLS_VERSION;
    // The name is copied without its terminator, so clearing the field first is what pads it with
    // zeros.
    std::memset(block.header.service_name, 0, sizeof block.header.service_name);
    std::memcpy(block.header.service_name, kServiceName, sizeof kServiceName - 1);
    block.header.size = sizeof(AsyncControls);
    block.header.buffer_size = 1024;
    block.header.port = 1;
    std::memset(block.setup_string, 0, sizeof block.setup_string);
    block.carrier_detect = 0;
    block.carrier_seconds = 40;
    block.redial = 0;
    // An index into kBaudRates, not a rate: 4 selects 2400.
    block.baud_index = 4;
    block.word_length = 8;
    block.parity_out = NOPARITY;
    block.parity_in = 0;
    block.stop_bits = ONESTOPBIT;
    block.flow_control_in = kXonXoff;
    block.flow_control = kXonXoff;
    block.break_length = 500;
    block.local_echo = 0;
}

bool apply_line_settings(Slot& slot) {
    const AsyncControls& c = *slot.controls;
    // Set before the checks, so the echo choice reaches the slot even when the line settings are
    // then refused.
    slot.read_flags = c.local_echo ? 0 : TERM_READ_REMOTE_ECHO;
    // Values outside their lists (a damaged profile) are refused rather than wrapped into
    // other settings.
    if (!in_range(c.baud_index, 0, int(kBaudRates.size()) - 1) || !in_range(c.word_length, 4, 8) ||
        !in_range(c.parity_out, NOPARITY, SPACEPARITY) ||
        !in_range(c.stop_bits, ONESTOPBIT, TWOSTOPBITS))
        return false;
    // Starts from the port's current state, so DCB fields not assigned below keep the values they
    // had.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(slot.port, &dcb)) return false;
    const int buffer = transmit_limit(c);
    dcb.BaudRate = kBaudRates[size_t(c.baud_index)];
    dcb.ByteSize = BYTE(c.word_length);
    dcb.Parity = BYTE(c.parity_out);
    dcb.fParity = c.parity_in == 1;
    dcb.StopBits = BYTE(c.stop_bits);
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    // RTS is raised for 301 only and XON/XOFF sending is used for 300 only; other flow control
    // values turn both off.
    dcb.fRtsControl = c.flow_control == kCtsRts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    dcb.fInX = c.flow_control_in == kXonXoff;
    dcb.fOutX = c.flow_control == kXonXoff;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    dcb.fNull = FALSE;
    // With a limit of 1024, XON goes out once fewer than 513 bytes wait in the input buffer, and
    // XOFF once its free space drops below 257.
    dcb.XonLim = WORD(buffer / 2 + 1);
    dcb.XoffLim = WORD(buffer / 4 + 1);
    dcb.EvtChar = 0;
    return SetCommState(slot.port, &dcb) != FALSE;
}

} // namespace comprt32

using namespace comprt32;

extern "C" int WINAPI ServiceUpdateControls(int session, TermControls** controls, HWND owner) {
    ServiceState& st = service_state();
    if (!controls) return kNoMemory;
    auto* block = reinterpret_cast<AsyncControls*>(*controls);
    if (block) {
        // Without an owner nobody can edit the block, so it is reset to the defaults whatever
        // version it carries.
        if (block->header.version == 0 || !owner)
            fill_defaults(*block);
        else if (block->header.version != TERM_CONTROLS_VERSION)
            return kBadVersion;
    } else {
        block = static_cast<AsyncControls*>(GlobalAlloc(GPTR, sizeof(AsyncControls)));
        if (!block) return kNoMemory;
        fill_defaults(*block);
        *controls = &block->header;
    }
    st.dialog_controls = block;
    if (!owner) return 0;

    // The dialog learns its session from this field, not from the LPARAM; it is set only while the
    // modal dialog runs.
    st.dialog_session = session;
    const INT_PTR result =
        DialogBoxParam(st.resources, "ASYNCBOX", owner, AsyncControlsDialog, LPARAM(session));
    st.dialog_session = 0;
    Slot* slot = live_slot(session);
    // With no live slot the result is 1 for OK and 0 for cancel or a dialog that could not open. A
    // live session gets its read flags instead.
    if (!slot) return result == 1 ? 1 : 0;
    if (result == 1 && !apply_line_settings(*slot)) {
        release_slot(*slot);
        return kCannotSetCommState;
    }
    return slot->read_flags;
}
