// Whether a file's bytes are text that a settings file can be: a file of other data (an image, a
// program, random bytes) is read as holding no settings and is never rewritten, so that a write
// cannot mangle what it does not understand. The test is lenient with real settings files: a
// stray control character, a DOS end-of-file mark, or a few bytes of another code page (Latin-1
// accents in a UTF-8 file) still leave a file text.
#include "profile_store.h"

#include "code_page.h"

#include <cstddef>

namespace kvt {
namespace {

// Control characters that turn up in text: tab, line ends, form feeds, the escape of key strings,
// the DOS end-of-file mark.
bool text_control(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0x1B || c == 0x1A;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none.
size_t utf8_sequence_length(std::string_view bytes) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

} // namespace

bool is_settings_text(std::string_view bytes, UINT code_page) {
    size_t controls = 0;  // control characters that text does not hold
    size_t malformed = 0; // bytes that are no character of the code page
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // No editor writes a NUL into text, and the profile functions cannot: every string they
        // take ends at one.
        if (c == 0) return false;
        if (c < 0x20 || c == 0x7F) {
            if (!text_control(c)) ++controls;
            ++i;
        } else if (c < 0x80 || code_page != code_page_utf8) {
            ++i;
        } else if (size_t length = utf8_sequence_length(bytes.substr(i))) {
            i += length;
        } else {
            ++malformed;
            ++i;
        }
    }
    // Random data has about one control character in ten bytes and, read as UTF-8, almost every
    // byte from 0x80 up malformed; text has next to none of either.
    // A byte or two of either is let pass in a file too short for a share to mean anything.
    return (controls <= 1 || controls * 16 <= bytes.size()) &&
           (malformed <= 2 || malformed * 4 <= bytes.size());
}

} // namespace kvt
