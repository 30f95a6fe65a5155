// Matching a LOGFONT through fontconfig, scaling the face for cairo and measuring it
// into the TEXTMETRIC that Win32 programs lay their text out by.
#include "font_match.h"

#include "font_faces.h"
#include "line_drawing.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cmath>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <map>
#include <strings.h>

namespace kvt::gdi {
namespace {

// Turns a LOGFONT into a measured font shared by all who ask for the same one. realize_font looks
// in a map for the whole process and on a miss runs build, which picks a face through fontconfig,
// reads its measurements in font units, derives size and TEXTMETRIC, and finally measures the
// glyph of each byte value. Glyph lookups and coverage masks are then served from caches that fill
// on demand. The steps in build depend on each other: measure needs the scaled font and the forced
// advance to be set already.
constexpr int default_cell_height = 16;

// The pattern is freed by hand: whoever replaces or drops a Match must destroy it first. A null
// pattern means nothing was found.
struct Match {
    FcPattern* pattern = nullptr; // owned
    std::string family;
    bool mono = false;
    double weight = 400; // OpenType scale
    bool italic = false;
};

std::string first_family(FcPattern* pattern) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return {};
}

// A font can carry several family names, so each is compared, ignoring case.
bool has_family(FcPattern* pattern, std::string_view name) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        std::string_view family(reinterpret_cast<const char*>(value));
        if (family.size() == name.size() &&
            strncasecmp(family.data(), name.data(), name.size()) == 0)
            return true;
    }
    return false;
}

// Asks fontconfig for the closest scalable font and reads back what it really got, since weight,
// slant and spacing may all differ from the request. The caller owns the returned pattern.
Match match_family(std::string_view family, bool mono, int weight, bool italic) {
    std::string name(family);
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (mono) FcPatternAddInteger(request, FC_SPACING, FC_MONO);
    // Win32 weights follow the OpenType scale and fontconfig has its own: 400 becomes 80 and 700
    // becomes 200.
    FcPatternAddDouble(request, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(request, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(request, FC_SCALABLE, FcTrue);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    Match match;
    match.pattern = FcFontMatch(nullptr, request, &result);
    FcPatternDestroy(request);
    if (!match.pattern) return match;
    match.family = first_family(match.pattern);
    int spacing = 0;
    match.mono = FcPatternGetInteger(match.pattern, FC_SPACING, 0, &spacing) == FcResultMatch &&
                 spacing >= FC_MONO;
    double fc_weight = FC_WEIGHT_REGULAR;
    FcPatternGetDouble(match.pattern, FC_WEIGHT, 0, &fc_weight);
    match.weight = FcWeightToOpenTypeDouble(fc_weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match.pattern, FC_SLANT, 0, &slant);
    match.italic = slant != FC_SLANT_ROMAN;
    return match;
}

// Picks the generic name to fall back on; a fixed pitch request outranks the family bits.
std::string_view generic_family(BYTE pitch_and_family, bool fixed) {
    if (fixed) return "monospace";
    switch (pitch_and_family & 0xF0) {
    case FF_ROMAN:
        return "serif";
    case FF_MODERN:
        return "monospace";
    case FF_SCRIPT:
        return "cursive";
    case FF_DECORATIVE:
        return "fantasy";
    default:
        return "sans-serif";
    }
}

// The key is the raw bytes of the structure, so a difference in any field makes a separate font.
// The name is lowercased and the bytes after its terminator are cleared; otherwise leftovers there
// would split equal requests.
std::string cache_key(const LOGFONTA& log) {
    LOGFONTA copy = log;
    size_t n = strnlen(copy.lfFaceName, LF_FACESIZE);
    for (size_t i = 0; i < LF_FACESIZE; ++i)
        copy.lfFaceName[i] = i < n ? char(tolower(uint8_t(copy.lfFaceName[i]))) : 0;
    return std::string(reinterpret_cast<const char*>(&copy), sizeof copy);
}

cairo_scaled_font_t* make_scaled(cairo_font_face_t* face, double x_size, double em, double shear,
                                 cairo_antialias_t antialias) {
    cairo_matrix_t font_matrix, ctm;
    // Horizontal and vertical size are separate so that a requested width can stretch the face.
    // The shear term moves points sideways in proportion to their height above the baseline.
    cairo_matrix_init(&font_matrix, x_size, 0, shear * em, em, 0, 0);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, antialias);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &font_matrix, &ctm, options);
    cairo_font_options_destroy(options);
    return scaled;
}

