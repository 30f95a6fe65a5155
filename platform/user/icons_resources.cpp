// Icons, cursors and bitmaps from a module's resources: the group directory's best image
// for the size asked for, RT_ICON / RT_CURSOR images (DIBs with their masks, or PNG), and
// RT_BITMAP packed DIBs. A null instance names the system's own.
#include "icons.h"

#include "gdi/bitmap_dib.h"
#include "gdi/bmp_file.h"
#include "win/gdi.h"
#include "win/resource.h"

#include <algorithm>
#include <cairo.h>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kvt::user {
namespace {

// Loading takes two steps: best_entry picks an image id from a group directory, then
// icon_from_resource decodes the image with that id, through cairo for PNG and through the gdi DIB
// reader otherwise. LoadIconA and LoadCursorA put a cache in front of this, keyed by module, kind
// and name, while a null instance leads to the system's own objects. LookupIconIdFromDirectoryEx
// and CreateIconFromResourceEx offer the same two steps to callers that hold the bytes themselves.
// Bitmaps are not cached and go straight to the gdi decoder. Two-byte fields are read
// little-endian without a bounds check, so sizes must be checked first.
uint16_t u16(std::span<const uint8_t> d, size_t at) {
    return uint16_t(d[at] | d[at + 1] << 8);
}

constexpr size_t directory_header = 6;
constexpr size_t directory_entry = 14;

// One image of a group, with the height of the visible picture and the id of the resource that
// holds it.
struct Candidate {
    int width;
    int height;
    int bits;
    int id;
};

// The entries of an RT_GROUP_ICON / RT_GROUP_CURSOR directory; none when it is malformed.
std::vector<Candidate> directory_entries(std::span<const uint8_t> d, bool is_icon) {
    std::vector<Candidate> out;
    // The size test must stay first, as it guards both reads after it. Type 1 marks icons and 2
    // cursors, so a directory of the other kind yields nothing.
    if (d.size() < directory_header || u16(d, 0) != 0 || u16(d, 2) != (is_icon ? 1 : 2)) return out;
    size_t count = u16(d, 4);
    // Two entries need 6 + 2 * 14 = 34 bytes. Extra bytes at the end are accepted, but a short
    // directory is refused whole.
    if (d.size() < directory_header + count * directory_entry) return out;
    for (size_t i = 0; i < count; ++i) {
        size_t e = directory_header + i * directory_entry;
        Candidate c{};
        if (is_icon) {
            // The size fields are single bytes, so 256 is stored as 0.
            c.width = d[e] ? d[e] : 256;
            c.height = d[e + 1] ? d[e + 1] : 256;
            c.bits = u16(d, e + 6);
            // Halving counts the bits: 16 colours pass through 16, 8, 4 and 2, giving 4.
            if (c.bits == 0 && d[e + 2]) // older directories give only the colour count
                for (int colours = d[e + 2]; colours > 1; colours >>= 1) ++c.bits;
        } else {
            c.width = u16(d, e);
            c.height = u16(d, e + 2) / 2; // the AND and XOR halves
            c.bits = u16(d, e + 6);
        }
        c.id = u16(d, e + 12);
        out.push_back(c);
    }
    return out;
}

// The nearest size wins; among equals, the deepest colour.
int best_entry(std::span<const uint8_t> directory, bool is_icon, int cx, int cy, UINT flags) {
    std::vector<Candidate> entries = directory_entries(directory, is_icon);
    // Id 0 stands for no image, and callers treat it as bad data.
    if (entries.empty()) return 0;
    // Width and height default separately; without LR_DEFAULTSIZE the first entry sets the size.
    if (cx == 0)
        cx = (flags & LR_DEFAULTSIZE) ? GetSystemMetrics(is_icon ? SM_CXICON : SM_CXCURSOR)
                                      : entries.front().width;
    if (cy == 0)
        cy = (flags & LR_DEFAULTSIZE) ? GetSystemMetrics(is_icon ? SM_CYICON : SM_CYCURSOR)
                                      : entries.front().height;
    int want_bits = (flags & LR_MONOCHROME) ? 1 : 32;
    const Candidate* best = nullptr;
    // Lower is better. A pixel of size difference costs 1000, more than usual depths can add: for
    // 32 by 32, an exact 4-bit entry scores 28 and a 48 by 48 entry of 32 bits scores 32000.
    // Depths above the wanted one start at 64, so with LR_MONOCHROME 1 bit scores 0 and 4 bits 68.
    auto score = [&](const Candidate& c) {
        int size = std::abs(c.width - cx) + std::abs(c.height - cy);
        int depth = c.bits <= want_bits ? want_bits - c.bits : 64 + c.bits;
        return size * 1000 + depth;
    };
    // The strict comparison keeps the earlier entry on a tie.
    for (const Candidate& c : entries)
        if (!best || score(c) < score(*best)) best = &c;
    return best->id;
}

// Each call takes bytes off the front of the caller's span, which thereby remembers the position
// between calls. A request for more than is left fails without copying anything.
cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length) {
    auto* rest = static_cast<std::span<const uint8_t>*>(closure);
    if (rest->size() < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, rest->data(), length);
    *rest = rest->subspan(length);
    return CAIRO_STATUS_SUCCESS;
}

