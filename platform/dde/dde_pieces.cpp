// Pieces of conversation packets too large for one desktop packet. The channel delivers a
// sender's packets whole and in order, so a message's pieces need no acknowledgement: the
// receiver only checks that each piece goes on where the one before it ended.
#include "dde_pieces.h"

#include "dde_instance.h"
#include "desktop_channel.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

namespace kvt::dde {
namespace {

constexpr size_t piece_bytes = max_packet_payload - sizeof(wire::PieceHeader);
// The largest packet a conversation sends: one advise item of the largest data handle.
constexpr uint64_t max_message_bytes =
    sizeof(wire::Header) + sizeof(wire::AdviseItem) + max_data_size;

// What one sender has sent so far of its message in progress.
struct PartialMessage {
    uint64_t sender_start = 0;
    uint32_t message = 0;
    uint64_t total = 0;
    uint64_t received = 0;
    wire::Header header{};
    std::vector<std::byte> tail;
};

struct Assembly {
    std::mutex lock;
    std::map<pid_t, PartialMessage> partial;
};

Assembly& assembly() {
    static auto* state = new Assembly; // process lifetime: the receiver thread may outlive exit
    return *state;
}

std::atomic<uint32_t> next_message{1};

} // namespace

bool send_in_pieces(pid_t pid, const wire::Header& header, std::span<const std::byte> tail) {
    const uint64_t total = sizeof header + tail.size();
    const auto head = std::as_bytes(std::span(&header, 1));
    wire::PieceHeader piece{uint32_t(wire::Op::Piece), next_message++, total, 0};
    std::vector<std::byte> packet;
    packet.reserve(max_packet_payload);
    while (piece.offset < total) {
        const size_t length = size_t(std::min<uint64_t>(piece_bytes, total - piece.offset));
        packet.resize(sizeof piece + length);
        std::memcpy(packet.data(), &piece, sizeof piece);
        std::byte* out = packet.data() + sizeof piece;
        // The header lies in the first piece whole: a piece is far larger than a header.
        size_t from_tail = piece.offset - (piece.offset == 0 ? 0 : sizeof header);
        size_t fill = length;
        if (piece.offset == 0) {
            std::memcpy(out, head.data(), head.size());
            out += head.size();
            fill -= head.size();
            from_tail = 0;
        }
        std::memcpy(out, tail.data() + from_tail, fill);
        if (send_packet(pid, PacketKind::Conversation, packet) != SendResult::Sent) return false;
        piece.offset += length;
    }
    return true;
}

std::optional<AssembledPacket> take_piece(pid_t sender, uint64_t sender_start,
                                          std::span<const std::byte> payload) {
    wire::PieceHeader piece;
    if (payload.size() <= sizeof piece) return std::nullopt;
    std::memcpy(&piece, payload.data(), sizeof piece);
    std::span<const std::byte> bytes = payload.subspan(sizeof piece);
    Assembly& state = assembly();
    std::lock_guard hold(state.lock);
    if (piece.offset == 0) {
        state.partial.erase(sender); // a new message: the one before it was given up
        if (piece.total > max_message_bytes || piece.total <= sizeof(wire::Header) ||
            bytes.size() < sizeof(wire::Header) || bytes.size() > piece.total)
            return std::nullopt;
        PartialMessage& message = state.partial[sender];
        message.sender_start = sender_start;
        message.message = piece.message;
        message.total = piece.total;
        std::memcpy(&message.header, bytes.data(), sizeof message.header);
        message.tail.reserve(size_t(piece.total - sizeof message.header));
        message.tail.assign(bytes.begin() + sizeof message.header, bytes.end());
        message.received = bytes.size();
    } else {
        auto found = state.partial.find(sender);
        if (found == state.partial.end()) return std::nullopt;
        PartialMessage& message = found->second;
        if (message.sender_start != sender_start || message.message != piece.message ||
            message.total != piece.total || message.received != piece.offset ||
            bytes.size() > message.total - message.received) {
            state.partial.erase(found);
            return std::nullopt;
        }
        message.tail.insert(message.tail.end(), bytes.begin(), bytes.end());
        message.received += bytes.size();
    }
    auto found = state.partial.find(sender);
    if (found->second.received < found->second.total) return std::nullopt;
    AssembledPacket whole{found->second.header, std::move(found->second.tail)};
    state.partial.erase(found);
    return whole;
}

void forget_pieces_from(pid_t sender) {
    Assembly& state = assembly();
    std::lock_guard hold(state.lock);
    state.partial.erase(sender);
}

} // namespace kvt::dde