// Font-unit measurements read once from the face.
struct FaceUnits {
    double units_per_em = 2048;
    double win_ascent = 0;
    double win_descent = 0;
    double line_gap = 0;
    double average_width = 0;
    double fixed_advance = 0;
    double max_advance = 0;
    double underline_position = 0;
    double underline_thickness = 0;
    double strikeout_position = 0;
    double strikeout_size = 0;
};

FaceUnits read_units(cairo_scaled_font_t* scaled) {
    FaceUnits u;
    // While locked, the FreeType face is shared with cairo, so each successful lock needs the
    // unlock at the end.
    FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
    if (!ft) return u;
    u.units_per_em = ft->units_per_EM ? ft->units_per_EM : 2048;
    u.win_ascent = ft->ascender;
    // FreeType counts the descender and the underline position as negative below the baseline;
    // both are turned into positive distances here.
    u.win_descent = -ft->descender;
    u.line_gap = std::max(0, ft->height - (ft->ascender - ft->descender));
    u.max_advance = ft->max_advance_width;
    u.underline_position = -ft->underline_position;
    u.underline_thickness = ft->underline_thickness;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    // Version 0xFFFF is how FreeType marks a font without an OS/2 table. Where the table exists,
    // its Windows ascent and descent replace the general ones unless both are zero.
    if (os2 && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            u.win_ascent = os2->usWinAscent;
            u.win_descent = os2->usWinDescent;
        }
        u.average_width = os2->xAvgCharWidth;
        u.strikeout_position = os2->yStrikeoutPosition;
        u.strikeout_size = os2->yStrikeoutSize;
    }
    // The advance of "x" stands for the advance of every character in a fixed face, and for the
    // average width when the table gives none. FT_LOAD_NO_SCALE keeps it in font units.
    FT_UInt x_glyph = FT_Get_Char_Index(ft, 'x');
    if (x_glyph && FT_Load_Glyph(ft, x_glyph, FT_LOAD_NO_SCALE) == 0) {
        u.fixed_advance = double(ft->glyph->metrics.horiAdvance);
        if (u.average_width <= 0) u.average_width = u.fixed_advance;
    }
    if (u.average_width <= 0) u.average_width = u.units_per_em / 2;
    if (u.fixed_advance <= 0) u.fixed_advance = u.average_width;
    if (u.strikeout_position <= 0) u.strikeout_position = u.win_ascent * 0.3;
    if (u.strikeout_size <= 0) u.strikeout_size = u.underline_thickness;
    cairo_ft_scaled_font_unlock_face(scaled);
    return u;
}

struct CellFit {
    double em;
    LONG ascent;
};

// A cell font's glyphs stay inside the rows its text is laid in: the face's ink reaches
// from its Windows descent to its Windows ascent, so the baseline goes on the whole pixel
// that leaves the most room for both and the face is scaled to fit there. Scaling the
// design cell to the height alone would put the baseline between pixels and round the
// underscore and descenders out of the cell.
CellFit fit_cell(LONG cell_height, const FaceUnits& u) {
    CellFit best{0, 1};
    for (LONG ascent = 1; ascent < cell_height; ++ascent) {
        // The tighter side sets the scale. With 2048 units per em, ascent 1900, descent 480 and a
        // cell of 16, baseline 12 allows an em of about 12.9 and baseline 13 only 12.8, so 12
        // wins.
        const double em = u.units_per_em * std::min(double(ascent) / u.win_ascent,
                                                    double(cell_height - ascent) / u.win_descent);
        if (em > best.em) best = {em, ascent};
    }
    // A cell one pixel high never enters the loop; it gets the plain scale instead.
    if (best.em <= 0) best = {cell_height * u.units_per_em / (u.win_ascent + u.win_descent), 1};
    return best;
}

