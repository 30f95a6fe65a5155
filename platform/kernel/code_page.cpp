// The code pages the layer converts (UTF-8, Windows 1252 and OEM 437), their tables, and
// the process's ANSI and OEM code pages as platform.ini sets them.
#include "code_page.h"

#include "root.h"
#include "text_unicode.h"
#include "win/kernel/text.h"

#include <array>
#include <atomic>
#include <charconv>

namespace kvt {
namespace {

// 1252 bytes 0x80..0x9F; the five bytes it leaves undefined stand for the C1 control of the
// same value, as Win32 converts them.
constexpr std::array<char16_t, 32> cp1252_80_9f = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// 437 bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> cp437_80_ff = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8
};

// What 437's screen font draws for the control codes 0x00..0x1F (0x7F is the house).
constexpr std::array<char16_t, 32> cp437_glyphs_00_1f = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t cp437_glyph_7f = 0x2302;

// Reads one [CodePages] number and yields UTF-8 for anything other than 1252 or 437, so callers
// get one of the three code pages that the layer converts.
UINT code_page_setting(std::string_view key) {
    std::string value = platform_setting("CodePages", key, "65001");
    UINT number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must fill the whole value: "1252" passes, while "1252x" stops short of the end
    // and an empty value fails to parse, so both give UTF-8.
    if (error != std::errc() || end != value.data() + value.size()) return code_page_utf8;
    if (number == code_page_1252 || number == code_page_437) return number;
    return code_page_utf8;
}

// Tries the exact byte, then the byte of the base letter, then '?', so one character always gives
// exactly one byte. U+00C0 is not in 437, for example, so it depends on its base letter. A
// base_letter result of 0 means there is none to try.
char single_byte_or_fallback(UINT code_page, char32_t ch) {
    if (auto byte = unicode_to_single_byte(code_page, ch)) return char(*byte);
    if (char32_t base = text::base_letter(ch))
        if (auto byte = unicode_to_single_byte(code_page, base)) return char(*byte);
    return '?';
}

// A code page setting kept until platform.ini is read again: every conversion asks for one.
struct KeptCodePage {
    // The settings generation that code_page was read under; it is stored last, so a match vouches
    // for code_page.
    std::atomic<unsigned> generation{0};
    std::atomic<UINT> code_page{0};
};

// Returns the kept value while the settings generation is unchanged and otherwise parses the
// setting again. No lock is taken: threads that find it stale together each do the look-up and
// store their result.
UINT kept_code_page(KeptCodePage& kept, std::string_view key) {
    // Taken before the setting is read. If the settings are read again in between, the value is
    // filed under the older generation, and the next call looks it up once more.
    const unsigned generation = platform_settings_generation();
    if (kept.generation.load(std::memory_order_acquire) == generation)
        return kept.code_page.load(std::memory_order_relaxed);
    const UINT code_page = code_page_setting(key);
    kept.code_page.store(code_page, std::memory_order_relaxed);
    // The release store pairs with the acquire load above: a thread that sees this generation also
    // sees the code_page stored before it. With the stores swapped, it could return the previous
    // code page.
    kept.generation.store(generation, std::memory_order_release);
    return code_page;
}

KeptCodePage kept_ansi, kept_oem;

} // namespace

UINT ansi_code_page() {
    return kept_code_page(kept_ansi, "ANSI");
}
UINT oem_code_page() {
    return kept_code_page(kept_oem, "OEM");
}

// Both CP_ACP and CP_THREAD_ACP give the process's ANSI code page; there is no separate one for
// each thread. Callers must test for nullopt before they use the conversions below, which treat
// any number other than UTF-8 and 437 as 1252.
std::optional<UINT> resolve_code_page(UINT code_page) {
    switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return ansi_code_page();
    case CP_OEMCP:
        return oem_code_page();
    case code_page_utf8:
    case code_page_1252:
    case code_page_437:
        return code_page;
    default:
        return std::nullopt;
    }
}

