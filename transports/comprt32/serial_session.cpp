// Serial sessions: opening the port, the set-up string and the dial, the carrier wait with its
// redial, cancelling and closing, and the poll that does all the waiting.
#include "serial_service.h"

#include "comprt_ids.h"

#include <cstring>

#include "kvtut32.h"
#include "win/serial.h"
#include "win/user.h"

namespace comprt32 {

namespace {

// Opens a COM port as a session, sends the set-up string and the number, and follows the call
// until it connects, fails or is closed. ServiceSession puts a free slot into PortOpen, and
// ServiceConnect moves it to Connected or WaitingForCarrier. No call here waits for the modem, so
// ServiceTimer must be called repeatedly to move a waiting slot on. Results that come later are
// posted to the slot's window. When the port refuses its settings or a write while connecting, the
// slot is freed and the caller has to start again with ServiceSession.
constexpr std::string_view kRedialPrefix = "ATDT";
constexpr ULONGLONG kRedialPause = 1000;

ULONGLONG now() {
    return GetTickCount64();
}

ULONGLONG carrier_wait(const Slot& slot) {
    const SHORT seconds = slot.controls->carrier_seconds;
    // A setting of 40 gives 40000 ms. Zero or less gives no wait, so the next poll without a
    // carrier already finds the deadline passed.
    return seconds > 0 ? ULONGLONG(seconds) * 1000 : 0;
}

// A settings value of the Async section, read with the service's own key names.
std::string modem_setting(UINT key_id, const char* fallback_key, const char* default_value) {
    std::string section = load_text(IDS_SETTINGS_SECTION);
    std::string key = load_text(key_id);
    if (section.empty()) section = "Async";
    if (key.empty()) key = fallback_key;
    char value[40] = {};
    GetProfileStringKVT(section.c_str(), key.c_str(), default_value, value, sizeof value, 0, 0);
    return value;
}

// The set-up string of the block: at most its field's width, whether or not a NUL ends it.
std::string setup_string(const AsyncControls& controls) {
    const char* text = controls.setup_string;
    return std::string(text, strnlen(text, sizeof controls.setup_string));
}

void end_connect(Slot& slot, int reason) {
    // Releasing the slot resets its window, so the window is copied first and the failure is
    // posted to the copy.
    HWND window = slot.notify;
    const int session = session_of(slot);
    release_slot(slot);
    PostMessage(window, TRM_CONNECTFAILED, WPARAM(service_state().service_handle | session),
                LPARAM(reason));
}

void connected(Slot& slot) {
    slot.state = SlotState::Connected;
    notify(slot, TRM_CONNECTED, 0);
}

} // namespace

void carrier_step(Slot& slot) {
    DWORD lines = 0;
    // The carrier is tested before the deadline, so a call answered just as the time runs out, or
    // during the redial pause, still connects.
    if (GetCommModemStatus(slot.port, &lines) && (lines & MS_RLSD_ON)) {
        connected(slot);
        return;
    }
    notify(slot, TRM_CONNECTING, 0);
    if (now() < slot.carrier_deadline) return;
    if (!slot.controls->redial) {
        end_connect(slot, kNoCarrier);
        return;
    }
    // A redial takes two expired deadlines: the first sends a carriage return to end the old dial
    // and pauses 1000 ms, the second dials the number again and starts a full wait. This repeats
    // until a carrier comes, a write fails or the session is released.
    if (slot.state == SlotState::PausingBeforeRedial) {
        if (!write_text(slot.port, std::string(kRedialPrefix) + slot.number + "\r")) {
            end_connect(slot, kCannotWritePort);
            return;
        }
        slot.carrier_deadline = now() + carrier_wait(slot);
        slot.state = SlotState::WaitingForCarrier;
        return;
    }
    // Any character ends the modem's dial.
    if (!write_text(slot.port, "\r")) {
        end_connect(slot, kCannotWritePort);
        return;
    }
    slot.carrier_deadline = now() + kRedialPause;
    slot.state = SlotState::PausingBeforeRedial;
}

} // namespace comprt32

using namespace comprt32;