std::shared_ptr<RealizedFont> build(const LOGFONTA& log) {
    auto font = std::make_shared<RealizedFont>();
    std::string_view requested(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE));
    const OwnFace* own = find_own_face(requested);
    // Zero or less means no preference and becomes normal weight.
    int weight = log.lfWeight <= 0 ? FW_NORMAL : std::min<int>(log.lfWeight, 1000);
    bool italic = log.lfItalic != 0;
    bool want_fixed =
        (log.lfPitchAndFamily & 0x3) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN;

    Match match;
    if (own) {
        match = match_family(own_face_family, true, weight, italic);
    } else {
        if (!requested.empty()) {
            match = match_family(requested, false, weight, italic);
            // Fontconfig offers a substitute for a name it does not have. Checking the names tells
            // that apart from a real hit, and a substitute is dropped in favour of the generic
            // family below.
            if (match.pattern && !has_family(match.pattern, requested)) {
                FcPatternDestroy(match.pattern);
                match = Match{};
            }
        }
        if (!match.pattern) {
            match = match_family(generic_family(log.lfPitchAndFamily, want_fixed), want_fixed,
                                 weight, italic);
        }
        // Fixed pitch outranks the face name: even a family found by name gives way if it is not
        // monospaced.
        if (match.pattern && want_fixed && !match.mono) {
            FcPatternDestroy(match.pattern);
            match = match_family("monospace", true, weight, italic);
        }
    }

    bool synthetic_bold = false;
    bool synthetic_italic = false;
    if (match.pattern) {
        // Synthesis is decided here, not by the fontconfig rules, so metrics agree with
        // the glyphs drawn.
        FcPatternDel(match.pattern, FC_EMBOLDEN);
        FcPatternDel(match.pattern, FC_MATRIX);
        // Bold is synthesized only when the face falls short: 700 asked and 400 found is
        // emboldened, 700 asked and 600 found is not.
        synthetic_bold = weight >= FW_SEMIBOLD && match.weight < FW_SEMIBOLD;
        if (synthetic_bold) FcPatternAddBool(match.pattern, FC_EMBOLDEN, FcTrue);
        synthetic_italic = italic && !match.italic;
        font->face = cairo_ft_font_face_create_for_pattern(match.pattern);
        FcPatternDestroy(match.pattern);
    } else {
        // Cairo's built-in face selection is the last resort. It is not a FreeType face as far as
        // its type goes, so measuring takes separate branches for it further down.
        font->face = cairo_toy_font_face_create(
            want_fixed ? "monospace" : "sans-serif",
            italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
            weight >= FW_SEMIBOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    font->own_face = own != nullptr;
    font->line_drawing = own && own->line_drawing;
    font->scalable = !own;
    font->family = match.family;
    font->face_name = own ? std::string(own->name) : match.family;
    font->fixed_pitch = own || match.mono;

    BYTE charset = log.lfCharSet;
    // An own face gives DEFAULT_CHARSET its own meaning, so "Terminal" becomes OEM. Other faces
    // pass it to the encoding choice as it is but report ANSI.
    if (own && charset == DEFAULT_CHARSET) charset = own->charset;
    font->encoding = encoding_for_charset(charset);
    BYTE reported_charset = charset == DEFAULT_CHARSET ? BYTE(ANSI_CHARSET) : charset;

    // Size: a negative height is the em height, a positive one the cell height.
    cairo_scaled_font_t* probe = make_scaled(font->face, 16, 16, 0, CAIRO_ANTIALIAS_GRAY);
    FaceUnits u = cairo_font_face_get_type(font->face) == CAIRO_FONT_TYPE_FT ? read_units(probe)
                                                                             : FaceUnits{};
    // Both values are divisors later on, so a face without vertical measurements gets 0.9 and 0.25
    // of the em.
    if (u.win_ascent + u.win_descent <= 0) {
        u.win_ascent = u.units_per_em * 0.9;
        u.win_descent = u.units_per_em * 0.25;
    }
    cairo_scaled_font_destroy(probe);
    double cell_units = u.win_ascent + u.win_descent;
    LONG cell_height = log.lfHeight > 0 ? log.lfHeight : 0;
    double em;
    LONG ascent = 0;
    if (log.lfHeight < 0) {
        // A height of -13 means an em of 13 pixels; the cell height stays 0 here and is computed
        // from the scale below.
        em = -double(log.lfHeight);
    } else {
        if (cell_height == 0) cell_height = default_cell_height;
        // For a cell of 16 with 2048 units per em and a design cell of 2380, the em is 16 * 2048 /
        // 2380, about 13.8.
        em = cell_height * u.units_per_em / cell_units;
        if (own && u.win_ascent > 0 && u.win_descent > 0) {
            const CellFit fit = fit_cell(cell_height, u);
            em = fit.em;
            ascent = fit.ascent;
        }
    }
    double scale = em / u.units_per_em;
    // Only fit_cell sets the ascent beforehand; 0 means it still has to be rounded from the
    // design.
    if (ascent == 0) ascent = LONG(std::lround(u.win_ascent * scale));
    LONG height = cell_height ? cell_height : LONG(std::lround(cell_units * scale));
    // Keeps the ascent between 1 and the cell height, so that the descent, taken as the remainder,
    // adds up exactly.
    ascent = std::clamp<LONG>(ascent, 1, std::max<LONG>(1, height));
    LONG descent = height - ascent;

    double natural_width = (font->fixed_pitch ? u.fixed_advance : u.average_width) * scale;
    double x_size = em;
    // Only the horizontal size changes: with an em of 13 and a natural width of 8, a requested
    // width of 6 gives 13 * 6 / 8 = 9.75.
    if (log.lfWidth > 0 && natural_width > 0) x_size = em * double(log.lfWidth) / natural_width;
    double x_scale = x_size / u.units_per_em;

    cairo_antialias_t antialias =
        log.lfQuality == NONANTIALIASED_QUALITY ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY;
    // The y axis points down, so the negative factor leans the tops to the right, by a fifth of
    // their height.
    double shear = synthetic_italic ? -0.2 : 0.0;
    font->scaled = make_scaled(font->face, x_size, em, shear, antialias);
    font->scaled_aliased = make_scaled(font->face, x_size, em, shear, CAIRO_ANTIALIAS_NONE);

    TEXTMETRICA& tm = font->metrics;
    tm.tmHeight = height;
    tm.tmAscent = ascent;
    tm.tmDescent = descent;
    tm.tmInternalLeading = std::max<LONG>(0, height - LONG(std::lround(em)));
    tm.tmExternalLeading = LONG(std::lround(u.line_gap * scale));
    if (font->fixed_pitch) {
        // Fixed faces advance by one whole number of pixels for every glyph, so columns do not
        // drift apart through rounding.
        font->forced_advance = std::max(1, int(std::lround(u.fixed_advance * x_scale)));
        tm.tmAveCharWidth = font->forced_advance;
        tm.tmMaxCharWidth = font->forced_advance;
    } else {
        tm.tmAveCharWidth = std::max<LONG>(1, LONG(std::lround(u.average_width * x_scale)));
        tm.tmMaxCharWidth =
            std::max<LONG>(tm.tmAveCharWidth, LONG(std::lround(u.max_advance * x_scale)));
    }
    // Own and emboldened faces report the weight that was asked for, others the weight of the
    // matched face, raised to the request when that is semibold or more.
    tm.tmWeight = synthetic_bold || own ? weight : LONG(std::lround(match.weight));
    if (!own && !synthetic_bold && weight >= FW_SEMIBOLD)
        tm.tmWeight = std::max<LONG>(tm.tmWeight, weight);
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    bool oem = font->encoding == TextEncoding::cp437;
    tm.tmFirstChar = oem || own ? 0 : 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = oem || own ? '?' : 0x1F;
    tm.tmBreakChar = ' ';
    tm.tmItalic = italic ? 1 : 0;
    tm.tmUnderlined = log.lfUnderline ? 1 : 0;
    tm.tmStruckOut = log.lfStrikeOut ? 1 : 0;
    BYTE family_bits = log.lfPitchAndFamily & 0xF0;
    if (family_bits == FF_DONTCARE) family_bits = font->fixed_pitch ? FF_MODERN : FF_SWISS;
    // Despite its name, a set TMPF_FIXED_PITCH bit means variable pitch in Win32, so it is given
    // to the proportional faces.
    tm.tmPitchAndFamily = BYTE(family_bits | (font->fixed_pitch ? 0 : TMPF_FIXED_PITCH) |
                               (font->scalable ? TMPF_TRUETYPE | TMPF_VECTOR : 0));
    tm.tmCharSet = reported_charset;

    font->underline_offset = std::max(1, int(std::lround(u.underline_position * scale)));
    font->underline_thickness = std::max(1, int(std::lround(u.underline_thickness * scale)));
    font->strikeout_offset = std::max(1, int(std::lround(u.strikeout_position * scale)));
    font->strikeout_thickness = std::max(1, int(std::lround(u.strikeout_size * scale)));
    // An underline at or past the descent would fall outside the cell, so it is pulled up to the
    // last row.
    if (font->underline_offset >= descent) font->underline_offset = std::max<LONG>(0, descent - 1);

    // This comes last because measuring uses the scaled font, the forced advance and the encoding
    // set above. Glyph index 0 means the face lacks the character, and a line-drawing face then
    // tries a replacement.
    for (int b = 0; b < 256; ++b) {
        char32_t shown = font_char_for_byte(*font, uint8_t(b));
        GlyphInfo glyph = font->measure(shown);
        if (glyph.index == 0 && font->line_drawing)
            if (char32_t fallback = line_drawing_fallback(shown)) glyph = font->measure(fallback);
        font->byte_glyphs[size_t(b)] = glyph;
    }
    return font;
}

} // namespace

