// BMP file encoding and decoding on top of GetDIBits and SetDIBits.
#include "bmp_file.h"

#include "bitmap_dib.h"
#include "win/kernel/errors.h"

#include <cstring>

namespace kvt::gdi {
namespace {

// Turns a bitmap into the bytes of a BMP file and back. Encoding lets GetDIBits fill the rows and
// the colour table, then lays the file header, info block and rows end to end. Both decoders
// finish in decode_parts, which measures the info block against the input before SetDIBits
// converts the rows into a new bitmap. Malformed input leaves through invalid(), which sets the
// last error and gives null in one step.
constexpr WORD bmp_magic = 0x4D42; // "BM"

HBITMAP invalid() {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
}

} // namespace

std::vector<uint8_t> encode_bmp(HBITMAP handle, int bit_count) {
    auto bitmap = find_bitmap(handle);
    if (!bitmap) return {};
    // Only depths up to 8 bits carry a colour table: 4 bits give 16 entries, 24 bits give none.
    size_t colors = bit_count <= 8 ? size_t(1) << bit_count : 0;
    // BITMAPINFO itself declares one RGBQUAD, so room for one is kept even when no colours go into
    // the file.
    std::vector<uint8_t> info_bytes(sizeof(BITMAPINFOHEADER) +
                                    std::max<size_t>(colors, 1) * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(info_bytes.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = bitmap->width;
    info->bmiHeader.biHeight = bitmap->height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = WORD(bit_count);
    info->bmiHeader.biCompression = BI_RGB;
    size_t image_size = dib_stride(bitmap->width, bit_count) * size_t(bitmap->height);
    std::vector<uint8_t> bits(image_size);
    // The positive biHeight above asks for bottom-up rows. Fewer rows than the full height count
    // as failure.
    if (GetDIBits(nullptr, handle, 0, UINT(bitmap->height), bits.data(), info, DIB_RGB_COLORS) !=
        bitmap->height)
        return {};
    // The rows follow the colours without a gap. At 8 bits this is 14 + 40 + 256 * 4 = 1078, which
    // also becomes bfOffBits.
    size_t header_size =
        sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD);
    BITMAPFILEHEADER file{};
    file.bfType = bmp_magic;
    file.bfSize = DWORD(header_size + image_size);
    file.bfOffBits = DWORD(header_size);
    std::vector<uint8_t> out(header_size + image_size);
    std::memcpy(out.data(), &file, sizeof file);
    std::memcpy(out.data() + sizeof file, info_bytes.data(),
                sizeof(BITMAPINFOHEADER) + colors * sizeof(RGBQUAD));
    std::memcpy(out.data() + header_size, bits.data(), image_size);
    return out;
}

namespace {

// Decodes an info block followed (in `bits`) by the pixel rows.
HBITMAP decode_parts(std::span<const uint8_t> dib, std::span<const uint8_t> bits) {
    if (dib.size() < sizeof(BITMAPINFOHEADER)) return invalid();
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > dib.size()) return invalid();
    // Copy the info block so that reading the colour table never runs past the input.
    size_t colors = header.biBitCount <= 8
                        ? (header.biClrUsed ? std::min<size_t>(header.biClrUsed, 256)
                                            : size_t(1) << std::min<int>(header.biBitCount, 8))
                        : (header.biCompression == BI_BITFIELDS ? 3 : 0);
    // The colours start after biSize bytes, which may be more than 40. A 40-byte header at 4 bits
    // with biClrUsed 0 has 16 colours, so 40 + 64 = 104.
    size_t info_size = header.biSize + colors * 4;
    if (info_size > dib.size()) return invalid();
    // The buffer holds at least a whole BITMAPINFO, even when info_size is just the 40 header
    // bytes.
    std::vector<uint8_t> info_bytes(std::max(info_size, sizeof(BITMAPINFO)) + 12, 0);
    std::memcpy(info_bytes.data(), dib.data(), info_size);
    auto* info = reinterpret_cast<const BITMAPINFO*>(info_bytes.data());
    DibFormat format = read_dib_format(info, DIB_RGB_COLORS);
    if (!format.valid) return invalid();
    size_t image_size = format.stride * size_t(format.height);
    // Empty bits mean a packed DIB, whose rows come straight after the colours. decode_bmp never
    // passes an empty span, because it requires bfOffBits to lie before the end of the file.
    if (bits.empty()) bits = dib.subspan(info_size);
    if (bits.size() < image_size) return invalid();
    // The result has 32 bits per pixel whatever the source depth; SetDIBits does the conversion.
    HBITMAP bitmap = CreateBitmap(format.width, format.height, 1, 32, nullptr);
    if (!bitmap) return nullptr;
    if (SetDIBits(nullptr, bitmap, 0, UINT(format.height), bits.data(), info, DIB_RGB_COLORS) !=
        format.height) {
        // Nobody else holds the new bitmap yet, so it must be deleted here or it would leak.
        DeleteObject(bitmap);
        return invalid();
    }
    return bitmap;
}

} // namespace

HBITMAP decode_packed_dib(std::span<const uint8_t> dib) {
    return decode_parts(dib, {});
}

HBITMAP decode_bmp(std::span<const uint8_t> file) {
    if (file.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return invalid();
    BITMAPFILEHEADER header;
    std::memcpy(&header, file.data(), sizeof header);
    if (header.bfType != bmp_magic || header.bfOffBits > file.size()) return invalid();
    auto dib = file.subspan(sizeof header);
    BITMAPINFOHEADER info;
    std::memcpy(&info, dib.data(), sizeof info);
    // The rows start at bfOffBits, which may leave a gap after the colour table.
    if (header.bfOffBits < sizeof header + info.biSize || header.bfOffBits >= file.size())
        return invalid();
    // The first span stops where the rows begin, so a colour table that would overlap them fails
    // the info_size check. With 256 colours and a 40-byte header, bfOffBits must be at least 1078.
    return decode_parts(dib.subspan(0, header.bfOffBits - sizeof header),
                        file.subspan(header.bfOffBits));
}

} // namespace kvt::gdi
