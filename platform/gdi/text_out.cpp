// Fonts and text output: CreateFont, GetTextMetrics, GetTextFace, text extents and
// character widths, TextOut and ExtTextOut with alignment, opaque rectangles and clipping.
#include "text_layout.h"

#include "raster.h"

#include "win/kernel/errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace kvt::gdi {
namespace {

// Cairo drawing on a DIB section has to see and leave the caller's bits.
class CairoDraw {
  public:
    // For a DIB section, cairo's pending drawing is flushed, the caller's bits are loaded into the
    // surface and the surface is marked dirty, the order cairo requires when pixels change behind
    // its back. With another bitmap, or none, section_ stays null and nothing happens.
    explicit CairoDraw(DeviceContext& dc) : dc_(dc) {
        section_ = dc.bitmap() && dc.bitmap()->dib_section ? dc.bitmap() : nullptr;
        if (section_) {
            cairo_surface_flush(section_->surface);
            section_->load_section_bits();
            cairo_surface_mark_dirty(section_->surface);
        }
    }
    // Runs on every way out of the scope, so the object has to outlive the last cairo call whose
    // result belongs in the section.
    ~CairoDraw() {
        if (section_) section_->store_section_bits();
    }
    // A copy would store the bits a second time from its own destructor.
    CairoDraw(const CairoDraw&) = delete;
    CairoDraw& operator=(const CairoDraw&) = delete;

  private:
    DeviceContext& dc_;
    Bitmap* section_ = nullptr;
};

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the top byte is ignored.
void set_color(cairo_t* cr, uint32_t pixel) {
    cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                         (pixel & 0xFF) / 255.0);
}

void fill_box(cairo_t* cr, const RECT& r) {
    // intersect() can hand in an inverted rectangle, and cairo would fill a path of negative width
    // or height all the same.
    if (r.left >= r.right || r.top >= r.bottom) return;
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_fill(cr);
}

// Rectangles that do not meet give an inverted result, not a zeroed one: {0,0,5,5} and {8,0,10,5}
// yield {8,0,5,5}. Callers test left >= right or top >= bottom before using it.
RECT intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The 256 shades between a background and a text colour, as the blend below makes them: a
// glyph drawn on its own background becomes one table lookup a pixel.
struct ShadeTable {
    uint32_t text = 0;
    uint32_t back = 0;
    // Tells an unused slot from a real table for colour 0 on colour 0, which the zeroed members
    // would otherwise match.
    bool filled = false;
    std::array<uint32_t, 256> shade{};
};

// Moves each channel of d towards color by a/255 and sets the top byte to 0xFF. Full coverage
// returns the colour itself without arithmetic.
uint32_t blend_pixel(uint32_t d, uint32_t color, uint32_t a) {
    if (a == 255) return color | 0xFF000000u;
    uint32_t cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
    // Going from 0 to 255 at a = 128 adds (32640 + 127) / 255 = 128. Going down, the unsigned
    // difference wraps and the mask below keeps the low byte: 255 towards 0 at 128 also ends at
    // 128.
    dr += ((cr - dr) * a + 127) / 255;
    dg += ((cg - dg) * a + 127) / 255;
    db += ((cb - db) * a + 127) / 255;
    return 0xFF000000u | ((dr & 0xFF) << 16) | ((dg & 0xFF) << 8) | (db & 0xFF);
}

// A terminal repaints with a handful of colour pairs: a small direct-mapped cache holds them.
const ShadeTable& shades(uint32_t color, uint32_t back) {
    // Has to stay a power of two, because slots - 1 is the mask that picks the slot.
    constexpr size_t slots = 64;
    // One cache per thread needs no lock. The returned reference keeps its shades only until the
    // same thread asks for another pair that falls into the same slot.
    thread_local std::array<ShadeTable, slots> cache;
    size_t slot = size_t((color * 0x9E3779B1u) ^ (back * 0x85EBCA77u)) >> 7 & (slots - 1);
    ShadeTable& t = cache[slot];
    // Different pairs can share a slot, so both colours are compared and a mismatch rebuilds the
    // whole table.
    if (!t.filled || t.text != color || t.back != back) {
        t.text = color;
        t.back = back;
        t.filled = true;
        t.shade[0] = back | 0xFF000000u;
        for (uint32_t a = 1; a < 256; ++a) t.shade[a] = blend_pixel(back, color, a);
    }
    return t;
}

