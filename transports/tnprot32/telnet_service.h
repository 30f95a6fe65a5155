// The telnet service's per-process state: the 64 session slots, each with its hidden window and
// its session (socket, receive buffer, protocol, pending read).
#pragma once

#include "telnet_protocol.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "win/user.h"
#include "win/winsock.h"

namespace tnprot32 {

inline constexpr UINT TEL_SOCKETEVENT = WM_USER + 310;
inline constexpr int kSlotCount = 64;
inline constexpr size_t kReceiveBufferSize = 2048;
inline constexpr WORD kDefaultPort = 23;

enum class SlotState : uint8_t { Free = 0, Created = 1, Connecting = 2, Connected = 3 };

struct Session final : ByteSink {
    Session(HWND notify_window, TelnetControls& block)
        : notify(notify_window), controls(&block), protocol(block, *this) {}

    // The blocking send: pumps the notification window's messages while the socket would block.
    int send_bytes(std::span<const uint8_t> bytes) override;

    HWND notify;
    TelnetControls* controls;
    SOCKET socket = INVALID_SOCKET;
    uint32_t address = 0; // network order
    int stage = 0;        // 0 none, 1 resolved, 2 connecting, 3 connected
    std::array<uint8_t, kReceiveBufferSize> receive{};
    size_t read_position = 0;
    size_t fill = 0;
    TelnetProtocol protocol;
    LPSTR pending_buffer = nullptr;
    int pending_size = 0;
    // The caller's terminal types as they were at connect; the host's SEND requests walk this
    // copy, so the caller's list stays whole and may be reused or freed during the session.
    std::string term_types;
    std::vector<uint32_t> addresses;
    size_t address_index = 0;
    bool peer_closed = false;
    bool closed = false; // set when the slot lets go of it; a pumping send then stops
};

struct Slot {
    SlotState state = SlotState::Free;
    bool receive_full = false;
    bool owns_controls = false;
    HWND window = nullptr;
    std::shared_ptr<Session> session;
};

struct ServiceState {
    HMODULE module = nullptr;
    HMODULE resources = nullptr;
    int counted_sessions = 0;
    TermHandle service_handle = 0;
    std::array<Slot, kSlotCount> slots{};
    // The block the options dialog works on: one dialog at a time.
    TelnetControls* dialog_block = nullptr;
};

ServiceState& service_state();

// The slot of a session number, or null when the number is out of range.
Slot* slot_of(int session);
// Posts a notification of the slot's session to its caller.
void notify(int session, UINT message, LPARAM lparam);
// Lets go of a slot: socket, window, owned block, session, Winsock. False when closing the
// socket failed.
bool free_slot(int session);
void fill_defaults(TelnetControls& block);
// The session of a connected slot, or null.
Session* connected_session(int session);

} // namespace tnprot32

extern "C" {
TRANSPORT_API LRESULT CALLBACK TelWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
TRANSPORT_API int WINAPI CheckRhostCancel(LONG dialog_and_slot);
TRANSPORT_API int WINAPI WEP(int reserved);
TRANSPORT_API INT_PTR CALLBACK TelnetControlsDialog(HWND dialog, UINT message, WPARAM wparam,
                                                    LPARAM lparam);
}
