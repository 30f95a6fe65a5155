// Case mapping, letter classes and base letters for the Unicode ranges the suite's text
// uses, as compact tables; and the UTF-8 codec that every text function shares.
#include "text_unicode.h"

#include <array>

namespace kvt::text {
namespace {

// Base letters of U+00C0..U+017F; '.' where a character has none (signs, ligatures).
constexpr std::string_view latin_bases = "AAAAAA.CEEEEIIIIDNOOOOO.OUUUUY.."
                                         "aaaaaa.ceeeeiiiidnooooo.ouuuuy.y"
                                         "AaAaAaCcCcCcCcDd"
                                         "DdEeEeEeEeEeGgGg"
                                         "GgGgHhHhIiIiIiIi"
                                         "Ii..JjKk.LlLlLlL"
                                         "lLlNnNnNnn..OoOo"
                                         "Oo..RrRrRrSsSsSs"
                                         "SsTtTtTtUuUuUuUu"
                                         "UuUuWwYyYZzZzZzs";
// base_letter indexes this string with ch - 0xC0 and checks only the range of ch, so a character
// too few would let it read past the end, and one too many would shift each later letter.
static_assert(latin_bases.size() == 0x180 - 0xC0);

// Upper/lower pairs of Latin Extended-A: in these ranges the upper case is the even (or,
// where marked, the odd) code point of each pair.
struct PairRange {
    // Both ends are inclusive. U+0130, U+0131, U+0138, U+0149 and U+017F fall in the gaps between
    // ranges and so map to themselves; U+0178 is left out because its lower case is U+00FF, which
    // both mapping functions handle by hand.
    char32_t first, last;
    bool upper_is_even;
};
constexpr std::array<PairRange, 5> latin_extended_pairs = {{
    {0x100, 0x12F, true},
    {0x132, 0x137, true},
    {0x139, 0x148, false},
    {0x14A, 0x177, true},
    {0x179, 0x17E, false},
}};

// Greek letters with accents whose two cases are not 0x20 apart.
struct CasePair {
    // The distances vary, 0x26 for U+0386 but 0x40 for U+038C, so each pair is listed. Both
    // mapping functions search this table, which keeps the two directions in step.
    char32_t upper, lower;
};
constexpr std::array<CasePair, 7> greek_accented = {{
    {0x386, 0x3AC},
    {0x388, 0x3AD},
    {0x389, 0x3AE},
    {0x38A, 0x3AF},
    {0x38C, 0x3CC},
    {0x38E, 0x3CD},
    {0x38F, 0x3CE},
}};

} // namespace

// At or past the end the length is 0, so a loop that advances by length must test for the end
// itself. A bad sequence yields length 1, which lets the caller resume at the very next byte and
// not skip a good character behind a broken lead.
Decoded decode_utf8(std::string_view text, size_t pos) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const Decoded invalid{0xFFFD, 1, false};
    if (pos >= text.size()) return {0, 0, false};
    unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1, true};
    size_t length;
    char32_t ch;
    char32_t minimum;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, and F5 and
    // above because they would exceed U+10FFFF. Continuation bytes 80 to BF cannot start a
    // character either, so these all reach the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, ch = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, ch = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, ch = lead & 0x07, minimum = 0x10000;
    } else {
        return invalid;
    }
    // A character cut off by the end of the text is invalid, and this test also keeps the loop
    // below inside the view.
    if (pos + length > text.size()) return invalid;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return invalid;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        ch = (ch << 6) | (next & 0x3F);
    }
    // These forms are well built byte by byte, so only the finished value shows them up: E0 80 80
    // gives 0, below the three-byte minimum, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80
    // gives 0x110000.
    if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return invalid;
    return {ch, length, true};
}

// The limits must stay equal to the branches of append_utf8, so that the count matches the bytes
// written for a valid code point.
size_t utf8_length(char32_t ch) {
    if (ch < 0x80) return 1;
    if (ch < 0x800) return 2;
    if (ch < 0x10000) return 3;
    return 4;
}

