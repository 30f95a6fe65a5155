// The line-drawing codes of the terminal's own faces: the DEC special graphics cells the
// terminal stores as codes 141-155, shown as the box-drawing glyphs of the same shapes.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

namespace kvt::gdi {

inline constexpr uint8_t first_line_drawing_code = 141;

// In code order: corners (lower-right, upper-right, upper-left, lower-left), the crossing,
// the five horizontal scan lines from top to bottom, the four tees (left, right, bottom,
// top) and the vertical bar.
inline constexpr std::array<char32_t, 15> line_drawing_glyphs = {
    U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C', U'\u23BA', U'\u23BB', U'\u2500',
    U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534', U'\u252C', U'\u2502',
};

// Where the face lacks a scan line, the nearest shape it has: the eighth blocks at the top
// and bottom, the middle line between.
inline constexpr std::array<std::pair<char32_t, char32_t>, 4> line_drawing_fallbacks = {{
    {U'\u23BA', U'\u2594'},
    {U'\u23BB', U'\u2500'},
    {U'\u23BC', U'\u2500'},
    {U'\u23BD', U'\u2581'},
}};

constexpr char32_t line_drawing_fallback(char32_t glyph) {
    for (auto [wanted, fallback] : line_drawing_fallbacks)
        if (wanted == glyph) return fallback;
    return 0;
}

// The box-drawing character a byte shows in a line-drawing face, or 0 when it is text.
constexpr char32_t line_drawing_glyph(uint8_t code) {
    if (code < first_line_drawing_code ||
        code >= first_line_drawing_code + line_drawing_glyphs.size())
        return 0;
    return line_drawing_glyphs[code - first_line_drawing_code];
}

} // namespace kvt::gdi