// With on_background, every pixel under the mask is known to hold the background.
void blend_mask(const Canvas& canvas, const RECT& clip, int x0, int y0, const GlyphMask& mask,
                uint32_t color, const ShadeTable& table, bool on_background) {
    // The limits are surface coordinates. The rows are written without further checks, so clip
    // must already lie inside the canvas.
    LONG left = std::max<LONG>(clip.left, x0), right = std::min<LONG>(clip.right, x0 + mask.width);
    LONG top = std::max<LONG>(clip.top, y0), bottom = std::min<LONG>(clip.bottom, y0 + mask.height);
    const uint32_t back = table.back | 0xFF000000u;
    for (LONG y = top; y < bottom; ++y) {
        uint32_t* row = canvas.row(int(y));
        // Mask rows are packed at mask.width bytes. Taking x0 off lets the surface column index
        // the mask directly: with x0 = 10, alpha[12] is the mask's column 2.
        const uint8_t* alpha = mask.alpha.data() + size_t(y - y0) * size_t(mask.width) - x0;
        if (on_background) {
            // Shade 0 is the background itself, so pixels the glyph does not cover are rewritten
            // with what they already hold, and the loop needs neither a read nor a branch.
            for (LONG x = left; x < right; ++x) row[x] = table.shade[alpha[x]];
            continue;
        }
        for (LONG x = left; x < right; ++x) {
            uint32_t a = alpha[x];
            uint32_t d = row[x];
            // On the text's own background (nearly every pixel of a terminal cell) the
            // shade is looked up; elsewhere, as where neighbouring glyphs overlap, blended.
            if (d == back)
                row[x] = table.shade[a];
            else if (a != 0)
                row[x] = blend_pixel(d, color, a);
        }
    }
}

// Limits rect to the canvas before touching any row, so callers may pass rectangles that reach
// outside it or are empty.
void fill_solid(const Canvas& canvas, std::span<const RECT> clip, RECT rect, uint32_t color) {
    rect = intersect(rect, RECT{0, 0, canvas.width, canvas.height});
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    for (const RECT& c : clip) {
        // Region rectangles are ordered by their top edge, so once one starts below rect no later
        // one can meet it. A miss to the side only skips that rectangle.
        if (c.top >= rect.bottom) break;
        RECT r = intersect(rect, c);
        if (r.left >= r.right || r.top >= r.bottom) continue;
        for (LONG y = r.top; y < r.bottom; ++y)
            fill_pixels(canvas.row(int(y)) + r.left, size_t(r.right - r.left), color | 0xFF000000u);
    }
}

// A repaint goes in reading order: the run to the right of this one is written next. Asking
// for its lines now lets their fetches overlap this run's work instead of stalling the next.
void prefetch_next_run(const Canvas& canvas, const RECT& run) {
    // Assumes the next run is as wide as this one: after a run from 10 to 50, columns 50 to 90 are
    // asked for, cut at the canvas edge.
    LONG width = run.right - run.left;
    LONG left = std::max<LONG>(run.right, 0),
         right = std::min<LONG>(run.right + width, canvas.width);
    LONG top = std::max<LONG>(run.top, 0), bottom = std::min<LONG>(run.bottom, canvas.height);
    // An empty run also ends here, since left then reaches right.
    if (left >= right || bottom - top > 64) return;
    for (LONG y = top; y < bottom; ++y) {
        const uint32_t* row = canvas.row(int(y));
        // Sixteen pixels of four bytes make 64 bytes, a common cache line. The row may not start
        // on a line boundary, so the last pixel is asked for separately.
        for (LONG x = left; x < right; x += 16) __builtin_prefetch(row + x, 1, 3);
        __builtin_prefetch(row + right - 1, 1, 3);
    }
}

