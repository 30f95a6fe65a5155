// Font realisation: a LOGFONT matched through fontconfig (or to one of the suite's own
// faces), scaled for cairo and measured into a TEXTMETRIC, with a glyph table per byte.
#pragma once

#include "charset.h"
#include "win/gdi.h"

#include <array>
#include <cairo.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kvt::gdi {

struct GlyphInfo {
    unsigned long index = 0;
    int advance = 0;
};

// A glyph's coverage as rendered once at an integer pen position: (x, y) is the mask's
// top-left corner relative to the pen on the baseline.
struct GlyphMask {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};

struct RealizedFont {
    RealizedFont() = default;
    RealizedFont(const RealizedFont&) = delete;
    RealizedFont& operator=(const RealizedFont&) = delete;
    ~RealizedFont();

    std::string face_name; // what GetTextFace reports
    std::string family;    // the fontconfig family drawn with
    bool own_face = false;
    bool line_drawing = false;
    bool fixed_pitch = false;
    bool scalable = true; // reported as TrueType; own faces report raster
    bool monochrome_text = false;
    TextEncoding encoding = TextEncoding::cp1252;
    TEXTMETRICA metrics{};
    int underline_offset = 0; // below the baseline
    int underline_thickness = 1;
    int strikeout_offset = 0; // above the baseline
    int strikeout_thickness = 1;

    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* scaled = nullptr;
    cairo_scaled_font_t* scaled_aliased = nullptr; // for monochrome bitmaps

    // The glyph for byte `b` in a single-byte encoding.
    const GlyphInfo& byte_glyph(uint8_t b) const { return byte_glyphs[b]; }
    // The glyph for a character (cached; used for multi-byte text).
    GlyphInfo glyph_for(char32_t code) const;
    bool has_glyph(char32_t code) const { return glyph_for(code).index != 0; }

    std::array<GlyphInfo, 256> byte_glyphs{};

    // The rendered mask of a glyph; hold masks_lock() while using masks.
    const GlyphMask& glyph_mask(unsigned long index, bool aliased) const;
    std::unique_lock<std::mutex> masks_lock() const { return std::unique_lock(mask_mutex); }

    // Looks a character up in the face (no cache).
    GlyphInfo measure(char32_t code) const;
    int forced_advance = 0; // fixed-pitch faces keep every cell this wide

  private:
    mutable std::mutex cache_mutex;
    mutable std::unordered_map<char32_t, GlyphInfo> cache;
    mutable std::mutex mask_mutex;
    mutable std::unordered_map<uint64_t, std::unique_ptr<GlyphMask>> masks;
    // The masks of low glyph indices (a font's Latin letters) without a hash lookup.
    mutable std::array<std::array<const GlyphMask*, 2>, 512> low_index_masks{};
};

// Matches and measures a font description; equal descriptions share one result. Never
// null: a face that cannot be found falls back to the default sans or monospace family.
std::shared_ptr<const RealizedFont> realize_font(const LOGFONTA& log);

// The character a byte shows in a font (line drawing, then the font's character set).
char32_t font_char_for_byte(const RealizedFont& font, uint8_t byte);

} // namespace kvt::gdi
