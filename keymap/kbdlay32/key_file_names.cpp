// The keyboard layouts with their file-name codes, and the default keyboard-map file names
// derived from layout, keyboard size and family.
#include "key_map_model.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kbdlay32 {
namespace {

// Builds and recognises default keyboard-map names made of a two-letter code, a key count, an
// optional PC and .KQV, such as US101PC.KQV. Both directions get the code through LayoutByIndex,
// which refuses numbers outside the table. A row's position is its layout number (BG is 0, JP is
// 17), so moving a row changes what an existing layout number means.
constexpr std::array<Layout, layout_count> layouts{{
    {"BG", "Belgian"},
    {"UK", "British"},
    {"CD", "Canadian"},
    {"DM", "Danish"},
    {"NL", "Dutch"},
    {"FN", "Finnish"},
    {"FR", "French"},
    {"GR", "German"},
    {"IT", "Italian"},
    {"LA", "Latin American"},
    {"NW", "Norwegian"},
    {"PG", "Portuguese"},
    {"SP", "Spanish"},
    {"SW", "Swedish"},
    {"SF", "Swiss French"},
    {"SG", "Swiss German"},
    {"US", "United States"},
    {"JP", "Japanese"},
}};

} // namespace

const Layout* LayoutByIndex(int layout) {
    if (layout < 0 || layout >= layout_count) return nullptr;
    return &layouts[layout];
}

// Ignores what stands between the size and the ending, so for size 101 both US101.KQV and
// US101PC.KQV give 1. An unknown layout gives 0; an unlisted size gives 1 once code and ending
// match.
int IsDefaultKeyFileName(int layout, int keyboard_size, std::string_view file_name) {
    const Layout* entry = LayoutByIndex(layout);
    // Five characters cover the code and the three-character size part, and keep size() - 3 below
    // from wrapping round.
    if (!entry || file_name.size() < 5) return 0;
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::toupper(static_cast<unsigned char>(x)) ==
                          std::toupper(static_cast<unsigned char>(y));
               });
    };
    if (!same(file_name.substr(0, 2), entry->code)) return 0;
    if (!same(file_name.substr(file_name.size() - 3), "KQV")) return 0;
    const std::string_view size_part = file_name.substr(2, 3);
    switch (keyboard_size) {
    case 84:
        // The two-digit size is compared with its dot to fill three characters: US84.KQV yields
        // "84.".
        return same(size_part, "84.");
    case 101:
        return size_part == "101";
    case 102:
        return size_part == "102";
    case 106:
        return size_part == "106";
    case 122:
        return size_part == "122";
    default:
        return 1;
    }
}

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API LPSTR WINAPI ConvertKeyFileName(int family, int keyboardSize, int layout,
                                                        LPSTR out) {
    if (!out) return out;
    const Layout* entry = LayoutByIndex(layout);
    if (!entry) {
        // Only 0..17 name a layout; any other gets no default name rather than a stray read.
        out[0] = 0;
        return out;
    }
    const char* size = "";
    switch (keyboardSize) {
    case 84:
        size = "84";
        break;
    case 101:
        size = "101";
        break;
    case 102:
        size = "102";
        break;
    case 106:
        size = "106";
        break;
    case 122:
        size = "122";
        break;
    default:
        break;
    }
    // The longest name, such as US101PC.KQV, has 11 characters and with its zero fills the 12
    // bytes; an unlisted size adds no digits, as in US.KQV.
    std::snprintf(out, 12, "%.2s%s%s.KQV", entry->code.data(), size,
                  family == KM_FAMILY_PCANSI ? "PC" : "");
    return out;
}
