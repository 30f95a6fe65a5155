// Encoding, decoding and answering talk control messages.
#include "talk_control.h"

#include <cstring>

namespace talk {

namespace {

// Turns talk control messages and answers into their fixed-size wire records and back, and decides
// how the local daemon answers a message. A datagram passes through decode_message, then
// answer_message, and the resulting response through encode. Integers are converted between host
// and network order here, while ports and addresses stay in network order throughout. What is
// remembered between messages is the caller's InvitationSlot; the code itself keeps no state.
constexpr uint32_t first_announcement = 0xFFFFFFFFu;

void put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}
void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}
uint32_t get32(const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Copies at most 8 characters, so "alexander" travels as "alexande". The NUL is not written: it
// comes from the zeroed array that encode starts with, so the target must already be zero.
void put_name(uint8_t* at, const std::string& name) {
    std::memcpy(at, name.data(), std::min(name.size(), name_size - 1));
}

// The 16-byte address form: family 2, then port and address as they travel.
void put_address(uint8_t* at, const WireAddress& address) {
    // Only the family goes through put16. Port and address are already in network order, and
    // converting them again would swap their bytes on a little-endian machine.
    put16(at, 2);
    std::memcpy(at + 2, &address.port, 2);
    std::memcpy(at + 4, &address.address, 4);
}
WireAddress get_address(const uint8_t* at) {
    WireAddress address;
    std::memcpy(&address.port, at + 2, 2);
    std::memcpy(&address.address, at + 4, 4);
    return address;
}

// Searches only the 9 bytes of the field, so a name without a NUL is refused rather than read on
// into the next field. Bytes after the NUL are ignored.
std::optional<std::string> get_name(const uint8_t* at) {
    const void* end = std::memchr(at, 0, name_size);
    if (!end) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(at));
}

// The process id and the caller's name together identify an invitation; addresses and id_num play
// no part.
bool same_caller(const ControlMessage& a, const ControlMessage& b) {
    return a.pid == b.pid && a.l_name == b.l_name;
}

} // namespace

std::array<uint8_t, ctl_msg_size> encode(const ControlMessage& message) {
    std::array<uint8_t, ctl_msg_size> bytes{};
    bytes[0] = message.type;
    put_name(bytes.data() + 1, message.l_name);
    put_name(bytes.data() + 10, message.r_name);
    put32(bytes.data() + 20, message.id_num);
    put32(bytes.data() + 24, message.pid);
    // An address with neither port nor host stays 16 zero bytes, without even the family. The
    // control address below always gets its family.
    if (message.addr.port || message.addr.address) put_address(bytes.data() + 44, message.addr);
    put_address(bytes.data() + 60, message.ctl_addr);
    return bytes;
}

std::array<uint8_t, ctl_response_size> encode(const ControlResponse& response) {
    std::array<uint8_t, ctl_response_size> bytes{};
    bytes[0] = response.type;
    bytes[1] = uint8_t(response.answer);
    put32(bytes.data() + 4, response.id_num);
    if (response.addr.port || response.addr.address) put_address(bytes.data() + 8, response.addr);
    return bytes;
}

std::optional<ControlMessage> decode_message(std::span<const uint8_t> datagram) {
    if (datagram.size() != ctl_msg_size) return std::nullopt;
    ControlMessage message;
    message.type = datagram[0];
    auto l_name = get_name(datagram.data() + 1);
    auto r_name = get_name(datagram.data() + 10);
    if (!l_name || !r_name) return std::nullopt;
    message.l_name = *l_name;
    message.r_name = *r_name;
    message.id_num = get32(datagram.data() + 20);
    message.pid = get32(datagram.data() + 24);
    message.addr = get_address(datagram.data() + 44);
    message.ctl_addr = get_address(datagram.data() + 60);
    return message;
}

std::optional<ControlResponse> decode_response(std::span<const uint8_t> datagram) {
    if (datagram.size() != ctl_response_size) return std::nullopt;
    ControlResponse response;
    response.type = datagram[0];
    // The code is not checked against the named answers, so a caller may receive a value outside
    // them.
    response.answer = Answer(datagram[1]);
    response.id_num = get32(datagram.data() + 4);
    response.addr = get_address(datagram.data() + 8);
    return response;
}

// Reads the talk state from the view but never changes it; the caller acts on the notice. The
// request's type is echoed in the answer, and id_num stays 0 except for accepted announcements.
Answered answer_message(const ControlMessage& message, const DaemonView& view,
                        InvitationSlot& slot) {
    Answered result;
    ControlResponse& response = result.response;
    response.type = message.type;
    switch (MessageType(message.type)) {
    case MessageType::LeaveInvite:
        response.answer = Answer::Success;
        break;
    case MessageType::LookUp:
        response.answer = Answer::NotHere;
        // Succeeds only when the asker is the very user being called and the waiting address is
        // known, which also guards the dereference below.
        if (message.r_name == view.local_user && view.state == TalkState::Calling &&
            message.l_name == view.called_user && view.call_address) {
            response.addr = *view.call_address;
            response.answer = Answer::Success;
        }
        break;
    case MessageType::Delete:
        response.answer = Answer::NotHere;
        if (slot.stored && same_caller(message, *slot.stored)) {
            // Emptying the slot makes a repeated Delete answer NotHere.
            slot = {};
            result.notice = Notice::Withdrawn;
            response.answer = Answer::Success;
        }
        break;
    case MessageType::Announce:
        if (message.r_name != view.local_user) {
            response.answer = Answer::NotHere;
        } else if (view.state == TalkState::Idle) {
            // While idle, only an id of all ones opens an invitation; any other id is denied and
            // leaves the slot alone.
            if (message.id_num == first_announcement) {
                slot.stored = message;
                slot.id = 1;
                result.notice = Notice::Invited;
                response.answer = Answer::Success;
                response.id_num = 1;
            } else {
                response.answer = Answer::PermissionDenied;
            }
        } else if (view.state == TalkState::Ringing && slot.stored &&
                   same_caller(message, *slot.stored)) {
            // Ids compare as the signed numbers they are: a first announcement's -1 is lowest.
            if (int32_t(message.id_num) > int32_t(slot.id)) {
                // With slot id 1, an announcement with id 2 raises the id to 2 and gives a notice.
                // A repeated first announcement counts as -1, gives no notice, and is still
                // answered with the stored id.
                slot.id = message.id_num;
                result.notice = Notice::Reannounced;
            }
            response.answer = Answer::Success;
            response.id_num = slot.id;
        } else {
            response.answer = Answer::PermissionDenied;
        }
        break;
    default:
        response.answer = Answer::UnknownRequest;
        break;
    }
    return result;
}

} // namespace talk
