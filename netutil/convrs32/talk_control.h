// The talk control protocol of 4.2BSD: the 76-byte control message and the 24-byte answer,
// their types and answer codes, and the rules by which this program's own daemon answers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace talk {

inline constexpr size_t ctl_msg_size = 76;
inline constexpr size_t ctl_response_size = 24;
inline constexpr size_t name_size = 9; // 8 characters and a NUL
inline constexpr uint16_t default_daemon_port = 517;

enum class MessageType : uint8_t { LeaveInvite = 0, LookUp = 1, Delete = 2, Announce = 3 };
enum class Answer : uint8_t { Success = 0, NotHere = 1, PermissionDenied = 4, UnknownRequest = 5 };
enum class TalkState {
    Idle = 1,
    Ringing = 2,
    Calling = 3,
    Talking = 4,
    HangingUp = 5,
    PeerGone = 6
};

// An address as the records carry it: family, port and IPv4 address, network byte order.
struct WireAddress {
    uint16_t port = 0;    // network order
    uint32_t address = 0; // network order
};

struct ControlMessage {
    uint8_t type = 0;
    std::string l_name;
    std::string r_name;
    uint32_t id_num = 0; // host order
    uint32_t pid = 0;    // host order
    WireAddress addr;
    WireAddress ctl_addr;
};

struct ControlResponse {
    uint8_t type = 0;
    Answer answer = Answer::Success;
    uint32_t id_num = 0; // host order
    WireAddress addr;
};

std::array<uint8_t, ctl_msg_size> encode(const ControlMessage& message);
std::array<uint8_t, ctl_response_size> encode(const ControlResponse& response);
// A well-formed control message: exactly 76 bytes, each name NUL-terminated in its field.
std::optional<ControlMessage> decode_message(std::span<const uint8_t> datagram);
std::optional<ControlResponse> decode_response(std::span<const uint8_t> datagram);

// What the daemon answers from: the program's talk state and the invitation slot.
struct DaemonView {
    TalkState state = TalkState::Idle;
    std::string local_user;
    std::string called_user;
    // Where the call in progress waits for its connection (this PC's address), when known.
    std::optional<WireAddress> call_address;
};

struct InvitationSlot {
    std::optional<ControlMessage> stored;
    uint32_t id = 0;
};

enum class Notice { None, Invited, Reannounced, Withdrawn };

struct Answered {
    ControlResponse response;
    Notice notice = Notice::None;
};

// The answer to one control message, updating the slot as the rules say.
Answered answer_message(const ControlMessage& message, const DaemonView& view,
                        InvitationSlot& slot);

} // namespace talk