// Text straight into the pixels: the background by spans, glyphs from the font's
// rendered masks. This is the terminal's hot path. Hands back the box of everything it may
// have drawn (surface coordinates).
RECT draw_text_pixels(DeviceContext& dc, const Canvas& canvas, const RealizedFont& font, int left,
                      int width, int baseline, UINT options, const RECT* rect,
                      std::string_view text, const INT* dx) {
    const TEXTMETRICA& tm = font.metrics;
    bool clipped = (options & ETO_CLIPPED) && rect;
    RECT clip_rect = rect ? dc.to_surface(*rect) : RECT{};
    const Region& dc_clip = dc.clip();
    // A rectangular clip (a memory bitmap, an uncovered window) needs no region arithmetic.
    RECT single{};
    // Declared out here because clip is only a view: it may point into this region or at single,
    // and both must live as long as the glyph loop.
    Region clipped_region;
    std::span<const RECT> clip = dc_clip.rects();
    if (clipped) {
        if (dc_clip.is_rect()) {
            single = intersect(dc_clip.bounds(), clip_rect);
            clip = single.left < single.right && single.top < single.bottom
                       ? std::span<const RECT>(&single, 1)
                       : std::span<const RECT>();
        } else {
            clipped_region = dc_clip.intersected(clip_rect);
            clip = clipped_region.rects();
        }
    }
    uint32_t back = dc.device_pixel(dc.state.bk_color);
    // What was just filled with the background: glyphs drawn inside it need not read it.
    RECT filled{};
    RECT box{left, baseline - tm.tmAscent, left + width, baseline + tm.tmDescent};
    if ((options & ETO_OPAQUE) && rect) {
        // Uses the DC's clip without clip_rect, because the rectangle being filled is clip_rect
        // itself.
        fill_solid(canvas, dc_clip.rects(), clip_rect, back);
        filled = clip_rect;
    } else if (dc.state.bk_mode == OPAQUE) {
        fill_solid(canvas, clip, box, back);
        filled = box;
    }
    // The background is already down at this point, so an empty string with ETO_OPAQUE still
    // paints its rectangle.
    if (text.empty() || clip.empty()) return filled;
    // Clipped, nothing leaves the clip rectangle; otherwise glyphs may overhang the box.
    RECT drawn = clipped ? clip_rect : box;
    // Empty rectangles are skipped because an unset filled is {0,0,0,0} and would stretch the box
    // to the surface origin.
    auto grow = [&drawn](const RECT& r) {
        if (r.left >= r.right || r.top >= r.bottom) return;
        drawn = RECT{std::min(drawn.left, r.left), std::min(drawn.top, r.top),
                     std::max(drawn.right, r.right), std::max(drawn.bottom, r.bottom)};
    };
    grow(filled);

    uint32_t color = dc.device_pixel(dc.state.text_color);
    // The table is held by reference through the loop, so shades() must not be called again before
    // the glyphs are done.
    const ShadeTable& table = shades(color, back);
    bool aliased = dc.monochrome();
    thread_local std::vector<cairo_glyph_t> glyphs;
    layout_text(font, text, dx, dc.state.char_extra, left, baseline, &glyphs);
    RECT bounds{0, 0, canvas.width, canvas.height};
    // Held until the function returns, as the masks are read through references obtained from the
    // font.
    auto lock = font.masks_lock();
    // Glyphs go left to right; one that starts right of everything drawn so far lies on
    // untouched background wherever it lies inside the filled box.
    LONG drawn_right = LONG(INT32_MIN);
    for (const cairo_glyph_t& g : glyphs) {
        const GlyphMask& mask = font.glyph_mask(g.index, aliased);
        // A glyph without coverage, such as a space, draws nothing and leaves drawn_right alone.
        if (mask.alpha.empty()) continue;
        // Pen positions are sums of whole numbers, so the conversion from double loses nothing.
        int x0 = int(g.x) + mask.x, y0 = int(g.y) + mask.y;
        RECT glyph_box{x0, y0, x0 + mask.width, y0 + mask.height};
        if (!clipped) grow(glyph_box);
        // If one glyph ends at 20 and the next mask starts at 19, the second is not fresh and has
        // to read the pixels it shares with the first.
        bool fresh = x0 >= drawn_right;
        drawn_right = std::max<LONG>(drawn_right, glyph_box.right);
        for (const RECT& c : clip) {
            if (c.top >= glyph_box.bottom) break;
            RECT r = intersect(intersect(c, glyph_box), bounds);
            if (r.left >= r.right || r.top >= r.bottom) continue;
            // Being fresh is not enough: the clipped piece must also lie wholly inside the filled
            // area, or its pixels could hold anything. filled itself may reach past the clip, but
            // r never does.
            bool on_background = fresh && r.left >= filled.left && r.right <= filled.right &&
                                 r.top >= filled.top && r.bottom <= filled.bottom;
            blend_mask(canvas, r, x0, y0, mask, color, table, on_background);
        }
    }
    prefetch_next_run(canvas, filled);
    if (tm.tmUnderlined) {
        // Lines span the advance width, not the ink, and come after the glyphs so that they cover
        // them. The underline offset counts down from the baseline, the strikeout offset up.
        const RECT line{left, baseline + font.underline_offset, left + width,
                        baseline + font.underline_offset + font.underline_thickness};
        fill_solid(canvas, clip, line, color);
        if (!clipped) grow(line);
    }
    if (tm.tmStruckOut) {
        const RECT line{left, baseline - font.strikeout_offset, left + width,
                        baseline - font.strikeout_offset + font.strikeout_thickness};
        fill_solid(canvas, clip, line, color);
        if (!clipped) grow(line);
    }
    return drawn;
}

