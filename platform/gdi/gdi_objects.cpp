// The GDI handle table, the stock objects and the object calls every kind shares:
// GetStockObject, DeleteObject, GetObject and GetObjectType.
#include "gdi_objects.h"

#include "bitmap_dib.h"
#include "dc.h"
#include "font_match.h"
#include "win/kernel/errors.h"

#include <array>
#include <cstring>
#include <mutex>

namespace kvt::gdi {
namespace {

// Keeps GDI objects of different kinds in one handle table and decides when each leaves it.
// Creation goes through insert_object, which builds the stock objects first, and the exported
// calls turn a handle back into a shared pointer with find_object before branching on its kind.
// Selected counts how many holders have an object selected. DeleteObject reads that count and
// either removes the handle at once, refuses, or marks the object so that the last Selected to let
// go removes it. Fonts are matched on first use and hatch patterns are built once, then shared.
LOGFONTA stock_font(LONG height, LONG width, LONG weight, BYTE charset, BYTE pitch,
                    const char* face) {
    LOGFONTA log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfWeight = weight;
    log.lfCharSet = charset;
    log.lfPitchAndFamily = pitch;
    // Copying at most LF_FACESIZE - 1 characters into the zeroed struct leaves the last byte zero,
    // so a long name is cut but still terminated.
    std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return log;
}

// Holds the stock objects by their GetStockObject index; an index that the constructor does not
// fill stays null.
struct StockObjects {
    std::array<std::shared_ptr<GdiObject>, STOCK_LAST + 1> objects;

