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
    std::string log_file; // empty: logging off unless "v" gave the default file
    int port = default_port;
};

// Tokens start at each "-"; a token's first letter (either case) picks the option.
ServerOptions parse_options(std::string_view command_line);

} // namespace tftp
