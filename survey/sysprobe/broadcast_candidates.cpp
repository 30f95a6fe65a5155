// Candidate broadcast addresses, the test of an answer, and the fall-back guesses.
#include "broadcast_candidates.h"

#include <algorithm>

namespace sysprobe {
namespace {

// Works out which broadcast addresses to try for a host and judges whether a received datagram
// answers one of them. Each candidate carries its count of host bits, which the answer test uses
// to compare the sender's subnet with the host's own.
constexpr int widest_subnet_bits = 24;
constexpr uint16_t opcode_willing = 5;
constexpr uint16_t opcode_unwilling = 6;
constexpr size_t xdmcp_header = 6;

// The caller must ensure that at + 1 lies inside the data.
uint16_t big_endian16(std::span<const uint8_t> d, size_t at) {
    return uint16_t(d[at] << 8 | d[at + 1]);
}

} // namespace

std::vector<Candidate> broadcast_candidates(uint32_t own) {
    std::vector<Candidate> candidates;
    for (int k = 1; k <= widest_subnet_bits; ++k) {
        uint32_t address = own | ((uint32_t(1) << k) - 1);
        bool repeat = std::any_of(candidates.begin(), candidates.end(),
                                  [&](const Candidate& c) { return c.address == address; });
        if (!repeat) candidates.push_back({address, k});
    }
    candidates.push_back({limited_broadcast, 32});
    return candidates;
}

bool answers_candidate(const Candidate& candidate, uint32_t own, uint32_t sender,
                       uint16_t sender_port, std::span<const uint8_t> datagram,
                       size_t buffer_size) {
    if (sender_port != xdmcp_port) return false;
    // Testing for 32 first avoids a shift by the full width, which is undefined.
    if (candidate.host_bits < 32 && (sender >> candidate.host_bits) != (own >> candidate.host_bits))
        return false;
    if (datagram.size() < xdmcp_header) return false;
    uint16_t version = big_endian16(datagram, 0);
    uint16_t opcode = big_endian16(datagram, 2);
    size_t length = big_endian16(datagram, 4);
    if (version != 1 || (opcode != opcode_willing && opcode != opcode_unwilling)) return false;
    bool whole = length + xdmcp_header == datagram.size();
    // With a 256-byte buffer, a full read declaring 300 bytes counts as cut, since 306 exceeds
    // 256.
    bool cut = datagram.size() == buffer_size && length + xdmcp_header > buffer_size;
    return whole || cut;
}

uint32_t broadcast_for_mask(uint32_t own, uint32_t mask) {
    return own | ~mask;
}

uint32_t classful_broadcast(uint32_t own) {
    uint32_t first_octet = own >> 24;
    if (first_octet < 128) return own | 0x00FFFFFFu;
    if (first_octet < 192) return own | 0x0000FFFFu;
    // First octets from 192 up all end here.
    return own | 0x000000FFu;
}

} // namespace sysprobe
