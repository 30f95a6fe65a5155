// The side channel through which a virtual modem shows its modem lines: a pty has none, so the
// modem listens on a seqpacket socket beside the device link, and the port asks it.
#pragma once

#include <cstdint>
#include <string>

namespace kvt::serial {

// The socket's path for a device path.
inline std::string modem_lines_socket(const std::string& device_path) {
    return device_path + ".lines";
}

enum ModemLineOp : char {
    query_lines = 'S',
    set_dtr_line = 'D',
    set_rts_line = 'R',
    set_break_line = 'B',
    // Changes nothing: answered once the bytes written before it have reached the modem.
    drain_line = 'F',
    // The port's last request, never answered: its lines fall after its bytes.
    port_closing = 'C',
};

// One request a packet. The line and this channel are separate paths, so a line change made
// after a write could overtake the written bytes; each request therefore carries how many
// bytes the port had written before it (counted from the port's first request, which the open
// makes before anything is written), and the modem carries it out once it has taken that many
// from the line, or once the request has waited its limit.
struct ModemLineRequest {
    uint64_t written_before;
    uint32_t wait_limit_ms;
    char op;
    char value; // 0 or 1
    char unused[2];
};
static_assert(sizeof(ModemLineRequest) == 16);

// Every request but port_closing is answered with one byte: the MS_*_ON bits of the modem's
// lines as they are after it, and this bit when the request's wait ran out before the bytes
// written ahead of it had reached the modem.
constexpr unsigned char answer_bytes_missing = 0x01;

} // namespace kvt::serial
