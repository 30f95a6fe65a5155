// The server's command-line options and the settings that decide what a transfer may do.
#pragma once

#include <string>
#include <string_view>

namespace tftp {

inline constexpr int default_port = 69;
inline constexpr const char* default_log_file = "XSYSLOG.DAT";

struct ServerOptions {
    bool debug = false;
    bool logging = false;
    // "v": every packet is logged; without it a log holds each transfer's start, end and errors.
    bool verbose = false;
    std::string log_file; // "l"'s file; empty: the default file under the user's root
    int port = default_port;
};

// Tokens start at each "-"; a token's first letter (either case) picks the option.
ServerOptions parse_options(std::string_view command_line);

} // namespace tftp
