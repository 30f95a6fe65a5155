// The 14-byte ICMP echo request this program sends, with its RFC 1071 checksum, and the test
// that a received raw datagram is an echo reply.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ping {

inline constexpr size_t echo_size = 14;
using EchoRequest = std::array<uint8_t, echo_size>;

uint16_t internet_checksum(std::span<const uint8_t> bytes);
EchoRequest build_echo_request(uint16_t sequence);
// A datagram read from a raw ICMP socket (IP header first) that carries an echo reply.
bool is_echo_reply(std::span<const uint8_t> datagram);

} // namespace ping
