// Building and reading TFTP packets, and the table of error texts the server sends.
#include "tftp_packets.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tftp {

namespace {

// The index is the error number, so the order must match ErrorCode, and the array's size is also
// the bound that error_text checks.
constexpr std::array<std::string_view, 12> error_texts = {
    "",                                  // 0
    "File not found.",                   // 1
    "Access violation.",                 // 2
    "Disk full or allocation exceeded.", // 3
    "Illegal TFTP operation.",           // 4
    "Unknown transfer ID.",              // 5
    "File already exists.",              // 6
    "No such user.",                     // 7
    "Illegal TFTP operation. WRQ",       // 8
    "Illegal TFTP operation. RRQ",       // 9
    "Illegal TFTP operation. DATA",      // 10
    "Illegal TFTP operation. ACK",       // 11
};

// High byte first whatever the host's byte order: 513 is stored as 2, 1. The caller must have two
// writable bytes at the pointer.
void put16(uint8_t* at, uint16_t value) {
    at[0] = uint8_t(value >> 8);
    at[1] = uint8_t(value);
}

uint16_t get16(const uint8_t* at) {
    return uint16_t(at[0] << 8 | at[1]);
}

} // namespace

ErrorText error_text(unsigned number) {
    // This check must come before the lookup below, which indexes the table unchecked.
    if (number >= error_texts.size()) return {uint16_t(number), ""};
    // Number 10, for example, goes out as code 4 but keeps its own text, the one ending in DATA.
    const uint16_t wire = number >= 8 ? uint16_t(ErrorCode::IllegalOperation) : uint16_t(number);
    return {wire, error_texts[number]};
}

std::vector<uint8_t> build_error(unsigned number) {
    const ErrorText error = error_text(number);
    return build_error(error.wire_code, error.text);
}

std::vector<uint8_t> build_error(uint16_t code, std::string_view text) {
    // The extra byte, already zero, is the NUL that ends the text: "File not found." gives 4 + 15
    // + 1 = 20 bytes.
    std::vector<uint8_t> packet(header_size + text.size() + 1, 0);
    put16(packet.data(), uint16_t(Opcode::ERROR));
    put16(packet.data() + 2, code);
    std::memcpy(packet.data() + header_size, text.data(), text.size());
    return packet;
}

std::vector<uint8_t> build_ack(uint16_t block) {
    std::vector<uint8_t> packet(header_size);
    put16(packet.data(), uint16_t(Opcode::ACK));
    put16(packet.data() + 2, block);
    return packet;
}

// Writes only the first four bytes; the data behind them, and how much of it is sent, stay with
// the caller.
void put_data_header(std::span<uint8_t, max_packet> packet, uint16_t block) {
    put16(packet.data(), uint16_t(Opcode::DATA));
    put16(packet.data() + 2, block);
}

std::optional<Request> parse_request(std::span<const uint8_t> packet) {
    if (packet.size() < 2) return std::nullopt;
    const uint16_t opcode = get16(packet.data());
    if (opcode != uint16_t(Opcode::RRQ) && opcode != uint16_t(Opcode::WRQ)) return std::nullopt;
    auto text = packet.subspan(2);
    // Each call takes one string and moves text past its NUL, so the order of calls is the order
    // of fields. A string without a NUL inside the packet yields nothing.
    auto take_string = [&text]() -> std::optional<std::string> {
        auto end = std::find(text.begin(), text.end(), uint8_t(0));
        if (end == text.end()) return std::nullopt;
        std::string value(text.begin(), end);
        text = text.subspan(size_t(end - text.begin()) + 1);
        return value;
    };
    auto name = take_string();
    // An empty name is refused, while an empty mode passes.
    if (!name || name->empty()) return std::nullopt;
    auto mode = take_string();
    if (!mode) return std::nullopt;
    // Options (RFC 2347) may follow; this server ignores them, and so offers none back.
    return Request{Opcode(opcode), std::move(*name), std::move(*mode)};
}

std::optional<Header> parse_header(std::span<const uint8_t> packet) {
    // Longer packets pass, and the opcode is returned unchecked.
    if (packet.size() < header_size) return std::nullopt;
    return Header{get16(packet.data()), get16(packet.data() + 2)};
}

} // namespace tftp