IconPtr icon_from_png(std::span<const uint8_t> bits) {
    std::span<const uint8_t> rest = bits;
    cairo_surface_t* png = cairo_image_surface_create_from_png_stream(read_png_bytes, &rest);
    IconPtr icon;
    // On failure cairo returns an error surface, not null, so the status has to be asked and the
    // surface is destroyed on both paths.
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(png);
        int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
        if (w > 0 && h > 0 && w <= 256 && h <= 256) {
            icon = std::make_shared<IconObject>();
            icon->width = w;
            icon->height = h;
            icon->has_alpha = true;
            icon->image.resize(size_t(w) * size_t(h));
            icon->and_mask.resize(icon->image.size());
            // The PNG may decode to another pixel format; painting it onto ARGB32 gives the loop
            // below one layout to read. The SOURCE operator copies alpha instead of blending.
            cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(argb);
            cairo_set_source_surface(cr, png, 0, 0);
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_paint(cr);
            cairo_destroy(cr);
            // Cairo requires a flush before the pixel memory is read directly.
            cairo_surface_flush(argb);
            const uint8_t* data = cairo_image_surface_get_data(argb);
            int stride = cairo_image_surface_get_stride(argb);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint32_t p;
                    std::memcpy(&p, data + size_t(y) * size_t(stride) + size_t(x) * 4, 4);
                    uint32_t a = p >> 24;
                    // Cairo premultiplies; the icon keeps straight colour.
                    auto un = [a](uint32_t c) {
                        // Colour 64 at alpha 128 becomes 64 * 255 / 128 = 127. Alpha 0 has no
                        // colour to recover and must not reach the division.
                        return a ? std::min<uint32_t>(255, c * 255 / a) : 0;
                    };
                    uint32_t r = un((p >> 16) & 0xFF), g = un((p >> 8) & 0xFF), b = un(p & 0xFF);
                    size_t i = size_t(y) * size_t(w) + size_t(x);
                    icon->image[i] = a << 24 | r << 16 | g << 8 | b;
                    // Kept in step with the alpha, for drawing with DI_MASK alone.
                    icon->and_mask[i] = a == 0;
                }
            cairo_surface_destroy(argb);
        }
    }
    cairo_surface_destroy(png);
    return icon;
}