    StockObjects() {
        auto brush = [](COLORREF c) { return std::make_shared<Brush>(LOGBRUSH{BS_SOLID, c, 0}); };
        auto pen = [](UINT style, COLORREF c) {
            return std::make_shared<Pen>(LOGPEN{style, POINT{0, 0}, c});
        };
        objects[WHITE_BRUSH] = brush(RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
        objects[GRAY_BRUSH] = brush(RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
        objects[BLACK_BRUSH] = brush(RGB(0, 0, 0));
        objects[NULL_BRUSH] = std::make_shared<Brush>(LOGBRUSH{BS_NULL, 0, 0});
        objects[WHITE_PEN] = pen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = pen(PS_SOLID, RGB(0, 0, 0));
        objects[NULL_PEN] = pen(PS_NULL, 0);
        auto font = [](const LOGFONTA& log) { return std::make_shared<Font>(log); };
        objects[OEM_FIXED_FONT] =
            font(stock_font(12, 8, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal"));
        objects[ANSI_FIXED_FONT] =
            font(stock_font(13, 0, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, ""));
        objects[ANSI_VAR_FONT] =
            font(stock_font(13, 0, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, ""));
        objects[SYSTEM_FONT] =
            font(stock_font(16, 0, FW_BOLD, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, ""));
        objects[DEVICE_DEFAULT_FONT] =
            font(stock_font(16, 0, FW_BOLD, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, ""));
        objects[SYSTEM_FIXED_FONT] =
            font(stock_font(16, 0, FW_NORMAL, DEFAULT_CHARSET, FIXED_PITCH | FF_MODERN, ""));
        // A negative height asks for a character height of 11, without internal leading, where the
        // positive heights above ask for cell heights.
        objects[DEFAULT_GUI_FONT] =
            font(stock_font(-11, 0, FW_NORMAL, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, ""));
        auto palette = std::make_shared<Palette>();
        static constexpr std::array<COLORREF, 20> system_colors = {
            RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),
            RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(192, 192, 192),
            RGB(192, 220, 192), RGB(166, 202, 240), RGB(255, 251, 240), RGB(160, 160, 164),
            RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(255, 255, 0),
            RGB(0, 0, 255),     RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
        };
        for (COLORREF c : system_colors)
            palette->entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
        objects[DEFAULT_PALETTE] = palette;
        // Inserts straight into the table, because insert_object calls stock() and would re-enter
        // the static initialiser that is running this constructor. The stock flag set here is what
        // makes DeleteObject leave these objects alone.
        for (auto& object : objects) {
            if (!object) continue;
            object->stock = true;
            object->handle = gdi_handles().insert(object);
        }
    }
};

// Built on the first call and never destroyed, so stock objects stay usable while other statics
// are torn down at exit.
StockObjects& stock() {
    static auto& objects = *new StockObjects();
    return objects;
}

} // namespace

HandleTable<GdiObject>& gdi_handles() {
    static auto& table = *new HandleTable<GdiObject>();
    return table;
}

// The object must not be null, since its handle field is written after insertion. The raw pointer
// is taken before the move empties the shared pointer, and it is not touched when the table
// refuses the object.
uint32_t insert_object(std::shared_ptr<GdiObject> object) {
    stock(); // stock objects take the first handles
    GdiObject* raw = object.get();
    uint32_t id = gdi_handles().insert(std::move(object));
    if (!id) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    raw->handle = id;
    return id;
}

// The returned pointer shares ownership, so the object outlives a removal of its handle while the
// caller is still using it.
std::shared_ptr<GdiObject> find_object(const void* handle) {
    return gdi_handles().get(handle_value(handle));
}

std::shared_ptr<GdiObject> stock_object(int index) {
    if (index < 0 || index > STOCK_LAST) return nullptr;
    return stock().objects[size_t(index)];
}

Selected::Selected(std::shared_ptr<GdiObject> object) : object_(std::move(object)) {
    if (object_) ++object_->selections;
}

// Assigning the object already held returns early; otherwise a count of 1 would fall to 0 and
// carry out a pending delete on an object that stays selected. The new object is copied into keep
// before release(), so it survives even if letting go of the old one affects other.
Selected& Selected::operator=(const Selected& other) {
    if (this == &other || object_ == other.object_) return *this;
    auto keep = other.object_;
    release();
    object_ = std::move(keep);
    if (object_) ++object_->selections;
    return *this;
}

Selected::~Selected() {
    release();
}

// A pen held by two DC states and then deleted goes from 2 to 1 with its handle intact, then from
// 1 to 0, which removes the handle. The reset comes last because the handle is read through
// object_.
void Selected::release() {
    if (!object_) return;
    if (--object_->selections == 0 && object_->delete_pending)
        gdi_handles().remove(object_->handle);
    object_.reset();
}

// One mutex serves all fonts, so two threads cannot both fill realized_. The result is kept for
// the Font's lifetime: the reference is valid as long as the Font is, and later changes to log
// have no effect on it.
const RealizedFont& Font::realized() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!realized_) realized_ = realize_font(log);
    return *realized_;
}

// Builds the six 8 by 8 masks on the first call and hands out shared pointers to them; an index
// outside 0 to 5 gives null.
std::shared_ptr<const BrushPattern> hatch_pattern(int hatch) {
    static const auto patterns = [] {
        std::array<std::shared_ptr<const BrushPattern>, 6> all;
        for (int h = 0; h < 6; ++h) {
            auto p = std::make_shared<BrushPattern>();
            p->monochrome = true;
            p->mask.resize(64);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    bool on = false;
                    switch (h) {
                    case HS_HORIZONTAL:
                        on = y == 7;
                        break;
                    case HS_VERTICAL:
                        on = x == 7;
                        break;
                    case HS_FDIAGONAL:
                        on = x == y;
                        break;
                    case HS_BDIAGONAL:
                        on = x + y == 7;
                        break;
                    case HS_CROSS:
                        on = x == 7 || y == 7;
                        break;
                    case HS_DIAGCROSS:
                        on = x == y || x + y == 7;
                        break;
                    }
                    // Rows are stored one after another, so x = 7, y = 2 lands at index 23.
                    p->mask[size_t(y * 8 + x)] = on;
                }
            all[size_t(h)] = p;
        }
        return all;
    }();
    if (hatch < 0 || hatch >= 6) return nullptr;
    return patterns[size_t(hatch)];
}

} // namespace kvt::gdi

using namespace kvt::gdi;

