// TFTP packets (RFC 1350): opcodes, the error codes with the texts this server sends, and the
// building and reading of each packet kind. Numbers travel in network byte order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tftp {

inline constexpr size_t block_size = 512;
inline constexpr size_t header_size = 4;
inline constexpr size_t max_packet = header_size + block_size; // 516

enum class Opcode : uint16_t { RRQ = 1, WRQ = 2, DATA = 3, ACK = 4, ERROR = 5 };

// The RFC's codes, and the server's own numbers 8 to 11 for a packet that arrived out of place:
// those go out as code 4 with a text naming the packet.
enum class ErrorCode : uint16_t {
    NotDefined = 0,
    FileNotFound = 1,
    AccessViolation = 2,
    DiskFull = 3,
    IllegalOperation = 4,
    UnknownTransferId = 5,
    FileExists = 6,
    NoSuchUser = 7,
    MisplacedWrq = 8,
    MisplacedRrq = 9,
    MisplacedData = 10,
    MisplacedAck = 11,
};

struct ErrorText {
    uint16_t wire_code;
    std::string_view text;
};

// The code sent and its text for an error number (a received one included): 0 and numbers
// above the table carry an empty text.
ErrorText error_text(unsigned number);

std::vector<uint8_t> build_error(unsigned number);
// An ERROR packet with a text of the server's own beside the table's.
std::vector<uint8_t> build_error(uint16_t code, std::string_view text);
inline constexpr std::string_view busy_text = "server busy";
// A transfer ended because the copy serving it was closed.
inline constexpr std::string_view stopped_text = "server stopped";
std::vector<uint8_t> build_ack(uint16_t block);
// DATA header in front of the bytes already placed after it.
void put_data_header(std::span<uint8_t, max_packet> packet, uint16_t block);

struct Request {
    Opcode opcode;
    std::string file_name;
    std::string mode;
};

// A read or write request: a name and a mode, each ended by NUL. Nothing when malformed.
std::optional<Request> parse_request(std::span<const uint8_t> packet);

// The opcode and the block or error number of a received packet of at least 4 bytes.
struct Header {
    uint16_t opcode;
    uint16_t number;
};
std::optional<Header> parse_header(std::span<const uint8_t> packet);

} // namespace tftp
