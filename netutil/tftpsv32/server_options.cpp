// Reading the command line: "-d" debug, "-l<file>" log file, "-p<port>", "-v" logging.
#include "server_options.h"

#include <cctype>
#include <charconv>

namespace tftp {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view skip_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

// A decimal number with an optional sign, as far as the digits go; 0 when there are none.
long leading_number(std::string_view text) {
    text = skip_blanks(text);
    long value = 0;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

ServerOptions parse_options(std::string_view command_line) {
    ServerOptions options;
    if (command_line.size() < 2) return options;
    bool verbose = false;
    size_t at = command_line.find('-');
    while (at != std::string_view::npos) {
        const size_t next = command_line.find('-', at + 1);
        std::string_view token = command_line.substr(
            at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1);
        at = next;
        if (token.empty()) continue;
        const std::string_view rest = token.substr(1);
        switch (std::tolower(static_cast<unsigned char>(token.front()))) {
        case 'd':
            options.debug = true;
            break;
        case 'l': {
            std::string_view name = skip_blanks(rest);
            size_t end = 0;
            while (end < name.size() && !is_blank(name[end])) ++end;
            options.log_file = std::string(name.substr(0, end));
            break;
        }
        case 'p': {
            // A value no port can have falls back to the standard port too.
            const long port = leading_number(rest);
            options.port = port < 0 || port > 65535 ? default_port : int(port);
            break;
        }
        case 'v':
            verbose = true;
            break;
        default:
            break;
        }
    }
    options.verbose = verbose;
    options.logging = verbose || !options.log_file.empty();
    return options;
}

} // namespace tftp
