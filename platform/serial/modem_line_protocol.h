// The side channel through which a virtual modem shows its modem lines: a pty has none, so the
// modem listens on a seqpacket socket beside the device link, and the port asks it.
#pragma once

#include <string>

namespace kvt::serial {

// The socket's path for a device path.
inline std::string modem_lines_socket(const std::string& device_path) {
    return device_path + ".lines";
}

// Each request is two bytes, an operation and its value (0 or 1); every request is answered
// with one byte holding the MS_*_ON bits of the modem's lines as they are after it.
enum ModemLineOp : char {
    query_lines = 'S',
    set_dtr_line = 'D',
    set_rts_line = 'R',
    set_break_line = 'B',
};

} // namespace kvt::serial
