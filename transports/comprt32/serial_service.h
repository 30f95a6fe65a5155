// The serial service's per-process state: four session slots, one per COM port, each with its
// open port, its settings block, the number it dials and the work its poll still has to do.
#pragma once

#include "trmlnk.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/kernel.h"

namespace comprt32 {

inline constexpr int kSlotCount = 4;

// The service's errors, as negated message ids.
enum Error : int {
    kBadVersion = -101,
    kPortNotPresent = -102,
    kPortInUse = -103,
    kCannotOpenPort = -104,
    kWrongStateForConnect = -105,
    kCannotSetCommState = -106,
    kCannotWritePort = -107,
    kBadSession = -108,
    kSessionOpen = -109,
    kSessionClosed = -110,
    kReadInProgress = -111,
    kReadFailed = -112,
    kWriteInProgress = -113,
    kWriteFailed = -114,
    kNoMemory = -115,
    kTransmitBufferFull = -118,
    kNoCarrier = -119,
};

enum class SlotState : uint8_t {
    Free = 0,
    PortOpen = 1,
    WaitingForCarrier = 2,
    PausingBeforeRedial = 3,
    Connected = 5,
};

struct Slot {
    SlotState state = SlotState::Free;
    HWND notify = nullptr;
    AsyncControls* controls = nullptr;
    HANDLE port = INVALID_HANDLE_VALUE;
    std::string number; // kept for redial
    // The read waiting for data: the caller's buffer stays valid until it completes or fails.
    int read_size = 0;
    LPSTR read_buffer = nullptr;
    // The rest of a write the transmit buffer had no room for, copied: the caller's bytes are
    // free again once ServiceWrite returns.
    std::vector<char> write_rest;
    size_t write_done = 0;
    WORD read_flags = 0;
    ULONGLONG carrier_deadline = 0;
    // The timed actions: the end of a break and the hang-up command after the escape. Each has
    // its own deadline, so that one never cancels the other.
    std::optional<ULONGLONG> break_ends;
    std::optional<ULONGLONG> hang_up_at;
    bool counted = false;
};

struct ServiceState {
    HMODULE module = nullptr;
    HMODULE resources = nullptr;
    TermHandle service_handle = 0;
    int counted_sessions = 0;
    std::array<Slot, kSlotCount> slots{};
    // The block and session the settings dialog works on.
    AsyncControls* dialog_controls = nullptr;
    int dialog_session = 0;
};

ServiceState& service_state();

// The slot of a session number, or null when the number is not 1 to 4.
Slot* slot_of(int session);
Slot* live_slot(int session); // not free
Slot* connected_slot(int session);
int session_of(const Slot& slot);
void notify(const Slot& slot, UINT message, LPARAM lparam);
// Closes the port, uncounts the session and frees the slot.
void release_slot(Slot& slot);

// The block's buffer size as the transmit limit: a block from a damaged profile with none
// still moves data.
int transmit_limit(const AsyncControls& controls);
// Writes all of text to the port; false when the port failed or took less.
bool write_text(HANDLE port, std::string_view text);
// The bytes the port's transmit queue can take now, within the block's buffer size.
int transmit_room(const Slot& slot);

// Applies the block's line settings to the slot's port and sets its read flags.
bool apply_line_settings(Slot& slot);
void fill_defaults(AsyncControls& block);
// The text of a string resource ("" when there is none).
std::string load_text(UINT id);

// The poll's work on a slot.
void carrier_step(Slot& slot);
void deferred_read(Slot& slot);
void deferred_write(Slot& slot);
void timed_actions(Slot& slot);

} // namespace comprt32

extern "C" {
TRANSPORT_API INT_PTR CALLBACK AsyncControlsDialog(HWND dialog, UINT message, WPARAM wparam,
                                                   LPARAM lparam);
TRANSPORT_API int WINAPI WEP(int reserved);
}
