// HICON and HCURSOR objects: made from bits or bitmaps, copied, destroyed, described by
// GetIconInfo and drawn by DrawIcon and DrawIconEx through their masks or their alpha.
#include "icons.h"

#include "gdi/bitmap_dib.h"
#include "gdi/dc.h"
#include "handle_table.h"
#include "win/gdi.h"

#include <algorithm>

namespace kvt::user {
namespace {

// An icon or cursor is held as one IconObject, with a 32-bit pixel and a mask byte for each
// position, and its handle is a key into one table for the process. The creators unpack their
// input into that form and pass it to insert_icon; drawing and querying begin at find_icon, whose
// shared pointer keeps the object alive for the rest of the call even if its handle is destroyed
// meanwhile. DrawIcon goes through DrawIconEx to draw_icon_pixels, and GetIconInfo packs the
// pixels back into two new bitmaps.
constexpr DWORD error_invalid_cursor_handle = 1402;

// Allocated once and never deleted, so handles still resolve while static destructors run at exit.
HandleTable<IconObject>& icon_table() {
    static auto* table = new HandleTable<IconObject>;
    return *table;
}

// Bytes in a row padded to 16 bits, the layout CreateIcon and CreateBitmap use: 17 pixels of 1 bit
// take 4 bytes, 3 pixels of 24 bits take 10. DIB rows are padded to 32 bits instead.
constexpr size_t word_stride(int width, int bits) {
    return ((size_t(width) * size_t(bits) + 15) / 16) * 2;
}

// The leftmost pixel is the high bit: x = 10 reads row[1] shifted right by 5.
bool bit_set(const BYTE* row, int x) {
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

// Pixels of an image the icon lies on, as the DC stores them: nearest-neighbour scaling to
// the size asked for, then the masks or the alpha.
void draw_icon_pixels(kvt::gdi::DeviceContext& dc, const IconObject& icon, int x, int y, int cx,
                      int cy, UINT flags) {
    kvt::gdi::PixelAccess access(dc);
    if (!access.ok()) return;
    const kvt::gdi::Canvas& canvas = access.canvas;
    // Only the origin is mapped to the surface; cx and cy count surface pixels as they stand.
    POINT origin = dc.to_surface(x, y);
    RECT area{origin.x, origin.y, origin.x + cx, origin.y + cy};
    bool mono = dc.monochrome();
    // The rectangles must not overlap: a pixel visited twice would be XORed twice, which undoes an
    // inversion.
    for (const RECT& c : dc.clip().rects()) {
        RECT r;
        if (!IntersectRect(&r, &c, &area)) continue;
        // A clip rectangle may reach past the surface, so the right and bottom are cut here and
        // both loops start no lower than 0.
        r.right = std::min<LONG>(r.right, canvas.width);
        r.bottom = std::min<LONG>(r.bottom, canvas.height);
        for (LONG py = std::max<LONG>(r.top, 0); py < r.bottom; ++py) {
            uint32_t* row = canvas.row(int(py));
            // An icon 32 high drawn 48 high takes row 47 from 47 * 32 / 48 = 31. As py - origin.y
            // is below cy, the result stays below the icon's height; cy must not be 0.
            size_t sy = size_t((py - origin.y) * icon.height / cy);
            for (LONG px = std::max<LONG>(r.left, 0); px < r.right; ++px) {
                size_t sx = size_t((px - origin.x) * icon.width / cx);
                size_t i = sy * size_t(icon.width) + sx;
                uint32_t d = row[px] & 0xFFFFFF, out = d;
                // With alpha the AND mask plays no part, even when DI_MASK is set too; DI_MASK
                // alone still takes the mask branch.
                if (icon.has_alpha && (flags & DI_IMAGE)) {
                    uint32_t s = icon.image[i], a = s >> 24;
                    uint32_t blended = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        uint32_t sc = (s >> shift) & 0xFF, dcl = (d >> shift) & 0xFF;
                        // Adding 127 rounds to nearest: 200 over 100 at alpha 128 gives 38427 /
                        // 255 = 150. Alpha 255 gives exactly the source and 0 exactly the
                        // destination.
                        blended |= ((sc * a + dcl * (255 - a) + 127) / 255) << shift;
                    }
                    out = blended;
                } else {
                    // The mask must come before the XOR. Mask 0 blackens the pixel, so the XOR
                    // leaves the image's colour; mask 1 keeps the screen, which a black image
                    // pixel leaves alone and a white one inverts.
                    if (flags & DI_MASK) out = icon.and_mask[i] ? out : 0;
                    if ((flags & DI_IMAGE) && (flags & DI_MASK))
                        out ^= icon.image[i] & 0xFFFFFF;
                    else if (flags & DI_IMAGE)
                        out = icon.image[i] & 0xFFFFFF;
                }
                if (mono) out = kvt::gdi::to_monochrome(out);
                row[px] = out | 0xFF000000u;
            }
        }
    }
}

HICON make_from_bits(HINSTANCE, bool is_icon, POINT hotspot, int width, int height, int bits,
                     const BYTE* and_bits, const BYTE* xor_bits) {
    // The buffers carry no length, so these checked values alone decide how far they are read: the
    // caller must supply height times the row stride for each, 128 bytes for a 32 by 32 plane of 1
    // bit.
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !and_bits || !xor_bits ||
        (bits != 1 && bits != 24 && bits != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<IconObject>();
    icon->is_icon = is_icon;
    icon->width = width;
    icon->height = height;
    icon->hotspot = hotspot;
    icon->image.resize(size_t(width) * size_t(height));
    icon->and_mask.resize(icon->image.size());
    size_t mask_stride = word_stride(width, 1), image_stride = word_stride(width, bits);
    for (int y = 0; y < height; ++y) {
        const BYTE* mask_row = and_bits + size_t(y) * mask_stride;
        const BYTE* image_row = xor_bits + size_t(y) * image_stride;
        for (int x = 0; x < width; ++x) {
            size_t i = size_t(y) * size_t(width) + size_t(x);
            icon->and_mask[i] = bit_set(mask_row, x);
            if (bits == 1) {
                icon->image[i] = bit_set(image_row, x) ? 0xFFFFFF : 0;
            } else {
                const BYTE* p = image_row + size_t(x) * size_t(bits / 8);
                // Bytes lie blue, green, red. The fourth byte of a 32-bit pixel is dropped and
                // has_alpha stays false, so these icons are drawn through their masks.
                icon->image[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            }
        }
    }
    return insert_icon(icon);
}

} // namespace

// An id of 0 from the table means the insertion failed.
HICON insert_icon(IconPtr icon) {
    uint32_t id = icon_table().insert(std::move(icon));
    if (!id) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle_from_value<HICON>(id);
}

// Sets the last error on failure, so callers can simply return.
IconPtr find_icon(HICON handle) {
    IconPtr icon = icon_table().get(handle_value(handle));
    if (!icon) SetLastError(error_invalid_cursor_handle);
    return icon;
}

// Asks the table directly instead of find_icon, so an unknown cursor is answered with the arrow
// and not reported as an error here.
CursorShape cursor_shape(HCURSOR cursor) {
    IconPtr icon = cursor ? icon_table().get(handle_value(cursor)) : nullptr;
    return icon ? icon->shape : CursorShape::arrow;
}

} // namespace kvt::user

using namespace kvt::user;
using kvt::handle_value;

extern "C" {

KVT_API HICON WINAPI CreateIcon(HINSTANCE hInstance, int nWidth, int nHeight, BYTE cPlanes,
                                BYTE cBitsPixel, const BYTE* lpbANDbits, const BYTE* lpbXORbits) {
    if (cPlanes != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return make_from_bits(hInstance, true, POINT{nWidth / 2, nHeight / 2}, nWidth, nHeight,
                          cBitsPixel, lpbANDbits, lpbXORbits);
}

KVT_API HCURSOR WINAPI CreateCursor(HINSTANCE hInst, int xHotSpot, int yHotSpot, int nWidth,
                                    int nHeight, const void* pvANDPlane, const void* pvXORPlane) {
    // This also refuses a zero or negative size, since no hot spot could lie inside it.
    if (xHotSpot < 0 || yHotSpot < 0 || xHotSpot >= nWidth || yHotSpot >= nHeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return make_from_bits(hInst, false, POINT{xHotSpot, yHotSpot}, nWidth, nHeight, 1,
                          static_cast<const BYTE*>(pvANDPlane),
                          static_cast<const BYTE*>(pvXORPlane));
}

KVT_API HICON WINAPI CreateIconIndirect(PICONINFO piconinfo) {
    if (!piconinfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto mask = kvt::gdi::find_bitmap(piconinfo->hbmMask);
    auto colour = piconinfo->hbmColor ? kvt::gdi::find_bitmap(piconinfo->hbmColor) : nullptr;
    if (!mask || (piconinfo->hbmColor && !colour)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Without a colour bitmap the mask is twice as high: the AND mask above the XOR image.
    int width = mask->width, height = colour ? mask->height : mask->height / 2;
    // Bitmaps of different sizes are cut to what both cover, so the row reads below stay inside
    // each: a 32 by 32 mask with a 48 by 48 colour bitmap gives 32 by 32.
    if (colour && (colour->width != width || colour->height != height)) {
        width = std::min(width, colour->width);
        height = std::min(height, colour->height);
    }
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<IconObject>();
    icon->is_icon = piconinfo->fIcon != FALSE;
    icon->width = width;
    icon->height = height;
    icon->hotspot = icon->is_icon ? POINT{width / 2, height / 2}
                                  : POINT{LONG(piconinfo->xHotspot), LONG(piconinfo->yHotspot)};
    icon->image.resize(size_t(width) * size_t(height));
    icon->and_mask.resize(icon->image.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = size_t(y) * size_t(width) + size_t(x);
            icon->and_mask[i] = (mask->row(y)[x] & 0xFFFFFF) != 0;
            // In a mask 64 high the XOR image starts at row 32, so y = 5 reads row 37.
            icon->image[i] = (colour ? colour->row(y)[x] : mask->row(y + height)[x]) & 0xFFFFFF;
        }
    return insert_icon(icon);
}

KVT_API BOOL WINAPI DestroyIcon(HICON hIcon) {
    IconPtr icon = find_icon(hIcon);
    if (!icon) return FALSE;
    // The system's icons and shared ones stay for every other user of the handle.
    if (!icon->shared) icon_table().remove(handle_value(hIcon));
    return TRUE;
}

KVT_API BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    // Deselected first, so that the current cursor is not left as a handle that no longer
    // resolves.
    if (hCursor && hCursor == GetCursor()) SetCursor(nullptr);
    return DestroyIcon(hCursor);
}

// Makes two new bitmaps on each call, which the caller must delete.
KVT_API BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
    IconPtr icon = find_icon(hIcon);
    if (!icon) return FALSE;
    if (!piconinfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t stride = word_stride(icon->width, 1);
    std::vector<BYTE> mask_bits(stride * size_t(icon->height));
    std::vector<uint32_t> colour_bits(icon->image.size());
    for (int y = 0; y < icon->height; ++y)
        for (int x = 0; x < icon->width; ++x) {
            size_t i = size_t(y) * size_t(icon->width) + size_t(x);
            // With alpha, only a fully transparent pixel counts as see-through; alpha 1 is already
            // opaque in the mask.
            bool through = icon->has_alpha ? (icon->image[i] >> 24) == 0 : icon->and_mask[i];
            if (through) mask_bits[size_t(y) * stride + size_t(x / 8)] |= BYTE(0x80 >> (x % 8));
            colour_bits[i] = icon->image[i] & 0xFFFFFF;
        }
    piconinfo->fIcon = icon->is_icon;
    piconinfo->xHotspot = DWORD(icon->hotspot.x);
    piconinfo->yHotspot = DWORD(icon->hotspot.y);
    piconinfo->hbmMask = CreateBitmap(icon->width, icon->height, 1, 1, mask_bits.data());
    piconinfo->hbmColor = CreateBitmap(icon->width, icon->height, 1, 32, colour_bits.data());
    return piconinfo->hbmMask && piconinfo->hbmColor;
}

KVT_API BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                               UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
    IconPtr icon = find_icon(hIcon);
    if (!icon) return FALSE;
    auto dc = kvt::gdi::find_dc(hdc);
    if (!dc) return FALSE;
    int cx = cxWidth, cy = cyWidth;
    // Zero asks for a default, and width and height are settled separately.
    if (cx == 0) cx = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : icon->width;
    if (cy == 0) cy = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : icon->height;
    if (cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (cx == 0 || cy == 0) return TRUE;
    // Drawing flicker-free lands on the brush's colour instead of what was there.
    if (hbrFlickerFreeDraw) {
        RECT area{xLeft, yTop, xLeft + cx, yTop + cy};
        FillRect(hdc, &area, hbrFlickerFreeDraw);
    }
    // The brush has already filled the area by now, so a call with neither DI_MASK nor DI_IMAGE
    // still paints the background.
    UINT flags = diFlags & DI_NORMAL;
    if (!flags) return TRUE;
    draw_icon_pixels(*dc, *icon, xLeft, yTop, cx, cy, flags);
    return TRUE;
}

// Zero sizes with DI_DEFAULTSIZE draw at the system's icon size, not the icon's own.
KVT_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

} // extern "C"