// The bytes hold a header, a colour table, the XOR image and the AND mask, in that order. Any size
// that does not fit gives null.
IconPtr icon_from_dib(std::span<const uint8_t> d) {
    if (d.size() < sizeof(BITMAPINFOHEADER)) return nullptr;
    BITMAPINFOHEADER h;
    // Copied out because resource bytes need not be aligned for the structure.
    std::memcpy(&h, d.data(), sizeof h);
    // biHeight counts the image and the mask together, 64 for an icon 32 high, so it must be even
    // and may reach 512. A negative height, meaning top-down rows, is refused; the loop below
    // relies on bottom-up order.
    if (h.biSize < sizeof h || h.biSize > d.size() || h.biWidth <= 0 || h.biWidth > 256 ||
        h.biHeight <= 0 || h.biHeight > 512 || h.biHeight % 2 || h.biPlanes != 1 ||
        h.biCompression != BI_RGB)
        return nullptr;
    int width = int(h.biWidth), height = int(h.biHeight / 2), bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    // biClrUsed of 0 means a full table, 16 entries at 4 bits; a larger count than the depth
    // allows is cut to that maximum.
    size_t colours =
        bits <= 8 ? (h.biClrUsed ? std::min<size_t>(h.biClrUsed, 1u << bits) : size_t(1) << bits)
                  : 0;
    size_t table_end = size_t(h.biSize) + colours * sizeof(RGBQUAD);
    size_t xor_size = kvt::gdi::dib_stride(width, bits) * size_t(height);
    size_t and_stride = kvt::gdi::dib_stride(width, 1);
    size_t and_size = and_stride * size_t(height);
    // Comparing against what remains keeps the unsigned subtractions from wrapping, here and in
    // the mask test below. A 32 by 32 icon of 4 bits has its table end at 40 + 64 = 104, then 512
    // bytes of image and 128 of mask.
    if (table_end > d.size() || xor_size > d.size() - table_end) return nullptr;
    // Alpha icons may leave the AND mask out; every other kind must have it.
    bool has_mask = and_size <= d.size() - table_end - xor_size;
    if (!has_mask && bits != 32) return nullptr;

    // The DIB reader gets a copy of the header and table with the height halved, so that it sees
    // an ordinary bitmap and not the mask as more rows. The stored image size covered both halves
    // and is cleared too.
    std::vector<uint8_t> info(d.begin(), d.begin() + std::ptrdiff_t(table_end));
    BITMAPINFOHEADER half = h;
    half.biHeight = height;
    half.biSizeImage = 0;
    std::memcpy(info.data(), &half, sizeof half);
    kvt::gdi::DibFormat format =
        kvt::gdi::read_dib_format(reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    if (!format.valid) return nullptr;

    auto icon = std::make_shared<IconObject>();
    icon->width = width;
    icon->height = height;
    icon->image.resize(size_t(width) * size_t(height));
    icon->and_mask.resize(icon->image.size());
    const uint8_t* xor_bits = d.data() + table_end;
    kvt::gdi::dib_to_pixels(format, xor_bits, 0, UINT(height), icon->image.data(), width);
    const uint8_t* and_bits = xor_bits + xor_size;
    bool any_alpha = false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t i = size_t(y) * size_t(width) + size_t(x);
            size_t line = size_t(height - 1 - y); // bottom-up
            if (has_mask)
                icon->and_mask[i] =
                    (and_bits[line * and_stride + size_t(x / 8)] >> (7 - x % 8)) & 1;
            if (bits == 32) {
                // Alpha is taken from the file's own bytes and replaces whatever top byte the
                // decoder left. Rows of 32 bits need no padding, so the stride is width * 4.
                uint8_t a = xor_bits[line * size_t(width) * 4 + size_t(x) * 4 + 3];
                icon->image[i] = (icon->image[i] & 0xFFFFFF) | uint32_t(a) << 24;
                any_alpha = any_alpha || a;
            }
        }
    // A 32-bit image whose alpha is all zero is an old-style image with masks.
    if (bits == 32 && any_alpha) {
        // From here the alpha decides, and the mask is rebuilt from it even when the file brought
        // one.
        icon->has_alpha = true;
        for (size_t i = 0; i < icon->image.size(); ++i)
            icon->and_mask[i] = (icon->image[i] >> 24) == 0;
    } else {
        // A 32-bit image without a mask was let through above in case it had alpha; with neither,
        // nothing tells which pixels show the screen.
        if (!has_mask) return nullptr;
        for (uint32_t& p : icon->image) p &= 0xFFFFFF;
    }
    return icon;
}

// A view and not a copy: the bytes belong to the module and last only while it stays loaded.
struct Resource {
    std::span<const uint8_t> bytes;
};

std::optional<Resource> find_resource(HINSTANCE instance, LPCSTR name, LPCSTR type) {
    HRSRC info = FindResourceA(instance, name, type);
    if (!info) return std::nullopt;
    HGLOBAL data = LoadResource(instance, info);
    auto* bytes = static_cast<const uint8_t*>(LockResource(data));
    if (!bytes) return std::nullopt;
    return Resource{std::span<const uint8_t>(bytes, SizeofResource(instance, info))};
}

// Loading the same resource again gives the same handle, as Win32 does: programs load their
// icons and cursors in every paint and never destroy them.
struct LoadedKey {
    HINSTANCE instance;
    bool is_icon;
    std::string name; // "#123" for an ordinal, else the name in upper case
    // Gives std::map its order; an icon and a cursor of the same name in one module remain
    // separate keys.
    auto operator<=>(const LoadedKey&) const = default;
};

