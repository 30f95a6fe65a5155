// Bitmap objects and device-independent bitmaps: creation, DIB sections, GetDIBits and
// SetDIBits and SetDIBitsToDevice, and the bitmap bit copies.
#include "bitmap_dib.h"

#include "blit_rop.h"
#include "dc.h"
#include "win/kernel/errors.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace kvt::gdi {
namespace {

constexpr LONG max_dimension = 32767;

// Builds the colour table used when a bitmap has none of its own: 2 entries for 1 bit, 16 for 4
// bits, 256 for 8 bits. read_dib_format also takes the 8-bit table as the palette that
// DIB_PAL_COLORS indices refer to.
std::vector<RGBQUAD> standard_colors(int bit_count) {
    std::vector<RGBQUAD> colors;
    auto add = [&](BYTE r, BYTE g, BYTE b) { colors.push_back(RGBQUAD{b, g, r, 0}); };
    if (bit_count == 1) {
        add(0, 0, 0);
        add(255, 255, 255);
        return colors;
    }
    static constexpr std::array<COLORREF, 16> vga = {
        RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
        RGB(0, 0, 128),     RGB(128, 0, 128), RGB(0, 128, 128), RGB(192, 192, 192),
        RGB(128, 128, 128), RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255),
    };
    for (COLORREF c : vga) add(GetRValue(c), GetGValue(c), GetBValue(c));
    if (bit_count == 4) return colors;
    // After the 16 fixed colours comes a cube of 6 levels for each channel, 0 to 255 in steps of
    // 51, which fills entries 16 to 231.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b) add(BYTE(r * 51), BYTE(g * 51), BYTE(b * 51));
    while (colors.size() < 256) {
        // The last 24 entries are a grey ramp from the table's own size: entry 232 gives 0, entry
        // 233 gives 11 and entry 255 gives 255.
        auto level = BYTE((colors.size() - 232) * 255 / 23);
        add(level, level, level);
    }
    return colors;
}