RealizedFont::~RealizedFont() {
    if (scaled) cairo_scaled_font_destroy(scaled);
    if (scaled_aliased) cairo_scaled_font_destroy(scaled_aliased);
    if (face) cairo_font_face_destroy(face);
}

// Finds the glyph index and the advance in whole pixels. Without a FreeType face the character
// code itself serves as the index, with "?" for all beyond ASCII.
GlyphInfo RealizedFont::measure(char32_t code) const {
    GlyphInfo glyph;
    if (cairo_font_face_get_type(face) == CAIRO_FONT_TYPE_FT) {
        FT_Face ft = cairo_ft_scaled_font_lock_face(scaled);
        if (ft) glyph.index = FT_Get_Char_Index(ft, FT_ULong(code));
        cairo_ft_scaled_font_unlock_face(scaled);
    } else {
        glyph.index = code < 128 ? code : '?';
    }
    if (forced_advance > 0) {
        glyph.advance = forced_advance;
    } else {
        cairo_glyph_t g{glyph.index, 0, 0};
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(scaled, &g, 1, &extents);
        glyph.advance = int(std::lround(extents.x_advance));
    }
    return glyph;
}

// Masks are rendered at first use and kept for the font's lifetime. The map owns them; the table
// for low indices holds plain pointers that save the map search, so an entry must not be removed
// from the map while the table points to it.
const GlyphMask& RealizedFont::glyph_mask(unsigned long index, bool aliased) const {
    if (index < low_index_masks.size())
        if (const GlyphMask* known = low_index_masks[index][aliased ? 1 : 0]) return *known;
    // The lowest bit separates the two renderings: index 5 has key 10 when antialiased and 11 when
    // aliased.
    uint64_t key = (uint64_t(index) << 1) | (aliased ? 1 : 0);
    auto it = masks.find(key);
    if (it != masks.end()) return *it->second;
    auto mask = std::make_unique<GlyphMask>();
    cairo_scaled_font_t* font = aliased ? scaled_aliased : scaled;
    cairo_glyph_t glyph{index, 0, 0};
    cairo_text_extents_t extents;
    cairo_scaled_font_glyph_extents(font, &glyph, 1, &extents);
    // Glyphs without ink, such as a space, skip the rendering, but their mask is cached all the
    // same.
    if (extents.width > 0 && extents.height > 0) {
        // One pixel of margin each side keeps antialiased edges.
        mask->x = int(std::floor(extents.x_bearing)) - 1;
        mask->y = int(std::floor(extents.y_bearing)) - 1;
        mask->width = int(std::ceil(extents.x_bearing + extents.width)) + 1 - mask->x;
        mask->height = int(std::ceil(extents.y_bearing + extents.height)) + 1 - mask->y;
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_A8, mask->width, mask->height);
        cairo_t* cr = cairo_create(surface);
        cairo_set_scaled_font(cr, font);
        // Puts the pen where the mask's corner lands on pixel 0: with a left bearing of 0.6, x is
        // -1 and the pen goes to column 1.
        glyph.x = -mask->x;
        glyph.y = -mask->y;
        cairo_show_glyphs(cr, &glyph, 1);
        cairo_destroy(cr);
        // Cairo requires the flush before the pixels are read directly.
        cairo_surface_flush(surface);
        const uint8_t* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        // Rows and columns without coverage change no pixel: trimming them leaves less to
        // draw a character. A cell font's glyph keeps to its cell, which the pen's corner
        // and the face's metrics give: the box-drawing shapes reach past it by design (to
        // join), hinting may push an accent or a descender a sliver out, and ink there
        // would be painted over by the next cell or row.
        int first_row = 0, end_row = mask->height, first_column = 0, end_column = mask->width;
        if (own_face) {
            // The pen's row is -mask->y, and the cell begins tmAscent rows above it: with y = -14
            // and an ascent of 13, row 0 is left out.
            first_row = std::max(0, -mask->y - int(metrics.tmAscent));
            end_row = std::min(mask->height, -mask->y + int(metrics.tmDescent));
            first_column = std::max(0, -mask->x);
            end_column = std::min(mask->width, -mask->x + forced_advance);
        }
        // The bounds start inverted, so top stays below bottom only if some pixel had coverage;
        // otherwise the mask becomes empty.
        int top = mask->height, bottom = 0, left = mask->width, right = 0;
        for (int y = first_row; y < end_row; ++y) {
            const uint8_t* row = data + size_t(y) * size_t(stride);
            for (int x = first_column; x < end_column; ++x) {
                if (!row[x]) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
        }
        if (top < bottom) {
            int width = right - left, height = bottom - top;
            mask->alpha.resize(size_t(width) * size_t(height));
            // Rows are packed without cairo's padding, so the mask's width is also its row stride.
            for (int y = 0; y < height; ++y)
                std::memcpy(mask->alpha.data() + size_t(y) * size_t(width),
                            data + size_t(y + top) * size_t(stride) + left, size_t(width));
            // Moving the corner by the trimmed amount keeps the position relative to the pen.
            mask->x += left;
            mask->y += top;
            mask->width = width;
            mask->height = height;
        } else {
            mask->width = mask->height = 0;
        }
        cairo_surface_destroy(surface);
    }
    const GlyphMask& made = *masks.emplace(key, std::move(mask)).first->second;
    if (index < low_index_masks.size()) low_index_masks[index][aliased ? 1 : 0] = &made;
    return made;
}