extern "C" {

// An unknown index returns null without setting a last error.
KVT_API HGDIOBJ WINAPI GetStockObject(int index) {
    auto object = stock_object(index);
    return object ? kvt::handle_from_value<HGDIOBJ>(object->handle) : nullptr;
}

KVT_API DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    auto object = find_object(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    switch (object->kind) {
    case ObjectKind::pen:
        return OBJ_PEN;
    case ObjectKind::brush:
        return OBJ_BRUSH;
    case ObjectKind::font:
        return OBJ_FONT;
    case ObjectKind::bitmap:
        return OBJ_BITMAP;
    case ObjectKind::region:
        return OBJ_REGION;
    case ObjectKind::palette:
        return OBJ_PAL;
    case ObjectKind::dc:
        return static_cast<DeviceContext*>(object.get())->dc_kind == DcKind::memory ? OBJ_MEMDC
                                                                                    : OBJ_DC;
    }
    return 0;
}

// Deleting a stock object reports success and does nothing, and a DC handle is rejected as
// invalid. A selected pen, brush or font also reports success, yet its handle keeps resolving
// until the last selection is released.
KVT_API BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    auto object = find_object(handle);
    if (!object || object->kind == ObjectKind::dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (object->stock) return TRUE;
    if (object->selections > 0) {
        // A selected bitmap stays, as on Win32; pens, brushes and fonts go when released.
        if (object->kind == ObjectKind::bitmap) return FALSE;
        object->delete_pending = true;
        return TRUE;
    }
    kvt::gdi::gdi_handles().remove(kvt::handle_value(handle));
    return TRUE;
}

KVT_API int WINAPI GetObjectA(HGDIOBJ handle, int size, LPVOID buffer) {
    auto object = find_object(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the size needed. A buffer that is too short gets nothing, except for
    // fonts, which are cut to fit: a size of 28 receives the first 28 bytes of the LOGFONTA and
    // returns 28.
    auto copy_out = [&](const void* data, int full) -> int {
        if (!buffer) return full;
        if (size < full && object->kind != ObjectKind::font) return 0;
        int n = std::min(size, full);
        if (n <= 0) return 0;
        std::memcpy(buffer, data, size_t(n));
        return n;
    };
    switch (object->kind) {
    case ObjectKind::pen: {
        auto* pen = static_cast<Pen*>(object.get());
        return copy_out(&pen->log, sizeof(LOGPEN));
    }
    case ObjectKind::brush: {
        auto* brush = static_cast<Brush*>(object.get());
        return copy_out(&brush->log, sizeof(LOGBRUSH));
    }
    case ObjectKind::font: {
        auto* font = static_cast<Font*>(object.get());
        return copy_out(&font->log, sizeof(LOGFONTA));
    }
    case ObjectKind::bitmap: {
        auto* bitmap = static_cast<Bitmap*>(object.get());
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = bitmap->width;
        ds.dsBm.bmHeight = bitmap->height;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = WORD(bitmap->bits_pixel);
        // Rows are rounded up to whole 16-bit words: 10 pixels at 1 bit give (10 + 15) / 16 = 1
        // word, so 2 bytes.
        ds.dsBm.bmWidthBytes = LONG(((bitmap->width * bitmap->bits_pixel + 15) / 16) * 2);
        if (bitmap->dib_section) {
            ds.dsBm.bmWidthBytes = LONG(dib_stride(bitmap->width, bitmap->bits_pixel));
            // Points into the bitmap's own storage, so the caller may use it only while the bitmap
            // exists.
            ds.dsBm.bmBits = bitmap->dib_bits.data();
            ds.dsBmih = bitmap->dib_header;
            // The full DIBSECTION goes out only to a buffer with room for it. A smaller buffer, or
            // a null one asking for the size, falls through to the plain BITMAP.
            if (buffer && size >= int(sizeof(DIBSECTION))) return copy_out(&ds, sizeof ds);
        }
        return copy_out(&ds.dsBm, sizeof(BITMAP));
    }
    case ObjectKind::palette: {
        auto* palette = static_cast<Palette*>(object.get());
        // A palette reports just its entry count as a WORD, which is 20 for the default palette.
        WORD count = WORD(palette->entries.size());
        return copy_out(&count, sizeof count);
    }
    case ObjectKind::region:
    case ObjectKind::dc:
        break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

} // extern "C"