uint32_t quad_pixel(const RGBQUAD& q) {
    return (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
}

// Nearest colour-table entry, remembering the last answer (runs of one colour are common).
class NearestIndex {
  public:
    // Keeps a reference to the table, so the vector must outlive this object and stay unchanged
    // while the last answer is remembered.
    explicit NearestIndex(const std::vector<RGBQUAD>& colors) : colors_(colors) {}
    uint8_t operator()(uint32_t pixel) {
        pixel &= 0xFFFFFF;
        if (pixel == last_pixel_) return last_index_;
        int best = 0;
        long best_distance = std::numeric_limits<long>::max();
        for (size_t i = 0; i < colors_.size(); ++i) {
            long dr = long((pixel >> 16) & 0xFF) - colors_[i].rgbRed;
            long dg = long((pixel >> 8) & 0xFF) - colors_[i].rgbGreen;
            long db = long(pixel & 0xFF) - colors_[i].rgbBlue;
            long d = dr * dr + dg * dg + db * db;
            // The strict comparison lets the lowest index win a tie. An empty table leaves the
            // answer at 0.
            if (d < best_distance) {
                best_distance = d;
                best = int(i);
                if (d == 0) break;
            }
        }
        last_pixel_ = pixel;
        last_index_ = uint8_t(best);
        return last_index_;
    }

  private:
    const std::vector<RGBQUAD>& colors_;
    // Pixels are masked to 24 bits before they are compared, so this start value matches none of
    // them and the first call does a real search.
    uint32_t last_pixel_ = 0xFFFFFFFF;
    uint8_t last_index_ = 0;
};

int mask_shift(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
// Takes one channel out of a pixel and stretches it to 0 to 255. With mask 0x7C00 the shift is 10
// and the largest value 31, so a stored 16 becomes 16 * 255 / 31 = 131. A zero mask gives 0.
uint32_t mask_channel(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    uint32_t v = (value & mask) >> mask_shift(mask);
    uint32_t max = mask >> mask_shift(mask);
    return max ? v * 255 / max : 0;
}

// Describes a section's own bits for the two converters. The row order survives only in the sign
// of the stored biHeight, because bitmap.height is always positive, so that sign must be kept in
// dib_header.
DibFormat section_format(const Bitmap& bitmap) {
    DibFormat format;
    format.valid = true;
    format.width = bitmap.width;
    format.height = bitmap.height;
    format.top_down = bitmap.dib_header.biHeight < 0;
    format.bit_count = bitmap.bits_pixel;
    format.colors = bitmap.dib_colors;
    format.stride = dib_stride(bitmap.width, bitmap.bits_pixel);
    if (format.bit_count == 16) {
        format.masks[0] = 0x7C00;
        format.masks[1] = 0x03E0;
        format.masks[2] = 0x001F;
    }
    return format;
}

void mark_dirty(Bitmap& bitmap) {
    cairo_surface_mark_dirty(bitmap.surface);
}

// Brings a DIB section's bits into its pixels before they are read.
void prepare_read(Bitmap& bitmap) {
    // A program can write through the pointer CreateDIBSection gave it without any call to this
    // layer, so the surface may be out of date. Ordinary bitmaps have no second copy and need
    // nothing.
    if (!bitmap.dib_section) return;
    cairo_surface_flush(bitmap.surface);
    bitmap.load_section_bits();
    mark_dirty(bitmap);
}
// Call after pixels were changed directly through row(). Cairo is told first that its surface
// changed, then a section's bits are rewritten from the pixels so that the program's pointer shows
// the result.
void finish_write(Bitmap& bitmap) {
    mark_dirty(bitmap);
    if (bitmap.dib_section) bitmap.store_section_bits();
}

std::shared_ptr<Bitmap> make_bitmap(int width, int height, int bits_pixel) {
    // The limit also bounds the later size calculations. Cairo reports a failed allocation through
    // the surface's status and not by a null pointer, so the status is tested before the bitmap is
    // handed out.
    if (width <= 0 || height <= 0 || width > max_dimension || height > max_dimension) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::make_shared<Bitmap>(width, height, bits_pixel);
    if (cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return bitmap;
}

// A null or unknown DC counts as colour, so callers then create a 32-bit bitmap.
bool compatible_is_monochrome(HDC hdc) {
    if (!hdc) return false;
    auto dc = find_dc(hdc);
    return dc && dc->monochrome();
}

// Device-dependent bits as Win32 keeps them: top-down rows padded to 16 bits.
size_t ddb_stride(int width, int bits_pixel) {
    // Rounds up to whole 16-bit words: 17 pixels at 1 bit need 2 words, so 4 bytes. DIB rows go
    // through dib_stride instead, and the two must not be mixed.
    return ((size_t(width) * size_t(bits_pixel) + 15) / 16) * 2;
}

void ddb_to_pixels(Bitmap& bitmap, const uint8_t* bits, size_t size) {
    size_t stride = ddb_stride(bitmap.width, bitmap.bits_pixel);
    cairo_surface_flush(bitmap.surface);
    // Stops at the first row that does not fit completely in size, leaving the remaining rows as
    // they were.
    for (int y = 0; y < bitmap.height && size_t(y + 1) * stride <= size; ++y) {
        const uint8_t* src = bits + size_t(y) * stride;
        uint32_t* dst = bitmap.row(y);
        for (int x = 0; x < bitmap.width; ++x) {
            // One-bit rows hold the leftmost pixel in the highest bit: x = 0 reads bit 7 and x = 9
            // reads bit 6 of the second byte. A set bit is white. Any other depth is read as four
            // bytes, blue first, and the fourth is ignored.
            if (bitmap.bits_pixel == 1)
                dst[x] = (src[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFu : 0;
            else
                dst[x] =
                    src[x * 4] | (uint32_t(src[x * 4 + 1]) << 8) | (uint32_t(src[x * 4 + 2]) << 16);
        }
    }
    finish_write(bitmap);
}

} // namespace

Bitmap::Bitmap(int width, int height, int bits_pixel)
    : GdiObject(ObjectKind::bitmap), width(width), height(height), bits_pixel(bits_pixel) {
    // The surface is 32 bits a pixel whatever bits_pixel says, so drawing code handles one layout.
    // The depth matters only when bits are converted in or out.
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
}

Bitmap::~Bitmap() {
    if (surface) cairo_surface_destroy(surface);
}

uint32_t* Bitmap::row(int y) const {
    auto* data = cairo_image_surface_get_data(surface);
    // Steps by cairo's own stride in bytes, which need not equal width * 4. Code that walks
    // several rows from row(0) must use stride_pixels().
    return reinterpret_cast<uint32_t*>(data +
                                       size_t(y) * size_t(cairo_image_surface_get_stride(surface)));
}

int Bitmap::stride_pixels() const {
    return cairo_image_surface_get_stride(surface) / 4;
}

void Bitmap::load_section_bits() {
    DibFormat format = section_format(*this);
    dib_to_pixels(format, dib_bits.data(), 0, UINT(height), row(0), stride_pixels());
}

void Bitmap::store_section_bits() {
    // Cairo may still hold drawing that has not reached the image data, so it is flushed before
    // the pixels are read.
    cairo_surface_flush(surface);
    DibFormat format = section_format(*this);
    pixels_to_dib(format, row(0), stride_pixels(), 0, UINT(height), dib_bits.data());
}

uint32_t to_monochrome(uint32_t pixel) {
    uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // Weighs the channels by brightness and cuts at 128: pure green gives 150 and turns white,
    // pure red gives 76 and turns black.
    return (r * 30 + g * 59 + b * 11) / 100 >= 128 ? 0xFFFFFFu : 0u;
}

// Checks a caller's header and turns it into the form both converters use. Every early return
// leaves valid unset, so callers must test it before using any other field. The height is stored
// positive, with its sign moved to top_down.
DibFormat read_dib_format(const BITMAPINFO* info, UINT usage) {
    DibFormat format;
    if (!info) return format;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // The lower bound on biHeight also keeps the negation below from overflowing.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biWidth > max_dimension || h.biHeight > max_dimension || h.biHeight < -max_dimension)
        return format;
    int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return format;
    if (h.biCompression != BI_RGB &&
        !(h.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)))
        return format;
    format.width = h.biWidth;
    format.top_down = h.biHeight < 0;
    format.height = format.top_down ? -h.biHeight : h.biHeight;
    format.bit_count = bits;
    format.stride = dib_stride(h.biWidth, bits);
    const uint8_t* after_header = reinterpret_cast<const uint8_t*>(info) + h.biSize;
    if (bits <= 8) {
        // A biClrUsed of 0 means a full table. A larger count than the depth can address is cut,
        // so an 8-bit header claiming 1000 colours reads 256.
        size_t count =
            h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bits) : size_t(1) << bits;
        format.colors.resize(count);
        // Here the table holds 16-bit indices instead of colours. Each is looked up in the
        // standard 256 colours, and the remainder keeps it inside the table.
        if (usage == DIB_PAL_COLORS) {
            auto system = standard_colors(8);
            for (size_t i = 0; i < count; ++i) {
                WORD index;
                std::memcpy(&index, after_header + i * 2, 2);
                format.colors[i] = system[index % system.size()];
            }
        } else {
            std::memcpy(format.colors.data(), after_header, count * sizeof(RGBQUAD));
        }
    } else if (h.biCompression == BI_BITFIELDS) {
        // With bit fields, three 32-bit masks for red, green and blue follow the header where a
        // colour table would be.
        std::memcpy(format.masks, after_header, sizeof format.masks);
    } else if (bits == 16) {
        format.masks[0] = 0x7C00;
        format.masks[1] = 0x03E0;
        format.masks[2] = 0x001F;
    }
    format.valid = true;
    return format;
}

void dib_to_pixels(const DibFormat& format, const uint8_t* bits, UINT first_line, UINT lines,
                   uint32_t* pixels, int pixel_stride) {
    std::vector<uint32_t> palette;
    for (const RGBQUAD& q : format.colors) palette.push_back(quad_pixel(q));
    // A table shorter than the depth allows is valid, so an index past its end gives black instead
    // of reading outside the palette.
    auto color_at = [&](size_t index) { return index < palette.size() ? palette[index] : 0u; };
    for (UINT line = first_line; line < first_line + lines && line < UINT(format.height); ++line) {
        const uint8_t* src = bits + size_t(line - first_line) * format.stride;
        LONG y = format.top_down ? LONG(line) : format.height - 1 - LONG(line);
        uint32_t* dst = pixels + size_t(y) * size_t(pixel_stride);
        for (LONG x = 0; x < format.width; ++x) {
            uint32_t p = 0;
            switch (format.bit_count) {
            case 1:
                p = color_at((src[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                // Two pixels share a byte: even x is the high half, odd x the low half.
                p = color_at((src[x / 2] >> (x % 2 ? 0 : 4)) & 0xF);
                break;
            case 8:
                p = color_at(src[x]);
                break;
            case 16: {
                uint32_t v = src[x * 2] | (uint32_t(src[x * 2 + 1]) << 8);
                p = (mask_channel(v, format.masks[0]) << 16) |
                    (mask_channel(v, format.masks[1]) << 8) | mask_channel(v, format.masks[2]);
                break;
            }
            case 24:
                p = src[x * 3] | (uint32_t(src[x * 3 + 1]) << 8) | (uint32_t(src[x * 3 + 2]) << 16);
                break;
            case 32: {
                uint32_t v;
                std::memcpy(&v, src + x * 4, 4);
                if (format.masks[0])
                    p = (mask_channel(v, format.masks[0]) << 16) |
                        (mask_channel(v, format.masks[1]) << 8) | mask_channel(v, format.masks[2]);
                else
                    p = v & 0xFFFFFF;
                break;
            }
            }
            dst[x] = p;
        }
    }
}

void pixels_to_dib(const DibFormat& format, const uint32_t* pixels, int pixel_stride,
                   UINT first_line, UINT lines, uint8_t* bits) {
    NearestIndex nearest(format.colors);
    for (UINT line = first_line; line < first_line + lines && line < UINT(format.height); ++line) {
        uint8_t* dst = bits + size_t(line - first_line) * format.stride;
        LONG y = format.top_down ? LONG(line) : format.height - 1 - LONG(line);
        const uint32_t* src = pixels + size_t(y) * size_t(pixel_stride);
        // The 1-bit and 4-bit cases only OR into the row, so it must start at zero. This also
        // clears the padding at the row's end.
        std::memset(dst, 0, format.stride);
        for (LONG x = 0; x < format.width; ++x) {
            uint32_t p = src[x] & 0xFFFFFF;
            switch (format.bit_count) {
            case 1:
                if (nearest(p)) dst[x / 8] |= uint8_t(0x80 >> (x % 8));
                break;
            case 4:
                dst[x / 2] |= uint8_t(nearest(p) << (x % 2 ? 0 : 4));
                break;
            case 8:
                dst[x] = nearest(p);
                break;
            case 16: {
                // Keeps the top 5 bits of each channel: 0xFF8040 gives 31, 16 and 8, packed as
                // 0x7E08. The two bytes are then written low byte first.
                uint32_t v =
                    (((p >> 19) & 0x1F) << 10) | (((p >> 11) & 0x1F) << 5) | ((p >> 3) & 0x1F);
                dst[x * 2] = uint8_t(v);
                dst[x * 2 + 1] = uint8_t(v >> 8);
                break;
            }
            case 24:
                dst[x * 3] = uint8_t(p);
                dst[x * 3 + 1] = uint8_t(p >> 8);
                dst[x * 3 + 2] = uint8_t(p >> 16);
                break;
            case 32:
                std::memcpy(dst + x * 4, &p, 4);
                break;
            }
        }
    }
}

} // namespace kvt::gdi

using namespace kvt::gdi;

extern "C" {

KVT_API HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bits_pixel,
                                    const void* bits) {
    if (planes != 1 || bits_pixel == 0 || bits_pixel > 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only two depths are stored: 1 stays monochrome and all others become 32.
    auto bitmap = make_bitmap(width, height, bits_pixel == 1 ? 1 : 32);
    if (!bitmap) return nullptr;
    if (bits && (bits_pixel == 1 || bits_pixel == 32))
        ddb_to_pixels(*bitmap, static_cast<const uint8_t*>(bits),
                      ddb_stride(width, int(bits_pixel)) * size_t(height));
    return insert_as<HBITMAP>(bitmap);
}

KVT_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) {
    // An empty size gives a monochrome bitmap of one pixel, not an error.
    if (width == 0 || height == 0) return CreateBitmap(1, 1, 1, 1, nullptr);
    return CreateBitmap(width, height, 1, compatible_is_monochrome(hdc) ? 1 : 32, nullptr);
}

KVT_API HBITMAP WINAPI CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init,
                                      const void* bits, const BITMAPINFO* info, UINT usage) {
    if (!header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    // The header sets the bitmap's size, while info describes the bits that fill it, and SetDIBits
    // clips when the two differ. If the fill fails the handle is deleted, so the caller owns
    // either a filled bitmap or nothing.
    HBITMAP handle =
        CreateBitmap(header->biWidth, height, 1, compatible_is_monochrome(hdc) ? 1 : 32, nullptr);
    if (!handle) return nullptr;
    if ((init & CBM_INIT) && bits && info) {
        if (SetDIBits(hdc, handle, 0, UINT(height), bits, info, usage) == 0) {
            DeleteObject(handle);
            return nullptr;
        }
    }
    return handle;
}

KVT_API HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                        HANDLE section, DWORD offset) {
    // Cleared first, so every failure below leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    DibFormat format = read_dib_format(info, usage);
    if (!format.valid || section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = make_bitmap(format.width, format.height, format.bit_count);
    if (!bitmap) return nullptr;
    bitmap->dib_section = true;
    bitmap->dib_header = info->bmiHeader;
    // Only the basic header is kept, so its size field is set to match even when the caller passed
    // a longer one.
    bitmap->dib_header.biSize = sizeof(BITMAPINFOHEADER);
    bitmap->dib_header.biCompression = BI_RGB;
    bitmap->dib_header.biSizeImage = DWORD(format.stride * size_t(format.height));
    bitmap->dib_colors = format.colors;
    if (format.bit_count == 32 && format.masks[0]) bitmap->dib_header.biCompression = BI_BITFIELDS;
    bitmap->dib_bits.assign(format.stride * size_t(format.height), 0);
    // The bits are all zero, which for an indexed depth means colour 0 and not always black.
    // Decoding them now makes the surface agree with the bits from the start.
    bitmap->load_section_bits();
    mark_dirty(*bitmap);
    // The program writes through this pointer for as long as the bitmap lives, so dib_bits must
    // not be resized after this point.
    void* data = bitmap->dib_bits.data();
    HBITMAP handle = insert_as<HBITMAP>(bitmap);
    if (handle && bits) *bits = data;
    return handle;
}

KVT_API int WINAPI GetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, LPVOID bits,
                             LPBITMAPINFO info, UINT usage) {
    auto bitmap = find_bitmap(handle);
    if (!bitmap || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetLastError(bitmap ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    // A bit count of 0 asks for a description: the header is filled in, no bits or colours are
    // written and the height is returned.
    if (h.biBitCount == 0) {
        // Describe the bitmap only.
        h.biWidth = bitmap->width;
        h.biHeight = bitmap->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(bitmap->bits_pixel);
        h.biCompression = BI_RGB;
        h.biSizeImage =
            DWORD(dib_stride(bitmap->width, bitmap->bits_pixel) * size_t(bitmap->height));
        h.biXPelsPerMeter = h.biYPelsPerMeter = 3780;
        h.biClrUsed = h.biClrImportant = 0;
        return bitmap->height;
    }
    if (h.biWidth <= 0) h.biWidth = bitmap->width;
    if (h.biHeight == 0) h.biHeight = bitmap->height;
    h.biPlanes = 1;
    // The output is always plain BI_RGB, so 16-bit pixels are described as 5-5-5, the layout
    // pixels_to_dib writes.
    if (h.biCompression != BI_RGB) h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(dib_stride(h.biWidth, h.biBitCount) *
                          size_t(h.biHeight < 0 ? -h.biHeight : h.biHeight));
    if (h.biBitCount <= 8) {
        // A section's own colours are used only when the depth asked for is the section's depth.
        // Otherwise the standard table is given, and the pixels are matched to it.
        auto colors =
            bitmap->dib_section && !bitmap->dib_colors.empty() && bitmap->bits_pixel == h.biBitCount
                ? bitmap->dib_colors
                : standard_colors(h.biBitCount);
        size_t count = size_t(1) << h.biBitCount;
        colors.resize(count);
        std::memcpy(info->bmiColors, colors.data(), count * sizeof(RGBQUAD));
        h.biClrUsed = 0;
    }
    // Must follow the colour table written above, because it reads that table back from info and
    // pixels_to_dib then picks its indices from it. The table holds real colours, so
    // DIB_RGB_COLORS is passed.
    DibFormat format = read_dib_format(info, DIB_RGB_COLORS);
    if (!format.valid || format.width != bitmap->width || format.height != bitmap->height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!bits) return int(format.height);
    if (start >= UINT(format.height)) return 0;
    // Cuts the count to the lines that exist: height 100 and start 90 with 20 lines asked for
    // gives 10.
    lines = std::min<UINT>(lines, UINT(format.height) - start);
    prepare_read(*bitmap);
    cairo_surface_flush(bitmap->surface);
    pixels_to_dib(format, bitmap->row(0), bitmap->stride_pixels(), start, lines,
                  static_cast<uint8_t*>(bits));
    return int(lines);
}

KVT_API int WINAPI SetDIBits(HDC hdc, HBITMAP handle, UINT start, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage) {
    auto bitmap = find_bitmap(handle);
    DibFormat format = read_dib_format(info, usage);
    if (!bitmap || !format.valid || !bits) {
        SetLastError(bitmap ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    if (start >= UINT(format.height)) return 0;
    lines = std::min<UINT>(lines, UINT(format.height) - start);
    // Decode into a DIB-sized buffer, then copy what fits into the bitmap.
    std::vector<uint32_t> pixels(size_t(format.width) * size_t(format.height));
    // Needed although this call writes: finish_write stores the whole surface back into a
    // section's bits, so without it the program's direct changes outside the written lines would
    // be lost.
    prepare_read(*bitmap);
    cairo_surface_flush(bitmap->surface);
    dib_to_pixels(format, static_cast<const uint8_t*>(bits), start, lines, pixels.data(),
                  int(format.width));
    for (UINT line = start; line < start + lines; ++line) {
        LONG y = format.top_down ? LONG(line) : format.height - 1 - LONG(line);
        // The DIB may be taller or wider than the bitmap. Rows and columns outside the bitmap are
        // skipped, but the returned count still includes those lines.
        if (y >= bitmap->height) continue;
        uint32_t* dst = bitmap->row(int(y));
        const uint32_t* src = pixels.data() + size_t(y) * size_t(format.width);
        for (LONG x = 0; x < std::min<LONG>(format.width, bitmap->width); ++x)
            dst[x] = bitmap->monochrome() ? to_monochrome(src[x]) : src[x];
    }
    finish_write(*bitmap);
    return int(lines);
}

KVT_API int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int sx,
                                     int sy, UINT start, UINT lines, const void* bits,
                                     const BITMAPINFO* info, UINT usage) {
    auto dc = find_dc(hdc);
    DibFormat format = read_dib_format(info, usage);
    if (!dc || !format.valid || !bits) {
        SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    if (start >= UINT(format.height)) return 0;
    lines = std::min<UINT>(lines, UINT(format.height) - start);
    // The buffer covers the whole DIB even when only some lines are given, so sx and the top row
    // below can address the full image. It must stay alive until blit returns, since source points
    // into it.
    std::vector<uint32_t> pixels(size_t(format.width) * size_t(format.height));
    dib_to_pixels(format, static_cast<const uint8_t*>(bits), start, lines, pixels.data(),
                  int(format.width));
    BlitSource source;
    source.pixels = Canvas{pixels.data(), int(format.width), int(format.width), int(format.height)};
    // For a bottom-up DIB sy counts from the bottom edge, while the decoded pixels start at the
    // top: height 100, sy 10 and 20 rows give top 70.
    int top = format.top_down ? sy : int(format.height) - sy - int(height);
    if (!blit(*dc, x, y, int(width), int(height), &source, sx, top, int(width), int(height),
              SRCCOPY))
        return 0;
    return int(lines);
}

KVT_API BOOL WINAPI GdiFlush(void) {
    return TRUE;
}

} // extern "C"