// A clip made without antialiasing is rounded to whole device units, which on a page are
// points: a row of printer cells would lose up to a point of its height, and the underscores
// and descenders at its foot with it.
void clip_exactly(cairo_t* cr, double x, double y, double width, double height) {
    const cairo_antialias_t drawing = cairo_get_antialias(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // cairo_clip intersects with the clip already in force and consumes the path, so only a
    // cairo_restore by the caller can widen the clip again.
    cairo_rectangle(cr, x, y, width, height);
    cairo_clip(cr);
    cairo_set_antialias(cr, drawing);
}

} // namespace

int layout_text(const RealizedFont& font, std::string_view text, const INT* dx, int char_extra,
                double x, double baseline, std::vector<cairo_glyph_t>* glyphs) {
    // Advances are summed as integers and added to x for each glyph. With dx its entries replace
    // both the font's advance and char_extra, and it must hold one entry for each byte of text,
    // not for each character.
    int advance = 0;
    if (glyphs) glyphs->clear();
    if (is_single_byte(font.encoding)) {
        // One glyph a byte: sized once, so that the loop only stores.
        cairo_glyph_t* out = nullptr;
        if (glyphs) {
            glyphs->resize(text.size());
            out = glyphs->data();
        }
        for (size_t i = 0; i < text.size(); ++i) {
            const GlyphInfo& g = font.byte_glyph(uint8_t(text[i]));
            if (out) out[i] = cairo_glyph_t{g.index, x + advance, baseline};
            advance += dx ? dx[i] : g.advance + char_extra;
        }
        return advance;
    }
    thread_local std::vector<DecodedChar> chars;
    decode_text(font.encoding, text, chars);
    for (const DecodedChar& c : chars) {
        GlyphInfo g = font.glyph_for(c.code);
        if (glyphs) glyphs->push_back(cairo_glyph_t{g.index, x + advance, baseline});
        if (dx) {
            // A character of two bytes takes both of its entries: dx values 6 and 6 move the pen
            // by 12. Without dx, char_extra is added once for the whole character.
            for (uint32_t k = 0; k < c.length; ++k) advance += dx[c.offset + k];
        } else {
            advance += g.advance + char_extra;
        }
    }
    return advance;
}

SIZE text_extent(DeviceContext& dc, std::string_view text) {
    const RealizedFont& font = dc.font();
    // No glyph list is needed for measuring. Empty text gives width 0 but still the full font
    // height.
    int width = layout_text(font, text, nullptr, dc.state.char_extra, 0, 0, nullptr);
    return SIZE{width, font.metrics.tmHeight};
}