extern "C" TermHandle WINAPI ServiceSession(int service_index, TermControls** controls,
                                            HWND notify_window) {
    ServiceState& st = service_state();
    // The index sits above the low byte, which holds the session number: index 2 with port 3 gives
    // 0x203.
    st.service_handle = TermHandle(service_index) << 8;
    if (!controls) return kBadVersion;
    auto* block = reinterpret_cast<AsyncControls*>(*controls);
    if (!block) {
        // The new block is handed over through controls and stays with the caller even when the
        // port cannot be opened below. The slot keeps only a pointer to it, so the block must
        // outlive the session.
        block = static_cast<AsyncControls*>(GlobalAlloc(GPTR, sizeof(AsyncControls)));
        if (!block) return kNoMemory;
        fill_defaults(*block);
        *controls = &block->header;
    } else if (block->header.version == 0) {
        fill_defaults(*block);
    } else if (block->header.version != TERM_CONTROLS_VERSION) {
        return kBadVersion;
    }
    const int port_number = block->header.port;
    Slot* slot = slot_of(port_number);
    if (!slot) return kPortNotPresent;
    if (slot->state != SlotState::Free) return kPortInUse;

    char name[] = "COM0";
    // slot_of has already limited the number to 1 to 4, so one digit is enough: 3 gives COM3.
    name[3] = char('0' + port_number);
    HANDLE port =
        CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return kCannotOpenPort;
    // Reads return at once with what the port holds: the poll completes the rest.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    SetCommTimeouts(port, &timeouts);

    *slot = Slot{};
    slot->state = SlotState::PortOpen;
    slot->controls = block;
    slot->notify = notify_window;
    slot->port = port;
    return st.service_handle | port_number;
}

extern "C" int WINAPI ServiceConnect(int session, LPCSTR number, LONG) {
    Slot* slot = slot_of(session);
    if (!slot || slot->state != SlotState::PortOpen) return kWrongStateForConnect;
    if (!apply_line_settings(*slot)) {
        release_slot(*slot);
        return kCannotSetCommState;
    }
    // The port is closed with the slot here too: a port left open would stay locked to this
    // process with no session to close it.
    if (!write_text(slot->port, setup_string(*slot->controls) + "\r")) {
        release_slot(*slot);
        return kCannotWritePort;
    }
    SetCommMask(slot->port, EV_CTS | EV_DSR | EV_RLSD);

    const std::string dialled = number ? number : "";
    if (dialled.empty()) {
        connected(*slot); // a direct line
    } else {
        SetCommMask(slot->port, EV_RLSD | EV_RING);
        const std::string prefix = modem_setting(IDS_DIAL_KEY, "Dial", "ATDT");
        if (!write_text(slot->port, prefix + dialled + "\r")) {
            release_slot(*slot);
            return kCannotWritePort;
        }
        // Without carrier detect there is nothing to wait for, and the session is connected as
        // soon as the dial string is written.
        if (slot->controls->carrier_detect) {
            slot->number = dialled;
            slot->carrier_deadline = GetTickCount64() + carrier_wait(*slot);
            slot->state = SlotState::WaitingForCarrier;
        } else {
            connected(*slot);
        }
    }
    // The session is counted only after every write has succeeded, so the releases above leave the
    // count alone. The first counted session returns 0x100.
    slot->counted = true;
    return ++service_state().counted_sessions == 1 ? 0x100 : 0;
}

extern "C" int WINAPI ServiceOpenCancel(int session) {
    Slot* slot = live_slot(session);
    if (!slot) return kBadSession;
    if (slot->state == SlotState::Connected) return kSessionOpen;
    release_slot(*slot);
    return 0;
}

extern "C" int WINAPI ServiceClose(int session) {
    Slot* slot = slot_of(session);
    if (!slot) return kBadSession;
    if (slot->state == SlotState::Free) return kSessionClosed;
    release_slot(*slot);
    return service_state().counted_sessions;
}

extern "C" int WINAPI ServiceTimer() {
    bool in_use = false;
    for (Slot& slot : service_state().slots) {
        if (slot.state == SlotState::Free) continue;
        in_use = true;
        if (slot.state == SlotState::WaitingForCarrier ||
            slot.state == SlotState::PausingBeforeRedial) {
            carrier_step(slot);
            continue;
        }
        deferred_read(slot);
        deferred_write(slot);
        timed_actions(slot);
    }
    // The result is -1 only when all the slots are free, so there is nothing left to poll.
    return in_use ? 0 : -1;
}
