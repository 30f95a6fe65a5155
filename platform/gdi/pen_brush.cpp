// Pens, brushes (solid, hatched, pattern) and palettes.
#include "bitmap_dib.h"
#include "dc.h"
#include "gdi_objects.h"
#include "win/kernel/errors.h"

#include <algorithm>

using namespace kvt::gdi;

namespace {

// Copies the bitmap's pixels into a new pattern, so a brush keeps its own pixels and later drawing
// on the bitmap does not show in it. Pixels are stored row by row: (x, y) lands at index y * width
// + x, the same index PaintSource::at computes when it reads them back.
std::shared_ptr<const BrushPattern> pattern_from_bitmap(Bitmap& bitmap) {
    // Pending cairo drawing has to reach the surface's memory before the rows are read directly
    // below.
    cairo_surface_flush(bitmap.surface);
    if (bitmap.dib_section) bitmap.load_section_bits();
    auto pattern = std::make_shared<BrushPattern>();
    pattern->width = bitmap.width;
    pattern->height = bitmap.height;
    pattern->monochrome = bitmap.monochrome();
    for (int y = 0; y < bitmap.height; ++y) {
        const uint32_t* row = bitmap.row(y);
        for (int x = 0; x < bitmap.width; ++x) {
            pattern->pixels.push_back(row[x] & 0xFFFFFF);
            // A monochrome pattern draws its black (0) bits in the text colour.
            pattern->mask.push_back((row[x] & 0xFFFFFF) == 0);
        }
    }
    return pattern;
}

} // namespace

extern "C" {

KVT_API HPEN WINAPI CreatePenIndirect(const LOGPEN* log) {
    // Styles above PS_INSIDEFRAME, such as PS_USERSTYLE, are refused; bits outside PS_STYLE_MASK
    // are not checked.
    if (!log || (log->lopnStyle & PS_STYLE_MASK) > PS_INSIDEFRAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return insert_as<HPEN>(std::make_shared<Pen>(*log));
}

KVT_API HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    // A negative width becomes 0, so a width of -3 gives the same pen as a width of 0.
    LOGPEN log{UINT(style), POINT{std::max(0, width), 0}, color};
    return CreatePenIndirect(&log);
}

KVT_API HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* log) {
    if (!log) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Nothing is registered until insert_as at the end, so the early returns below drop this
    // object and leave no handle behind.
    auto brush = std::make_shared<Brush>(*log);
    switch (log->lbStyle) {
    case BS_SOLID:
    case BS_NULL:
        break;
    case BS_HATCHED:
        brush->pattern = hatch_pattern(int(log->lbHatch));
        if (!brush->pattern) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        break;
    case BS_PATTERN:
    case BS_PATTERN8X8: {
        // For the pattern styles lbHatch carries a bitmap handle, where for BS_HATCHED it carries
        // the hatch index.
        auto bitmap = find_bitmap(reinterpret_cast<HBITMAP>(log->lbHatch));
        if (!bitmap) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        brush->pattern = pattern_from_bitmap(*bitmap);
        break;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return insert_as<HBRUSH>(brush);
}

KVT_API HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    LOGBRUSH log{BS_SOLID, color, 0};
    return CreateBrushIndirect(&log);
}

KVT_API HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
    LOGBRUSH log{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
    return CreateBrushIndirect(&log);
}

KVT_API HPALETTE WINAPI CreatePalette(const LOGPALETTE* log) {
    if (!log || log->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto palette = std::make_shared<Palette>();
    // palPalEntry is declared with one element but runs on for palNumEntries in the caller's
    // memory; the entries are copied out of it.
    palette->entries.assign(log->palPalEntry, log->palPalEntry + log->palNumEntries);
    return insert_as<HPALETTE>(palette);
}

KVT_API HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE handle, BOOL background) {
    auto dc = find_dc(hdc);
    auto palette = find_as<Palette>(handle, ObjectKind::palette);
    if (!dc || !palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Read the old handle before the next line replaces the selection, since the caller needs it
    // to restore the palette.
    auto previous = static_cast<HPALETTE>(dc->state.palette.handle());
    dc->state.palette = Selected(palette);
    return previous;
}

// A true-colour surface needs no realisation: no entry ever changes the system palette.
KVT_API UINT WINAPI RealizePalette(HDC hdc) {
    return find_dc(hdc) ? 0 : UINT(GDI_ERROR);
}

} // extern "C"
