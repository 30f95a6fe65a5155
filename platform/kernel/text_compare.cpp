// lstrcmp and lstrcmpi: Win32 compares words, not bytes. This is our approximation of that
// order, built from sort keys compared level by level:
//   1. primary: symbols before digits before letters; letters ignore case and accents
//      ("e" = "E" = "é"), "æ", "œ" and "ß" count as "ae", "oe" and "ss"; '-' and '\'' are
//      left out, so "co-op" sorts with "coop";
//   2. accents: the unaccented letter first;
//   3. case, for lstrcmp only: lower case before upper case ("a" < "A" < "b");
//   4. the left-out hyphens and apostrophes: a string without them first.
// The text is read in the ANSI code page; the results are -1, 0 and 1.
#include "code_page.h"
#include "text_unicode.h"

#include "win/kernel/text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// The order Win32 gives ASCII punctuation ahead of digits and letters.
constexpr std::string_view symbol_order = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

struct SortKey {
    std::vector<uint32_t> primary;
    std::vector<uint32_t> accent;
    std::vector<uint32_t> upper;
    std::vector<std::pair<uint32_t, uint32_t>> left_out; // position, character
};

constexpr uint32_t symbol_class = 0x01000000, digit_class = 0x02000000, letter_class = 0x03000000,
                   other_class = 0x04000000;

uint32_t symbol_weight(char32_t ch) {
    if (ch < 0x20) return symbol_class + ch;
    size_t at = symbol_order.find(char(ch));
    if (ch < 0x80 && at != std::string_view::npos) return symbol_class + 0x20 + uint32_t(at);
    return symbol_class + 0x100 + ch;
}

void add_letter(SortKey& key, char32_t base, uint32_t accent, bool upper) {
    key.primary.push_back(letter_class + kvt::text::to_lower(base));
    key.accent.push_back(accent);
    key.upper.push_back(upper ? 1 : 0);
}

void add_character(SortKey& key, char32_t ch, uint32_t position) {
    using namespace kvt::text;
    if (ch == '-' || ch == '\'') {
        key.left_out.emplace_back(position, ch);
        return;
    }
    switch (ch) {
    case 0xC6: // Æ
    case 0xE6: // æ
        add_letter(key, 'a', 0, ch == 0xC6);
        add_letter(key, 'e', 0, ch == 0xC6);
        return;
    case 0x152: // Œ
    case 0x153: // œ
        add_letter(key, 'o', 0, ch == 0x152);
        add_letter(key, 'e', 0, ch == 0x152);
        return;
    case 0xDF: // ß
        add_letter(key, 's', 0, false);
        add_letter(key, 's', 0, false);
        return;
    default:
        break;
    }
    if (is_digit(ch)) {
        key.primary.push_back(digit_class + ch);
        key.accent.push_back(0);
        key.upper.push_back(0);
    } else if (is_alpha(ch)) {
        char32_t base = base_letter(ch);
        uint32_t accent = base ? to_lower(ch) : 0;
        add_letter(key, base ? base : ch, accent, is_upper(ch));
    } else if (ch < 0x3000) {
        key.primary.push_back(symbol_weight(ch));
        key.accent.push_back(0);
        key.upper.push_back(0);
    } else {
        key.primary.push_back(other_class + ch);
        key.accent.push_back(0);
        key.upper.push_back(0);
    }
}

SortKey sort_key(std::string_view text) {
    SortKey key;
    std::u16string wide = kvt::to_utf16(text, kvt::ansi_code_page());
    uint32_t position = 0;
    for (size_t i = 0; i < wide.size(); ++i, ++position) {
        char32_t ch = wide[i];
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < wide.size()) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        add_character(key, ch, position);
    }
    return key;
}

template <typename T> int compare_level(const std::vector<T>& a, const std::vector<T>& b) {
    auto order = std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int compare(LPCSTR a, LPCSTR b, bool ignore_case) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    SortKey ka = sort_key(a), kb = sort_key(b);
    if (int r = compare_level(ka.primary, kb.primary)) return r;
    if (int r = compare_level(ka.accent, kb.accent)) return r;
    if (!ignore_case)
        if (int r = compare_level(ka.upper, kb.upper)) return r;
    return compare_level(ka.left_out, kb.left_out);
}

} // namespace

extern "C" {

KVT_API int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
    return compare(a, b, false);
}
KVT_API int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    return compare(a, b, true);
}
}