void append_utf8(std::string& out, char32_t ch) {
    // Surrogates and values above U+10FFFF are replaced before the size is chosen, so they come
    // out as the three bytes EF BF BD and decode_utf8 can read back whatever is written here.
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | (ch >> 6));
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | (ch >> 12));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | (ch >> 18));
        out += char(0x80 | ((ch >> 12) & 0x3F));
        out += char(0x80 | ((ch >> 6) & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

// The header's is_lower asks whether this function changes the character, so a pair added here
// also changes the letter classes, and needs its reverse in to_lower.
char32_t to_upper(char32_t ch) {
    if (ch >= 'a' && ch <= 'z') return ch - 0x20;
    if (ch < 0xB5) return ch;
    // U+00F7 is the division sign, sitting among the letters. U+00DF lies just below the range and
    // stays as it is.
    if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7) return ch - 0x20;
    // Subtracting 0x20 here would give U+00DF, a different letter.
    if (ch == 0xFF) return 0x178;
    for (const PairRange& r : latin_extended_pairs) {
        if (ch < r.first || ch > r.last) continue;
        bool even = (ch % 2) == 0;
        return even == r.upper_is_even ? ch : ch - 1; // the lower case follows its upper
    }
    // Final sigma U+03C2 shares its capital with U+03C3, and 0x20 below it is an unassigned code
    // point. Since to_lower turns U+03A3 into U+03C3, a final sigma does not survive a round trip.
    if (ch >= 0x3B1 && ch <= 0x3C9) return ch == 0x3C2 ? 0x3A3 : ch - 0x20;
    for (const CasePair& p : greek_accented)
        if (ch == p.lower) return p.upper;
    if (ch >= 0x430 && ch <= 0x44F) return ch - 0x20;
    // The second Cyrillic row lies 0x50 from its capitals: U+0451 becomes U+0401.
    if (ch >= 0x450 && ch <= 0x45F) return ch - 0x50;
    return ch;
}

char32_t to_lower(char32_t ch) {
    if (ch >= 'A' && ch <= 'Z') return ch + 0x20;
    if (ch < 0xC0) return ch;
    if (ch <= 0xDE && ch != 0xD7) return ch + 0x20;
    if (ch == 0x178) return 0xFF;
    for (const PairRange& r : latin_extended_pairs) {
        if (ch < r.first || ch > r.last) continue;
        bool even = (ch % 2) == 0;
        return even == r.upper_is_even ? ch + 1 : ch;
    }
    if (ch >= 0x391 && ch <= 0x3A9 && ch != 0x3A2) return ch + 0x20;
    for (const CasePair& p : greek_accented)
        if (ch == p.upper) return p.lower;
    if (ch >= 0x410 && ch <= 0x42F) return ch + 0x20;
    if (ch >= 0x400 && ch <= 0x40F) return ch + 0x50;
    return ch;
}

bool is_alpha(char32_t ch) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return true;
    if (ch < 0xAA) return false;
    if (ch == 0xAA || ch == 0xB5 || ch == 0xBA) return true;
    // The multiplication and division signs are the two non-letters in this range.
    if (ch >= 0xC0 && ch <= 0x24F) return ch != 0xD7 && ch != 0xF7;
    if (ch >= 0x386 && ch <= 0x3FF) return ch != 0x387;
    // U+0482 to U+0489 are a thousands sign and combining marks, not letters.
    if (ch >= 0x400 && ch <= 0x52F) return ch < 0x482 || ch > 0x489;
    if (ch == 0x207F) return true;
    return (ch >= 0x3040 && ch <= 0x30FF) || (ch >= 0x4E00 && ch <= 0x9FFF) ||
           (ch >= 0xAC00 && ch <= 0xD7A3);
}

// Plain ASCII letters also give 0, so a caller has to treat them as their own base. For U+00E9 the
// index is 41, which holds 'e'.
char32_t base_letter(char32_t ch) {
    if (ch < 0xC0 || ch >= 0x180) return 0;
    char base = latin_bases[ch - 0xC0];
    return base == '.' ? 0 : char32_t(base);
}

} // namespace kvt::text