// Byte 0x82 is U+00E9 in 437 (entry 2 of its table) and U+201A in 1252. The glyphs argument has no
// effect on 1252.
char16_t single_byte_to_unicode(UINT code_page, unsigned char byte, bool glyphs) {
    if (code_page == code_page_437) {
        if (glyphs && byte < 0x20) return cp437_glyphs_00_1f[byte];
        if (glyphs && byte == 0x7F) return cp437_glyph_7f;
        return byte < 0x80 ? char16_t(byte) : cp437_80_ff[byte - 0x80];
    }
    // Outside 0x80..0x9F, a 1252 byte equals its Unicode value, so only that range needs a table.
    if (byte >= 0x80 && byte <= 0x9F) return cp1252_80_9f[byte - 0x80];
    return char16_t(byte);
}

// The inverse of single_byte_to_unicode without glyphs: U+20AC gives 0x80 in 1252 and nullopt in
// 437. The symbols for 437's control codes are not searched, so U+263A has no byte there.
std::optional<unsigned char> unicode_to_single_byte(UINT code_page, char32_t ch) {
    if (ch < 0x80) return static_cast<unsigned char>(ch);
    if (code_page == code_page_437) {
        for (size_t i = 0; i < cp437_80_ff.size(); ++i)
            if (cp437_80_ff[i] == ch) return static_cast<unsigned char>(0x80 + i);
        return std::nullopt;
    }
    if (ch >= 0xA0 && ch <= 0xFF) return static_cast<unsigned char>(ch);
    // Finds the characters that 1252 places in 0x80..0x9F, such as U+2022 at 0x95. The undefined
    // bytes map back to themselves, but U+0080 is not in the table and gives nullopt.
    for (size_t i = 0; i < cp1252_80_9f.size(); ++i)
        if (cp1252_80_9f[i] == ch) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::u16string to_utf16(std::string_view text, UINT code_page) {
    std::u16string out;
    out.reserve(text.size());
    if (code_page != code_page_utf8) {
        for (char c : text) out += single_byte_to_unicode(code_page, static_cast<unsigned char>(c));
        return out;
    }
    for (size_t i = 0; i < text.size();) {
        text::Decoded d = text::decode_utf8(text, i);
        i += d.length;
        if (d.ch >= 0x10000) {
            // Characters above U+FFFF need a surrogate pair. For U+1F600 the offset is 0xF600: its
            // upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
            out += char16_t(0xD800 + ((d.ch - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((d.ch - 0x10000) & 0x3FF));
        } else {
            out += char16_t(d.ch);
        }
    }
    return out;
}

std::string from_utf16(std::u16string_view text, UINT code_page) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        // Joins a high surrogate with the low one that follows: 0xD83D 0xDE00 becomes U+1F600. The
        // bound on i + 1 comes first, so a high surrogate at the end of the text reads nothing
        // past it and counts as a lone one.
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            // The low half is used up here; without this step it would be seen again as a lone
            // surrogate.
            ++i;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            ch = 0xFFFD;
        }
        if (code_page == code_page_utf8)
            text::append_utf8(out, ch);
        else
            out += single_byte_or_fallback(code_page, ch);
    }
    return out;
}

std::string to_utf8(std::string_view text, UINT code_page) {
    // UTF-8 input is decoded and encoded again, not copied, so that invalid bytes become U+FFFD.
    // The result can be longer than the input, as U+FFFD takes three bytes.
    if (code_page == code_page_utf8) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            text::Decoded d = text::decode_utf8(text, i);
            text::append_utf8(out, d.ch);
            i += d.length;
        }
        return out;
    }
    std::string out;
    for (char c : text)
        text::append_utf8(out, single_byte_to_unicode(code_page, static_cast<unsigned char>(c)));
    return out;
}

std::string from_utf8(std::string_view utf8, UINT code_page) {
    // With UTF-8 on both sides the work is the same in either direction, including the replacement
    // of invalid bytes.
    if (code_page == code_page_utf8) return to_utf8(utf8, code_page);
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        text::Decoded d = text::decode_utf8(utf8, i);
        // One byte for each decoded character, not for each input byte: C3 A9 becomes the single
        // byte E9 in 1252 or 82 in 437.
        out += single_byte_or_fallback(code_page, d.ch);
        i += d.length;
    }
    return out;
}

} // namespace kvt
