// Code page tables for drawing text: the upper halves of 1252 and 437, and the glyphs
// that 437 shows for control codes.
#include "charset.h"

#include "root.h"
#include "win/gdi.h"

#include <array>
#include <string>

namespace kvt::gdi {
namespace {

// Turns 8-bit text into Unicode characters. A font's charset is first resolved to a TextEncoding,
// where charsets without a case of their own take the configured ANSI page. decode_text then walks
// the text: single-byte encodings go through decode_byte and these tables, while UTF-8 goes
// through utf8_sequence and falls back to decode_byte for one byte when the sequence is invalid.
// The tables are constant and no state is kept between calls.
constexpr std::array<char16_t, 32> cp1252_80_9f = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Indexed by the byte itself: 0x01 gives U+263A, and 0x00 stays 0.
constexpr std::array<char16_t, 32> cp437_00_1f = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by the byte minus 0x80: 0xE1 is entry 97, U+00DF.
constexpr std::array<char16_t, 128> cp437_80_ff = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Length of the UTF-8 sequence at text[i] and its code, or 0 when it is not valid.
uint32_t utf8_sequence(std::string_view text, size_t i, char32_t& code) {
    // Where char is signed, 0xC3 would be negative without this cast and would pass the ASCII
    // test.
    auto b = uint8_t(text[i]);
    uint32_t length;
    if (b < 0x80) {
        code = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        length = 2;
        code = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3;
        code = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4;
        code = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before its missing bytes are read.
    if (i + length > text.size()) return 0;
    for (uint32_t k = 1; k < length; ++k) {
        auto c = uint8_t(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For C3 A9 the lead byte leaves 3, and (3 << 6) |
        // 0x29 is 0xE9.
        code = (code << 6) | (c & 0x3F);
    }
    // Indexed by length, this rejects codes written with more bytes than they need: C0 80 decodes
    // to 0, below the two-byte minimum of 0x80. Surrogates and codes above 0x10FFFF are refused as
    // well.
    static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < minimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

} // namespace

TextEncoding ansi_encoding() {
    std::string page = platform_setting("CodePages", "ANSI", "65001");
    if (page == "1252") return TextEncoding::cp1252;
    if (page == "437") return TextEncoding::cp437;
    // Any setting other than 1252 or 437 ends up here, not just 65001.
    return TextEncoding::utf8;
}

TextEncoding encoding_for_charset(BYTE charset) {
    switch (charset) {
    case ANSI_CHARSET:
        return TextEncoding::cp1252;
    case OEM_CHARSET:
        return TextEncoding::cp437;
    case SYMBOL_CHARSET:
        return TextEncoding::symbol;
    default:
        return ansi_encoding();
    }
}

bool is_single_byte(TextEncoding encoding) {
    return encoding != TextEncoding::utf8;
}

char32_t decode_byte(TextEncoding encoding, uint8_t byte) {
    switch (encoding) {
    case TextEncoding::cp437:
        if (byte < 0x20) return cp437_00_1f[byte];
        // 0x7F lies between the two tables, so its glyph is given here.
        if (byte == 0x7F) return U'\u2302';
        if (byte >= 0x80) return cp437_80_ff[byte - 0x80];
        return byte;
    case TextEncoding::symbol:
        return byte;
    case TextEncoding::cp1252:
    case TextEncoding::utf8:
        // Only 0x80 to 0x9F differ from the byte's own value: 0x80 gives U+20AC, while unassigned
        // bytes such as 0x81 give U+FFFD.
        if (byte >= 0x80 && byte < 0xA0) return cp1252_80_9f[byte - 0x80];
        return byte;
    }
    return byte;
}

void decode_text(TextEncoding encoding, std::string_view text, std::vector<DecodedChar>& out) {
    out.clear();
    // Each character takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (encoding == TextEncoding::utf8) {
            char32_t code = 0;
            uint32_t length = utf8_sequence(text, i, code);
            if (length == 0) {
                // Replaces whatever utf8_sequence left in code. Only one byte is consumed, so
                // decoding resumes at the very next one: E9 41 gives U+00E9 and then 'A'.
                code = decode_byte(TextEncoding::cp1252, uint8_t(text[i]));
                length = 1;
            }
            out.push_back({code, uint32_t(i), length});
            i += length;
        } else {
            out.push_back({decode_byte(encoding, uint8_t(text[i])), uint32_t(i), 1});
            ++i;
        }
    }
}

} // namespace kvt::gdi
