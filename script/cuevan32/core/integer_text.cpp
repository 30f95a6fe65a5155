// STR2INT's parser and INT2STR's formatter.
#include "integer_text.h"

namespace cuevan {
namespace {

// Converts between text and 32-bit integers, doing the arithmetic unsigned so that overflow wraps
// instead of being undefined. Parsing stops at the first character that is no digit of the radix,
// 8 in octal for instance, and keeps the value so far: "12x" gives 12 with the error flag set.
// Text without digits gives 0 and no error.
int digit_value(char c, int radix) {
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (radix == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
    else if (radix == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
    return d < radix ? d : -1;
}

} // namespace

ParsedInteger parse_integer(std::string_view text, int radix) {
    if (radix != 8 && radix != 16) radix = 10;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        radix = 10;
        ++i;
    }
    ParsedInteger result;
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] != '\0'; ++i) {
        int d = digit_value(text[i], radix);
        if (d < 0) {
            result.error = true;
            break;
        }
        value = value * std::uint32_t(radix) + std::uint32_t(d);
    }
    result.value = static_cast<std::int32_t>(negative ? 0u - value : value);
    return result;
}

// The radix must be 2 to 16, as it divides and indexes the digits. In radix 16, -1 gives
// "FFFFFFFF".
std::string format_integer(std::int32_t value, int radix) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    bool negative = radix == 10 && value < 0;
    // The magnitude in unsigned arithmetic, so that -2147483648 has one.
    std::uint32_t rest = static_cast<std::uint32_t>(value);
    if (negative) rest = 0u - rest;
    std::string text;
    // Runs at least once, so that zero gives "0" and not an empty text.
    do {
        text.insert(text.begin(), digits[rest % std::uint32_t(radix)]);
        rest /= std::uint32_t(radix);
    } while (rest != 0);
    if (negative) text.insert(text.begin(), '-');
    return text;
}

} // namespace cuevan
