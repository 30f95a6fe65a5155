// The packets of a conversation between two DDE instances of the desktop: one fixed header
// naming both ends, the transaction and its flags, followed by the data bytes (or, for a
// batch of advise items, a run of item records).
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace kvt::dde::wire {

enum class Op : uint32_t {
    Connect = 1,          // client -> server: open a conversation on (service, topic)
    ConnectReply = 2,     // server -> client: accepted (from_conv set) or refused
    Disconnect = 3,       // either end: the conversation is over
    Transaction = 4,      // client -> server: request, poke, execute, advise start or stop
    TransactionReply = 5, // server -> client: status word and any data
    AdviseBatch = 6,      // server -> client: consecutive items of one advise link
    AdviseAck = 7,        // client -> server: items processed through `id`, or busy at `id`
    Piece = 8,            // either end: one piece of a packet too large for the desktop channel
};

// Fixed-width, little-endian; string handles travel as their global atom numbers.
struct Header {
    uint32_t op;
    uint32_t to_instance;
    uint32_t to_conv;
    uint32_t from_instance;
    uint32_t from_conv;
    uint32_t type;   // XTYP_* with its XTYPF_* flags
    uint32_t format; // clipboard format
    uint32_t hsz1;   // topic (or item, for a transaction)
    uint32_t hsz2;   // service (or item, for advise)
    uint32_t id;     // transaction id, or advise sequence number
    uint32_t status; // DDE_F* acknowledgement word, or 1/0 for a connect reply
    uint32_t flags;
};
static_assert(sizeof(Header) == 48);

constexpr uint32_t flag_busy = 1;      // AdviseAck: the item `id` was refused as busy
constexpr uint32_t flag_has_data = 2;  // TransactionReply: data follows
constexpr uint32_t flag_wild = 4;      // Connect: service or topic was a wildcard
constexpr uint32_t flag_same_inst = 8; // Connect: the client is the server's own instance

// One item inside an AdviseBatch: its sequence number, whether data is present (a warm link
// sends none), and the length of the bytes that follow.
struct AdviseItem {
    uint32_t seq;
    uint32_t has_data;
    uint32_t size;
};
static_assert(sizeof(AdviseItem) == 12);

// Leads each piece of a packet larger than one desktop packet: the pieces of one message follow
// each other in order (the channel keeps a sender's order), and the first holds the packet's
// Header.
struct PieceHeader {
    uint32_t op; // Op::Piece
    uint32_t message;
    uint64_t total;  // bytes of the whole packet
    uint64_t offset; // where this piece's bytes lie in it
};
static_assert(sizeof(PieceHeader) == 24);

inline std::vector<std::byte> build(const Header& header, std::span<const std::byte> tail = {}) {
    std::vector<std::byte> packet(sizeof header + tail.size());
    std::memcpy(packet.data(), &header, sizeof header);
    if (!tail.empty()) std::memcpy(packet.data() + sizeof header, tail.data(), tail.size());
    return packet;
}

} // namespace kvt::dde::wire
