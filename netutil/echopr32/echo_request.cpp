// Building echo requests: type 8, code 0, identifier 0, the sequence number least significant
// byte first, and "Hello?" as the data.
#include "echo_request.h"

#include <cstring>

namespace ping {

// Sums big-endian 16-bit words, an odd last byte padded with zero, folds the carries back in and
// complements; the request builder stores that result high byte first.
uint16_t internet_checksum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) sum += uint32_t(bytes[i] << 8 | bytes[i + 1]);
    if (bytes.size() % 2) sum += uint32_t(bytes.back() << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

EchoRequest build_echo_request(uint16_t sequence) {
    EchoRequest request{};
    request[0] = 8;
    request[6] = uint8_t(sequence);
    request[7] = uint8_t(sequence >> 8);
    std::memcpy(request.data() + 8, "Hello?", 6);
    // Computed while bytes 2 and 3 are still zero. Sequence 1 sums to 0x12D10, folds to 0x2D11 and
    // gives 0xD2EE.
    const uint16_t checksum = internet_checksum(request);
    request[2] = uint8_t(checksum >> 8);
    request[3] = uint8_t(checksum);
    return request;
}

bool is_echo_reply(std::span<const uint8_t> datagram) {
    if (datagram.empty()) return false;
    // The low nibble counts 4-byte words: 0x45 gives 20, so the type is byte 20.
    const size_t header = size_t(datagram[0] & 0x0F) * 4;
    return datagram.size() > header && datagram[header] == 0;
}

} // namespace ping
