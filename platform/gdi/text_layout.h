// Laying out a run of 8-bit text in a realised font: glyphs, advances and extent, shared
// by ExtTextOut, GetTextExtentPoint32 and DrawText.
#pragma once

#include "dc.h"
#include "font_match.h"

#include <string_view>

namespace kvt::gdi {

// Places the glyphs of `text` from pen position x on the baseline (surface coordinates);
// returns the advance width. `dx` gives per-byte advances (may be null); `glyphs` may be
// null when only the width is wanted.
int layout_text(const RealizedFont& font, std::string_view text, const INT* dx, int char_extra,
                double x, double baseline, std::vector<cairo_glyph_t>* glyphs);

// Width and height of a run as GetTextExtentPoint32 reports it.
SIZE text_extent(DeviceContext& dc, std::string_view text);

// ExtTextOut's work on a DC that was already looked up.
BOOL text_out(DeviceContext& dc, int x, int y, UINT options, const RECT* rect,
              std::string_view text, const INT* dx);

} // namespace kvt::gdi