BOOL text_out(DeviceContext& dc, int x, int y, UINT options, const RECT* rect,
              std::string_view text, const INT* dx) {
    const RealizedFont& font = dc.font();
    const TEXTMETRICA& tm = font.metrics;
    UINT align = dc.state.text_align;
    bool update_cp = align & TA_UPDATECP;
    // With TA_UPDATECP the arguments x and y are ignored and the DC's current position is the
    // reference point.
    if (update_cp) {
        x = int(dc.state.position.x);
        y = int(dc.state.position.y);
    }
    // The width has to be known before the left edge can be, so the text is measured here and laid
    // out again at its final place when drawn.
    int width = layout_text(font, text, dx, dc.state.char_extra, 0, 0, nullptr);
    POINT ref = dc.to_surface(x, y);
    int left = int(ref.x);
    // TA_CENTER contains the TA_RIGHT bit, so the full pattern is tested first; TA_BASELINE and
    // TA_BOTTOM are related the same way. A centred run of width 45 starts 22 to the left of the
    // reference point.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    int baseline = int(ref.y);
    if ((align & TA_BASELINE) == TA_BASELINE) {
    } else if (align & TA_BOTTOM) {
        baseline -= tm.tmDescent;
    } else {
        // Top alignment is the default: the reference point is the top of the cell, and the
        // baseline lies one ascent below it.
        baseline += tm.tmAscent;
    }
    // Left-aligned text moves the position right by its width, right-aligned text moves it left,
    // and centred text leaves it in place.
    if (update_cp) {
        if ((align & TA_CENTER) == TA_CENTER) {
        } else if (align & TA_RIGHT) {
            dc.state.position.x -= width;
        } else {
            dc.state.position.x += width;
        }
    }

    {
        // The block ends the pixel access before the cairo path below begins.
        PixelAccess access(dc);
        if (access.ok()) {
            access.drawn(draw_text_pixels(dc, access.canvas, font, left, width, baseline, options,
                                          rect, text, dx));
            return TRUE;
        }
    }
    // Surfaces without pixel access (printer pages) draw through cairo.
    cairo_t* cr = dc.cairo();
    // A DC with nothing to draw on counts as success; the current position has already moved by
    // then.
    if (!cr) return TRUE;
    // Stays alive to the end of the function, so each return below stores the finished bits.
    CairoDraw draw(dc);
    RECT clip_rect{};
    bool clipped = (options & ETO_CLIPPED) && rect;
    if (rect) clip_rect = dc.to_surface(*rect);
    // Gives the filled boxes hard edges. In cairo this setting covers shapes only; glyph smoothing
    // comes from the scaled font.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if ((options & ETO_OPAQUE) && rect) {
        set_color(cr, dc.device_pixel(dc.state.bk_color));
        fill_box(cr, clip_rect);
    }
    RECT box{left, baseline - tm.tmAscent, left + width, baseline + tm.tmDescent};
    if (clipped) box = intersect(box, clip_rect);
    // Skipped when the opaque rectangle was painted, so the background is laid down once, as on
    // the pixel path.
    if (dc.state.bk_mode == OPAQUE && !((options & ETO_OPAQUE) && rect)) {
        set_color(cr, dc.device_pixel(dc.state.bk_color));
        fill_box(cr, box);
    }
    if (text.empty()) return TRUE;

    thread_local std::vector<cairo_glyph_t> glyphs;
    layout_text(font, text, dx, dc.state.char_extra, left, baseline, &glyphs);
    // The save comes after the return for empty text, so it is always matched by the restore at
    // the end.
    if (clipped) {
        cairo_save(cr);
        clip_exactly(cr, clip_rect.left, clip_rect.top, clip_rect.right - clip_rect.left,
                     clip_rect.bottom - clip_rect.top);
    }
    set_color(cr, dc.device_pixel(dc.state.text_color));
    cairo_set_scaled_font(cr, dc.monochrome() ? font.scaled_aliased : font.scaled);
    if (font.own_face) {
        // On paper as on screen a cell font's glyph keeps to its cell (the box-drawing
        // shapes reach past it by design).
        for (cairo_glyph_t& g : glyphs) {
            // Clips only ever shrink, so without a save and restore around each glyph the second
            // cell would be cut by the first and vanish.
            cairo_save(cr);
            clip_exactly(cr, g.x, g.y - tm.tmAscent, font.forced_advance, tm.tmHeight);
            cairo_show_glyphs(cr, &g, 1);
            cairo_restore(cr);
        }
    } else {
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    }
    // The vertical range is practically unlimited, so unless a clip rectangle narrows it, only the
    // horizontal extent limits the lines.
    RECT line_area{left, LONG(INT32_MIN / 2), left + width, LONG(INT32_MAX / 2)};
    if (clipped) line_area = intersect(line_area, clip_rect);
    if (tm.tmUnderlined) {
        RECT line{line_area.left, baseline + font.underline_offset, line_area.right,
                  baseline + font.underline_offset + font.underline_thickness};
        fill_box(cr, intersect(line, line_area));
    }
    if (tm.tmStruckOut) {
        RECT line{line_area.left, baseline - font.strikeout_offset, line_area.right,
                  baseline - font.strikeout_offset + font.strikeout_thickness};
        fill_box(cr, intersect(line, line_area));
    }
    if (clipped) cairo_restore(cr);
    return TRUE;
}

} // namespace kvt::gdi