// ASCII is answered from the byte table without a lock, as build fills it before the font is
// shared. Line-drawing faces are excluded because their table may hold a box shape or a
// replacement for a code; they and all other characters go through the locked cache.
GlyphInfo RealizedFont::glyph_for(char32_t code) const {
    if (code < 0x80 && !line_drawing) return byte_glyphs[code];
    std::lock_guard lock(cache_mutex);
    auto it = cache.find(code);
    if (it != cache.end()) return it->second;
    GlyphInfo glyph = measure(code);
    cache.emplace(code, glyph);
    return glyph;
}

char32_t font_char_for_byte(const RealizedFont& font, uint8_t byte) {
    if (font.line_drawing)
        if (char32_t box = line_drawing_glyph(byte)) return box;
    return decode_byte(font.encoding, byte);
}

std::shared_ptr<const RealizedFont> realize_font(const LOGFONTA& log) {
    static std::mutex mutex;
    // The map is never destroyed, so fonts stay valid during process exit whatever the order of
    // static destructors.
    static auto& fonts = *new std::map<std::string, std::shared_ptr<const RealizedFont>>();
    std::string key = cache_key(log);
    {
        std::lock_guard lock(mutex);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
    }
    // Building is slow and happens outside the lock. Two threads may build the same font at once;
    // emplace then keeps the first and hands it to both, and the second copy is released.
    std::shared_ptr<const RealizedFont> font = build(log);
    std::lock_guard lock(mutex);
    return fonts.emplace(key, font).first->second;
}

} // namespace kvt::gdi
