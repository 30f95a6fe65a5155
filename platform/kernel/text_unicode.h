// Unicode helpers behind the text functions: UTF-8 decoding and encoding, case mapping,
// letter classes and the unaccented base of Latin letters, for the scripts the suite meets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvt::text {

struct Decoded {
    char32_t ch;   // U+FFFD when the bytes are not valid UTF-8
    size_t length; // bytes taken: at least 1 when any were left
    bool valid;
};

// Decodes the UTF-8 character starting at pos (strict: no overlong forms, no surrogates,
// nothing above U+10FFFF). An invalid sequence takes one byte.
Decoded decode_utf8(std::string_view text, size_t pos);

void append_utf8(std::string& out, char32_t ch);
size_t utf8_length(char32_t ch);

// Simple one-to-one case mapping: Latin-1, Latin Extended-A, Greek and Cyrillic. Characters
// whose other case would need a different number of UTF-8 bytes are left alone.
char32_t to_upper(char32_t ch);
char32_t to_lower(char32_t ch);

bool is_alpha(char32_t ch);
inline bool is_digit(char32_t ch) {
    return ch >= '0' && ch <= '9';
}
inline bool is_upper(char32_t ch) {
    return to_lower(ch) != ch;
}
inline bool is_lower(char32_t ch) {
    return to_upper(ch) != ch || ch == 0xDF;
}

// The unaccented letter of an accented Latin letter ('e' for U+00E9), 0 when there is none.
char32_t base_letter(char32_t ch);

} // namespace kvt::text
