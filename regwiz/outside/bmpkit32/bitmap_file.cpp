// Reading a BMP file through the platform's files and handing its pixels to the platform's
// device-independent bitmaps. Every size in the file is checked against the file's length
// before it is used.
#include "bmpkit32.h"

#include "win/kernel.h"
#include "win/user.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Loads a whole BMP file into memory, checks its headers against the bytes read, and only then
// builds the bitmap and, on request, a palette. The later steps work on that one byte vector, so
// the file is already closed when the pixels are used.
bool read_whole(LPCSTR path, std::vector<std::uint8_t>& out) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::uint8_t buffer[16384];
    DWORD got = 0;
    bool ok = true;
    // The end of the file is a successful read of 0 bytes, so the loop ends with `ok` still true;
    // a failed read leaves it false.
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0) {
        out.insert(out.end(), buffer, buffer + got);
        // Files above 64 MiB count as unreadable; the break still passes through CloseHandle.
        if (out.size() > 64u * 1024 * 1024) ok = false;
        if (!ok) break;
    }
    CloseHandle(file);
    return ok;
}

// Copies the bytes out because a header at offset 14 need not be aligned for its type. The caller
// must have checked that the value lies within the vector.
template <typename T> T read_at(const std::vector<std::uint8_t>& bytes, size_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

HPALETTE palette_of(const RGBQUAD* colours, int count) {
    if (count <= 0) return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    // LOGPALETTE already contains one entry, so the block has room for one more than `count`.
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(count));
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(count);
    for (int i = 0; i < count; ++i)
        palette->palPalEntry[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    return CreatePalette(palette);
}

} // namespace

extern "C" KVT_API HBITMAP WINAPI MarlowenLoadBitmap(LPCSTR file, HPALETTE* palette) {
    std::vector<std::uint8_t> bytes;
    if (!file || !read_whole(file, bytes)) return nullptr;
    constexpr size_t file_header = 14;
    if (bytes.size() < file_header + sizeof(BITMAPINFOHEADER) || bytes[0] != 'B' || bytes[1] != 'M')
        return nullptr;
    auto bits_offset = read_at<std::uint32_t>(bytes, 10);
    auto header = read_at<BITMAPINFOHEADER>(bytes, file_header);
    // A negative height marks rows stored top to bottom and is accepted; the lower limit keeps its
    // negation below within range.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biCompression != BI_RGB ||
        header.biPlanes != 1 || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biWidth > 32768 || header.biHeight > 32768 || header.biHeight < -32768)
        return nullptr;
    int bpp = header.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return nullptr;
    // A zero biClrUsed stands for the full table, 1 << 4 = 16 colours at 4 bits.
    int colours = bpp <= 8 ? (header.biClrUsed ? int(header.biClrUsed) : 1 << bpp) : 0;
    if (colours > 256) return nullptr;
    size_t table = file_header + header.biSize;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8 words, 32
    // bytes.
    size_t stride = ((size_t(header.biWidth) * size_t(bpp) + 31) / 32) * 4;
    size_t rows = size_t(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    if (table + size_t(colours) * sizeof(RGBQUAD) > bytes.size() || bits_offset > bytes.size() ||
        bytes.size() - bits_offset < stride * rows)
        return nullptr;
    // The info block as the DIB calls take it: the header, then the colour table.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * size_t(colours));
    // Longer header variants are cut to the basic one. `table` was worked out from the file's own
    // size beforehand, so the colours are still found behind the longer header.
    header.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data(), &header, sizeof header);
    std::memcpy(info.data() + sizeof header, bytes.data() + table,
                sizeof(RGBQUAD) * size_t(colours));
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap =
        CreateDIBitmap(screen, &header, CBM_INIT, bytes.data() + bits_offset,
                       reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // On failure the caller's palette variable is left untouched.
    if (bitmap && palette)
        *palette =
            palette_of(reinterpret_cast<const RGBQUAD*>(info.data() + sizeof header), colours);
    return bitmap;
}