std::string name_key(LPCSTR name) {
    // An ordinal is a small number passed as a pointer, so this test must come before the name is
    // read as a string. Ordinal 32 gives "#32".
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string key(name);
    // The cast matters: toupper is undefined for negative values, which a plain char may hold.
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

std::mutex& loaded_mutex() {
    static auto* m = new std::mutex;
    return *m;
}
// Read and changed only with loaded_mutex held; like the mutex, it is never destroyed.
std::map<LoadedKey, HICON>& loaded() {
    static auto* table = new std::map<LoadedKey, HICON>;
    return *table;
}

HICON load_from_module(HINSTANCE instance, LPCSTR name, bool is_icon);

HICON load_icon_or_cursor(HINSTANCE instance, LPCSTR name, bool is_icon) {
    // System objects and calls that must fail skip the cache.
    if (!instance || !name) return load_from_module(instance, name, is_icon);
    LoadedKey key{instance, is_icon, name_key(name)};
    // Held through the load as well, so two threads asking for the same resource get one handle.
    // The mutex is not recursive: load_from_module must not call back into this function.
    std::lock_guard lock(loaded_mutex());
    // A remembered handle counts only while it still resolves; otherwise the resource is loaded
    // again and the entry replaced. Failed loads are not remembered.
    if (auto it = loaded().find(key); it != loaded().end() && find_icon(it->second))
        return it->second;
    HICON icon = load_from_module(instance, name, is_icon);
    if (icon) loaded()[key] = icon;
    return icon;
}

HICON load_from_module(HINSTANCE instance, LPCSTR name, bool is_icon) {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!instance) {
        // The system's own are known only by ordinal.
        if (!IS_INTRESOURCE(name)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        HICON system = is_icon ? system_icon(WORD(reinterpret_cast<uintptr_t>(name)))
                               : system_cursor(WORD(reinterpret_cast<uintptr_t>(name)));
        if (!system) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return system;
    }
    auto group = find_resource(instance, name, is_icon ? RT_GROUP_ICON : RT_GROUP_CURSOR);
    // find_resource sets no error itself, so the caller sees what the resource functions left.
    if (!group) return nullptr;
    int id = best_entry(group->bytes, is_icon, 0, 0, LR_DEFAULTSIZE);
    if (!id) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    auto image = find_resource(instance, MAKEINTRESOURCE(id), is_icon ? RT_ICON : RT_CURSOR);
    if (!image) return nullptr;
    IconPtr icon = icon_from_resource(image->bytes, is_icon);
    if (!icon) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Shared: DestroyIcon leaves it for the next LoadIcon of the same resource.
    icon->shared = true;
    return insert_icon(icon);
}

} // namespace

IconPtr icon_from_resource(std::span<const uint8_t> bits, bool is_icon) {
    POINT hotspot{};
    if (!is_icon) {
        // A cursor's image follows four bytes of hot spot, which must come off before the PNG test
        // and the DIB reader see the data.
        if (bits.size() < 4) return nullptr;
        hotspot = POINT{u16(bits, 0), u16(bits, 2)};
        bits = bits.subspan(4);
    }
    static constexpr uint8_t png_magic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    bool png = bits.size() >= 8 && std::memcmp(bits.data(), png_magic, 8) == 0;
    IconPtr icon = png ? icon_from_png(bits) : icon_from_dib(bits);
    if (!icon) return nullptr;
    icon->is_icon = is_icon;
    // An icon's hot spot is its centre. A cursor's is pulled inside the image: x = 40 in one 32
    // wide becomes 31.
    icon->hotspot = is_icon ? POINT{icon->width / 2, icon->height / 2}
                            : POINT{std::min<LONG>(hotspot.x, icon->width - 1),
                                    std::min<LONG>(hotspot.y, icon->height - 1)};
    return icon;
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API int WINAPI LookupIconIdFromDirectoryEx(PBYTE presbits, BOOL fIcon, int cxDesired,
                                               int cyDesired, UINT Flags) {
    if (!presbits) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The directory carries its own length: its count of entries.
    size_t count = size_t(presbits[4] | presbits[5] << 8);
    std::span<const uint8_t> directory(presbits, directory_header + count * directory_entry);
    int id = best_entry(directory, fIcon != FALSE, cxDesired, cyDesired, Flags);
    if (!id) SetLastError(ERROR_INVALID_DATA);
    return id;
}

KVT_API HICON WINAPI CreateIconFromResourceEx(PBYTE presbits, DWORD dwResSize, BOOL fIcon,
                                              DWORD dwVer, int cxDesired, int cyDesired,
                                              UINT Flags) {
    if (!presbits || dwVer < 0x00020000 || dwVer > 0x00030000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    IconPtr icon = icon_from_resource(std::span<const uint8_t>(presbits, dwResSize), fIcon);
    if (!icon) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Set before the handle exists, so DestroyIcon sees the mark from the start. The object does
    // not enter the cache of loaded icons: another call makes another handle.
    if (Flags & LR_SHARED) icon->shared = true;
    return insert_icon(icon);
}

KVT_API HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    return load_icon_or_cursor(hInstance, lpIconName, true);
}

KVT_API HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
    return load_icon_or_cursor(hInstance, lpCursorName, false);
}

KVT_API HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
    if (!hInstance) {
        // No system bitmaps (OBM_*) are provided: nothing in the suite draws with them.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Each successful call decodes a new bitmap, which the caller must delete.
    auto resource = find_resource(hInstance, lpBitmapName, RT_BITMAP);
    if (!resource) return nullptr;
    return kvt::gdi::decode_packed_dib(resource->bytes);
}

} // extern "C"
