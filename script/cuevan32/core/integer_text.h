// Integer-text conversions of the script language: STR2INT's parser, INT2STR's formatter, and
// the leading-digits value used for the terminal's replies and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cuevan {

struct ParsedInteger {
    std::int32_t value = 0;
    bool error = false; // a character that is not a digit of the radix ended the number
};

// Blanks and tabs first; "-" then decimal digits whatever the radix; the digits of the radix
// otherwise. The value wraps at 32 bits. A zero byte ends the text.
ParsedInteger parse_integer(std::string_view text, int radix);

// Radix 10 writes a sign and the magnitude; 8 and 16 write the unsigned 32-bit value.
std::string format_integer(std::int32_t value, int radix);

inline std::int32_t decimal_value(std::string_view text) {
    return parse_integer(text, 10).value;
}

} // namespace cuevan
