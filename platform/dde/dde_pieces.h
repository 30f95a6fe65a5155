// Conversation packets larger than one desktop packet: sent as a run of pieces, put together
// again on arrival before they are handled like any other packet.
#pragma once

#include "dde_wire.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <sys/types.h>
#include <vector>

namespace kvt::dde {

// Sends header and tail to `pid` as pieces; false when one could not be sent.
bool send_in_pieces(pid_t pid, const wire::Header& header, std::span<const std::byte> tail);

struct AssembledPacket {
    wire::Header header;
    std::vector<std::byte> tail;
};

// Takes one piece from a sender (on the channel's receiver thread); the whole packet once its
// last piece came. A piece that does not follow the one before it drops the message it belongs
// to: the sender gave up on it.
std::optional<AssembledPacket> take_piece(pid_t sender, uint64_t sender_start,
                                          std::span<const std::byte> payload);

// Drops what a sender that went away had sent of a message.
void forget_pieces_from(pid_t sender);

} // namespace kvt::dde