using namespace kvt::gdi;

extern "C" {

KVT_API HFONT WINAPI CreateFontIndirectA(const LOGFONTA* log) {
    if (!log) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The caller's structure is const and its face name may fill the array without a terminator,
    // so the last byte is forced to zero in a copy.
    LOGFONTA copy = *log;
    copy.lfFaceName[LF_FACESIZE - 1] = 0;
    return insert_as<HFONT>(std::make_shared<Font>(copy));
}

KVT_API HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                                 DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                                 DWORD out_precision, DWORD clip_precision, DWORD quality,
                                 DWORD pitch_and_family, LPCSTR face) {
    LOGFONTA log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    log.lfItalic = BYTE(italic);
    log.lfUnderline = BYTE(underline);
    log.lfStrikeOut = BYTE(strike_out);
    log.lfCharSet = BYTE(charset);
    log.lfOutPrecision = BYTE(out_precision);
    log.lfClipPrecision = BYTE(clip_precision);
    log.lfQuality = BYTE(quality);
    log.lfPitchAndFamily = BYTE(pitch_and_family);
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
    // stays terminated. A null face leaves it empty.
    if (face) std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&log);
}

KVT_API BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *metrics = dc->font().metrics;
    return TRUE;
}

KVT_API int WINAPI GetTextFaceA(HDC hdc, int size, LPSTR face) {
    auto dc = find_dc(hdc);
    if (!dc) return 0;
    const std::string& name = dc->font().face_name;
    // A null buffer asks for the size needed, terminator included, and is answered before size is
    // checked.
    if (!face) return int(name.size() + 1);
    if (size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Truncates to leave room for the terminator, which the result counts: a seven-letter name
    // with size 5 copies four letters and returns 5.
    size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(face, name.data(), n);
    face[n] = 0;
    return int(n + 1);
}

KVT_API BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    // Null text is accepted with length 0 and measured as an empty string.
    if (!size || length < 0 || (!text && length > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *size = text_extent(*dc, std::string_view(text ? text : "", size_t(length)));
    return TRUE;
}

KVT_API BOOL WINAPI GetTextExtentPointA(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    return GetTextExtentPoint32A(hdc, text, length, size);
}

KVT_API BOOL WINAPI GetCharWidth32A(HDC hdc, UINT first, UINT last, LPINT widths) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    // Both ends of the range are included, so widths needs last - first + 1 entries.
    if (!widths || first > last) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RealizedFont& font = dc->font();
    // Codes below 256 are looked up as bytes in the font's encoding, larger ones by character
    // code. The DC's char_extra is not added.
    for (UINT c = first; c <= last; ++c)
        widths[c - first] =
            c < 256 ? font.byte_glyph(uint8_t(c)).advance : font.glyph_for(c).advance;
    return TRUE;
}

KVT_API BOOL WINAPI GetCharWidthA(HDC hdc, UINT first, UINT last, LPINT widths) {
    return GetCharWidth32A(hdc, first, last, widths);
}

KVT_API BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text,
                                UINT length, const INT* dx) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    if (!text && length > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return text_out(*dc, x, y, options, rect, std::string_view(text ? text : "", length), dx);
}

KVT_API BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    // Checked before the conversion to UINT, which would turn -1 into 4294967295 characters.
    if (length < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ExtTextOutA(hdc, x, y, 0, nullptr, text, UINT(length), nullptr);
}

} // extern "C"
