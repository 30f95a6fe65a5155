// BMP files: encoding a bitmap as a file image and decoding one (for LoadBitmap's
// resources), with every header field checked before it is trusted.
#pragma once

#include "win/gdi.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvt::gdi {

// The file image of a bitmap at 1, 4, 8, 24 or 32 bits per pixel; empty on failure.
std::vector<uint8_t> encode_bmp(HBITMAP bitmap, int bit_count);

// A bitmap from a BMP file image, or null (ERROR_INVALID_DATA) when it is malformed.
HBITMAP decode_bmp(std::span<const uint8_t> file);

// A bitmap from a packed DIB (BITMAPINFO and bits, as in a bitmap resource).
HBITMAP decode_packed_dib(std::span<const uint8_t> dib);

} // namespace kvt::gdi
