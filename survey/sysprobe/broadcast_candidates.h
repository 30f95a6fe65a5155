// The arithmetic of broadcast detection, apart from the sockets: the candidate addresses of a
// PC's own address, which answers count for a candidate, and the fall-back guesses.
// Addresses here are in host byte order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sysprobe {

inline constexpr uint16_t xdmcp_port = 177;
inline constexpr uint32_t limited_broadcast = 0xFFFFFFFFu;

struct Candidate {
    uint32_t address;
    int host_bits; // the k whose lowest bits were set; 32 for the limited broadcast
};

// A with its lowest k bits set for k = 1 to 24, repeats left out, then 255.255.255.255.
std::vector<Candidate> broadcast_candidates(uint32_t own);

// The 8-byte XDMCP Query: version 1, opcode Query, length 1, no authentication names.
inline constexpr uint8_t xdmcp_query[8] = {0, 1, 0, 2, 0, 1, 0, 0};

// Whether a datagram counts as an answer to the Query sent to a candidate: it comes from the
// display-manager port of a host inside the candidate's subnet (any host for the limited
// broadcast) and is an XDMCP Willing or Unwilling message. received_size may be the whole
// buffer when a longer datagram was cut.
bool answers_candidate(const Candidate& candidate, uint32_t own, uint32_t sender,
                       uint16_t sender_port, std::span<const uint8_t> datagram, size_t buffer_size);

// The broadcast address for a subnet mask, and the classful guess without one.
uint32_t broadcast_for_mask(uint32_t own, uint32_t mask);
uint32_t classful_broadcast(uint32_t own);

} // namespace sysprobe
