// Bitmap objects and the conversions between device-independent bitmaps (1, 4, 8, 16,
// 24 and 32 bits per pixel, bottom-up or top-down, with palettes) and the layer's pixels.
#pragma once

#include "gdi_objects.h"

#include <cairo.h>
#include <span>

namespace kvt::gdi {

// Every bitmap keeps its pixels in a cairo RGB24 image surface (0x00RRGGBB words). A
// monochrome bitmap holds only black and white; a DIB section also keeps the caller's
// bits in its own format and is synchronised around each drawing operation.
struct Bitmap : GdiObject {
    Bitmap(int width, int height, int bits_pixel);
    ~Bitmap() override;

    int width;
    int height;
    int bits_pixel; // 1 for monochrome, 32 for device bitmaps, the DIB's depth for sections
    cairo_surface_t* surface = nullptr;

    bool monochrome() const { return bits_pixel == 1; }
    uint32_t* row(int y) const;
    int stride_pixels() const;

    // DIB section state.
    bool dib_section = false;
    BITMAPINFOHEADER dib_header{};
    std::vector<RGBQUAD> dib_colors;
    std::vector<uint8_t> dib_bits;
    void load_section_bits();  // caller's bits -> pixels
    void store_section_bits(); // pixels -> caller's bits
};

inline std::shared_ptr<Bitmap> find_bitmap(HBITMAP handle) {
    return find_as<Bitmap>(handle, ObjectKind::bitmap);
}

// Bytes per scan line of a DIB (rounded up to 4 bytes).
inline size_t dib_stride(LONG width, int bit_count) {
    return ((size_t(width < 0 ? -width : width) * size_t(bit_count) + 31) / 32) * 4;
}

// A DIB described by a BITMAPINFO: its header, colour table and the checks every reader
// needs. `valid` is false for depths and compressions the layer does not read.
struct DibFormat {
    bool valid = false;
    LONG width = 0;
    LONG height = 0; // always positive
    bool top_down = false;
    int bit_count = 0;
    std::vector<RGBQUAD> colors;
    uint32_t masks[3] = {0, 0, 0};
    size_t stride = 0;
};
DibFormat read_dib_format(const BITMAPINFO* info, UINT usage);

// Converts scan lines between DIB bits and pixels (0x00RRGGBB). `first_line` counts
// from the bottom of a bottom-up DIB as Win32 does.
void dib_to_pixels(const DibFormat& format, const uint8_t* bits, UINT first_line, UINT lines,
                   uint32_t* pixels, int pixel_stride);
void pixels_to_dib(const DibFormat& format, const uint32_t* pixels, int pixel_stride,
                   UINT first_line, UINT lines, uint8_t* bits);

// Makes the nearest black or white of a colour, as monochrome bitmaps store it.
uint32_t to_monochrome(uint32_t pixel);

// Pixel helpers: COLORREF is 0x00BBGGRR, a pixel 0x00RRGGBB.
constexpr uint32_t pixel_from_colorref(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF colorref_from_pixel(uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

} // namespace kvt::gdi
