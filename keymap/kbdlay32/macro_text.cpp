// Macro bytes shown as text ("^[[A") or hex ("1B 5B 41") and parsed back from either form.
#include "key_map_model.h"

#include <cstdio>
#include <cstring>

namespace kbdlay32 {
namespace {

// Converts macro bytes to an editable string and back, in a caret notation (format 0) or as hex
// pairs (format 1). FormatMacro writes into the caller's buffer, while ParseMacro returns the
// bytes with an accepted flag and a message. A message alone does not mean refusal: input that is
// too long is accepted and cut at this limit, whereas malformed input is not accepted. parse_hex
// runs CheckHexText first, so its digit conversion sees hex digits only.
constexpr size_t macro_limit = KN_DATA_SIZE;

// Codes 0 to 29 become ^ and the code plus 64, so 27 gives ^[. Code 30 is written ^~ because 94
// would be ^ itself, and ^^ already stands for that character.
std::string format_text(std::span<const BYTE> bytes) {
    std::string text;
    for (BYTE b : bytes) {
        if (b == '^') {
            text += "^^";
        } else if (b >= 32) {
            text += static_cast<char>(b);
        } else if (b == 30) {
            text += "^~";
        } else if (b == 31) {
            text += "^-";
        } else {
            text += '^';
            text += static_cast<char>(b + 64);
        }
    }
    return text;
}

std::string format_hex(std::span<const BYTE> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (BYTE b : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

std::string limit_message() {
    char message[128];
    std::snprintf(message, sizeof message,
                  "Maximum macro size limit of %d exceeded.\nExcess characters will be discarded.",
                  static_cast<int>(macro_limit));
    return message;
}

MacroParse parse_text(std::string_view text) {
    MacroParse parse;
    for (size_t i = 0; i < text.size(); ++i) {
        // Checked before the next character is converted, so input of exactly the limit brings no
        // message.
        if (parse.bytes.size() == macro_limit) {
            parse.message = limit_message();
            break;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c != '^') {
            parse.bytes.push_back(c);
            continue;
        }
        if (i + 1 == text.size()) {
            parse.message = "To send ^ you must specify ^^";
            return parse;
        }
        const auto next = static_cast<unsigned char>(text[++i]);
        if (next == '^') {
            parse.bytes.push_back('^');
        } else if (next == '~') {
            parse.bytes.push_back(30);
        } else if (next == '-' || next == '?') {
            parse.bytes.push_back(31);
        } else if (next >= 64 && next <= 93) {
            // Undoes format_text: [ is 91, and 91 - 64 is 27. Lower case is taken as well below,
            // so ^c and ^C both give 3.
            parse.bytes.push_back(static_cast<BYTE>(next - 64));
        } else if (next >= 'a' && next <= 'z') {
            parse.bytes.push_back(static_cast<BYTE>(next - 96));
        } else {
            char message[64];
            std::snprintf(message, sizeof message, "Invalid control character combination - ^%c",
                          next);
            parse.message = message;
            return parse;
        }
    }
    parse.accepted = true;
    return parse;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

MacroParse parse_hex(std::string_view text) {
    MacroParse parse;
    parse.message = CheckHexText(text);
    if (!parse.message.empty()) return parse;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        std::string group(text.substr(i, end - i));
        // An odd group gets a leading zero, so "1B5" is read as 01 B5 and a lone "A" as 0A.
        if (group.size() % 2) group.insert(group.begin(), '0');
        for (size_t d = 0; d < group.size(); d += 2) {
            if (parse.bytes.size() == macro_limit) {
                parse.message = limit_message();
                parse.accepted = true;
                return parse;
            }
            parse.bytes.push_back(
                static_cast<BYTE>(hex_digit(group[d]) * 16 + hex_digit(group[d + 1])));
        }
        i = end;
    }
    parse.accepted = true;
    return parse;
}

} // namespace

// Returns 0 for an unknown format; a null or empty buffer still counts as success and nothing is
// written.
int FormatMacro(LPSTR out, int out_size, int format, std::span<const BYTE> bytes) {
    if (format != 0 && format != 1) return 0;
    if (!out || out_size <= 0) return 1;
    const std::string text = format == 0 ? format_text(bytes) : format_hex(bytes);
    // Leaves room for the terminating zero: a buffer of 4 gets "1B " out of "1B 5B 41".
    const size_t n = std::min(text.size(), static_cast<size_t>(out_size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return 1;
}

std::string CheckHexText(std::string_view text) {
    for (char c : text) {
        if (c == ' ' || hex_digit(c) >= 0) continue;
        char message[96];
        std::snprintf(message, sizeof message,
                      "Invalid character - %c \nCharacters must be in the range 0 - F.", c);
        return message;
    }
    return {};
}

// Any format other than 1 is parsed as text.
MacroParse ParseMacro(std::string_view text, int format) {
    if (format == 1) return parse_hex(text);
    return parse_text(text);
}

} // namespace kbdlay32
