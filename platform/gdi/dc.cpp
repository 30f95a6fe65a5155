// Device contexts: memory, display, information and surface DCs, their state with
// SaveDC/RestoreDC, SelectObject, the attribute calls and the coordinate origins.
#include "dc.h"

#include "font_match.h"
#include "printer_hooks.h"
#include "root.h"
#include "surface_dc.h"
#include "win/kernel/errors.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <utility>

namespace kvt::gdi {
namespace {

// Implements device contexts on cairo surfaces, together with the Win32 calls that create, query
// and change them. The calls resolve a handle with find_dc and then work on the DC's DcState;
// set_target ties the DC to a surface. The clip and the cairo context are rebuilt on demand by
// comparing version counters, so a change to the visible part, origin, size or clip region must be
// followed by clip_changed(). PixelAccess brackets direct pixel writes and passes the touched
// rectangles to note_drawn. New memory DCs share the 1x1 stock bitmap made here, which is created
// once and never freed.
std::shared_ptr<Bitmap> default_bitmap() {
    static auto& bitmap = *new std::shared_ptr<Bitmap>([] {
        auto b = std::make_shared<Bitmap>(1, 1, 1);
        b->stock = true;
        insert_object(b);
        return b;
    }());
    return bitmap;
}

cairo_surface_t* display_surface() {
    // All display DCs draw on this one surface. Its size is fixed by the first call and does not
    // follow later changes of the setting.
    static cairo_surface_t* surface = [] {
        SIZE size = screen_size();
        return cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.cx, size.cy);
    }();
    return surface;
}

std::shared_ptr<DeviceContext> new_dc(DcKind kind) {
    auto dc = std::make_shared<DeviceContext>(kind);
    if (!insert_object(dc)) return nullptr;
    return dc;
}

HDC handle_of(const std::shared_ptr<DeviceContext>& dc) {
    return dc ? handle_from_value<HDC>(dc->handle) : nullptr;
}

int setting_int(std::string_view key, int fallback) {
    std::string value = platform_setting("Display", key, "");
    if (value.empty()) return fallback;
    int n = std::atoi(value.c_str());
    // atoi gives 0 for text that is not a number, so "abc", "0", "-5" and "20000" all yield the
    // fallback, while "1280" is accepted.
    return n > 0 && n <= 16384 ? n : fallback;
}

} // namespace

SIZE screen_size() {
    return SIZE{setting_int("Width", 1024), setting_int("Height", 768)};
}

DeviceContext::DeviceContext(DcKind kind) : GdiObject(ObjectKind::dc), dc_kind(kind) {
    // Filling these slots at once means font() can dereference its slot without a null check.
    state.pen = Selected(stock_object(BLACK_PEN));
    state.brush = Selected(stock_object(WHITE_BRUSH));
    state.font = Selected(stock_object(SYSTEM_FONT));
    state.palette = Selected(stock_object(DEFAULT_PALETTE));
    // Other kinds leave the bitmap slot empty, so bitmap() is null and monochrome() is false for
    // them.
    if (kind == DcKind::memory) {
        state.bitmap = Selected(default_bitmap());
        retarget_to_bitmap();
    }
}

DeviceContext::~DeviceContext() {
    // Releases the context and then the surface reference that set_target took.
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

void DeviceContext::set_target(cairo_surface_t* surface, POINT origin, const Region& visible) {
    // With an unchanged surface the cairo context is kept. Otherwise it must go, since it is bound
    // to the old surface; cairo() makes a new one when next asked.
    if (surface != surface_) {
        if (cr_) cairo_destroy(cr_);
        cr_ = nullptr;
        // The DC holds its own reference, so the caller may release its surface afterwards.
        if (surface) cairo_surface_reference(surface);
        if (surface_) cairo_surface_destroy(surface_);
        surface_ = surface;
    }
    origin_ = origin;
    visible_ = visible;
    if (surface_ && cairo_surface_get_type(surface_) == CAIRO_SURFACE_TYPE_IMAGE) {
        width_ = cairo_image_surface_get_width(surface_);
        height_ = cairo_image_surface_get_height(surface_);
    } else {
        // Other surface types are measured by the visible region's far edges, counted from the
        // surface's origin: a region from x = 10 to 110 gives a width of 110, not 100.
        RECT b = visible.bounds();
        width_ = int(b.right);
        height_ = int(b.bottom);
    }
    // Needed even when the surface is the same, because the origin or the visible part may have
    // moved.
    clip_changed();
}

void DeviceContext::retarget_to_bitmap() {
    Bitmap* b = bitmap();
    if (!b) return;
    set_target(b->surface, POINT{0, 0}, Region(0, 0, b->width, b->height));
}

RECT DeviceContext::to_surface(const RECT& r) const {
    POINT a = to_surface(int(r.left), int(r.top));
    POINT b = to_surface(int(r.right), int(r.bottom));
    // Taking minimum and maximum puts reversed edges in order: left 10 and right 2 become 2 and 10
    // when all origins are zero.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

const Region& DeviceContext::clip() {
    // The counters start at 1 and 0, so the first call computes the region. The returned reference
    // points at the cache, whose contents change on the next rebuild.
    if (cached_clip_version_ != clip_version_) {
        clip_cache_ = visible_.intersected(Region(0, 0, width_, height_));
        // The application's region is in device coordinates and has to be moved onto the surface:
        // with origin (20, 30), a region from (0, 0) to (10, 10) becomes (20, 30) to (30, 40).
        if (state.clip)
            clip_cache_ = clip_cache_.intersected(state.clip->offsetted(origin_.x, origin_.y));
        cached_clip_version_ = clip_version_;
    }
    return clip_cache_;
}

uint32_t DeviceContext::device_pixel(COLORREF color) const {
    // A high byte of 0x01 marks a palette index: 0x01000003 takes entry 3 of the selected palette.
    // An index past its end gives black.
    if ((color >> 24) == 0x01) {
        auto* palette = state.palette.as<Palette>();
        WORD index = WORD(color & 0xFFFF);
        if (palette && index < palette->entries.size()) {
            const PALETTEENTRY& e = palette->entries[index];
            color = RGB(e.peRed, e.peGreen, e.peBlue);
        } else {
            color = 0;
        }
    }
    // The mask drops whatever flag is left in the high byte, so 0x020000FF is plain red.
    uint32_t pixel = pixel_from_colorref(color & 0xFFFFFF);
    return monochrome() ? to_monochrome(pixel) : pixel;
}

cairo_t* DeviceContext::cairo() {
    if (!surface_) return nullptr;
    if (!cr_) {
        cr_ = cairo_create(surface_);
        // clip_version_ starts at 1 and only grows, so 0 never matches and a new context always
        // gets its clip below.
        cairo_clip_version_ = 0;
    }
    const Region& region = clip();
    if (cairo_clip_version_ != clip_version_) {
        // cairo_clip intersects with the clip already set, so without the reset the clip could
        // only shrink. Clearing the path keeps leftover shapes out of the new clip.
        cairo_reset_clip(cr_);
        cairo_new_path(cr_);
        // A zero-size rectangle yields an empty clip, which blocks all drawing.
        if (region.empty()) cairo_rectangle(cr_, 0, 0, 0, 0);
        for (const RECT& r : region.rects())
            cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
        // This also consumes the path, so callers start with an empty one.
        cairo_clip(cr_);
        cairo_clip_version_ = clip_version_;
    }
    return cr_;
}

const RealizedFont& DeviceContext::font() {
    return state.font.as<Font>()->realized();
}

void DeviceContext::note_drawn(const RECT& surface_rect) {
    if (dc_kind != DcKind::surface || clip().empty()) return;
    const RECT limit = clip().bounds();
    // The limit is the clip's bounding box, so with a clip of several rectangles the noted area
    // can include pixels between them.
    const RECT r{std::max(surface_rect.left, limit.left), std::max(surface_rect.top, limit.top),
                 std::min(surface_rect.right, limit.right),
                 std::min(surface_rect.bottom, limit.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return;
    auto unite = [](RECT& into, const RECT& other) {
        into = RECT{std::min(into.left, other.left), std::min(into.top, other.top),
                    std::max(into.right, other.right), std::max(into.bottom, other.bottom)};
    };
    if (!drawn_.empty()) {
        RECT& last = drawn_.back();
        // Runs along a line and rows down a column join the rectangle before them.
        const bool same_band = r.top == last.top && r.bottom == last.bottom &&
                               r.left <= last.right && r.right >= last.left;
        const bool same_column = r.left == last.left && r.right == last.right &&
                                 r.top <= last.bottom && r.bottom >= last.top;
        const bool inside = r.left >= last.left && r.right <= last.right && r.top >= last.top &&
                            r.bottom <= last.bottom;
        // Only the latest rectangle is tried. {0, 0, 10, 16} followed by {10, 0, 18, 16} grows to
        // {0, 0, 18, 16}. In these three cases the union covers no pixel that was in neither
        // rectangle.
        if (same_band || same_column || inside) {
            unite(last, r);
            return;
        }
    }
    // A DC that draws a great many scattered pieces is bounded by their union's box.
    constexpr size_t most_pieces = 512;
    // The 513th separate piece collapses the list into a single box, from which it grows again.
    if (drawn_.size() >= most_pieces) {
        RECT box = r;
        for (const RECT& piece : drawn_) unite(box, piece);
        drawn_.assign(1, box);
        return;
    }
    drawn_.push_back(r);
}

std::vector<RECT> DeviceContext::take_drawn() {
    // Leaves the list empty, so the next call reports only what was drawn in between.
    return std::exchange(drawn_, {});
}

void PixelAccess::drawn(const RECT& surface_rect) {
    // Keeps the destructor from noting the whole clip box on top of the exact rectangle.
    drawn_noted_ = true;
    dc_.note_drawn(surface_rect);
}

PixelAccess::PixelAccess(DeviceContext& dc, bool writes) : dc_(dc), writes_(writes) {
    cairo_surface_t* surface = dc.surface_;
    // The canvas is filled in only for image surfaces. Callers have to test ok() before they touch
    // pixels.
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
    // Cairo may still hold pending drawing, which must reach the memory before it is read or
    // written directly.
    cairo_surface_flush(surface);
    if (Bitmap* b = dc.bitmap(); b && b->dib_section) {
        b->load_section_bits();
        // The section's bits were just loaded into the surface without cairo's knowledge, so it
        // has to drop anything it cached.
        cairo_surface_mark_dirty(surface);
    }
    canvas.data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // The canvas counts its stride in 4-byte pixels: a row of 4096 bytes is 1024.
    canvas.stride = cairo_image_surface_get_stride(surface) / 4;
    canvas.width = cairo_image_surface_get_width(surface);
    canvas.height = cairo_image_surface_get_height(surface);
}

// Works on the DC's current surface and bitmap, so the DC must outlive this object and must not be
// retargeted meanwhile.
PixelAccess::~PixelAccess() {
    if (!canvas.data || !writes_) return;
    // A writer that never called drawn() is charged with the clip's whole bounding box; an empty
    // clip notes nothing.
    if (!drawn_noted_ && !dc_.clip().empty()) dc_.note_drawn(dc_.clip().bounds());
    cairo_surface_mark_dirty(dc_.surface_);
    if (Bitmap* b = dc_.bitmap(); b && b->dib_section) b->store_section_bits();
}

// The returned shared_ptr keeps the DC alive while the caller uses it, even if its handle is
// removed in the meantime.
std::shared_ptr<DeviceContext> find_dc(HDC handle) {
    auto dc = find_as<DeviceContext>(handle, ObjectKind::dc);
    if (!dc) SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

bool brush_source(DeviceContext& dc, const Brush& brush, PaintSource& source) {
    // Clears fields left from an earlier brush, since each case below sets only those it needs.
    source = PaintSource{};
    POINT o = dc.origin();
    // The brush origin is in device coordinates, so only the DC's surface origin is added and the
    // window origin plays no part.
    source.origin = POINT{dc.state.brush_org.x + o.x, dc.state.brush_org.y + o.y};
    switch (brush.log.lbStyle) {
    case BS_NULL:
        // False tells the caller that there is nothing to paint with; a missing pattern below
        // gives the same answer.
        return false;
    case BS_SOLID:
        source.color = dc.device_pixel(brush.log.lbColor);
        return true;
    case BS_HATCHED:
        source.pattern = brush.pattern.get();
        source.foreground = dc.device_pixel(brush.log.lbColor);
        source.background = dc.device_pixel(dc.state.bk_color);
        // Only hatched brushes heed the background mode. The pattern brushes in the default case
        // always get both colours.
        source.transparent_background = dc.state.bk_mode == TRANSPARENT;
        return source.pattern != nullptr;
    default:
        source.pattern = brush.pattern.get();
        source.foreground = dc.device_pixel(dc.state.text_color);
        source.background = dc.device_pixel(dc.state.bk_color);
        return source.pattern != nullptr;
    }
}

HDC create_surface_dc(cairo_surface_t* surface, POINT origin, const Region& visible) {
    auto dc = new_dc(DcKind::surface);
    if (!dc) return nullptr;
    dc->set_target(surface, origin, visible);
    return handle_of(dc);
}

std::vector<RECT> release_surface_dc(HDC handle) {
    auto dc = find_dc(handle);
    if (!dc) return {};
    // Must come before the handle is removed, since the list goes away with the DC.
    std::vector<RECT> drawn = dc->take_drawn();
    gdi_handles().remove(dc->handle);
    return drawn;
}

std::vector<RECT> take_surface_dc_drawn(HDC handle) {
    auto dc = find_dc(handle);
    return dc ? dc->take_drawn() : std::vector<RECT>{};
}

HDC create_display_dc() {
    auto dc = new_dc(DcKind::display);
    if (!dc) return nullptr;
    SIZE size = screen_size();
    dc->set_target(display_surface(), POINT{0, 0}, Region(0, 0, size.cx, size.cy));
    return handle_of(dc);
}

} // namespace kvt::gdi

using namespace kvt::gdi;

namespace {

// Runs fn on the DC, or returns failure when find_dc finds none and has set the last error. The
// failure parameter takes fn's own result type, so both return statements agree as the deduced
// return type requires.
template <typename Fn>
auto with_dc(HDC hdc, decltype(std::declval<Fn>()(std::declval<DeviceContext&>())) failure,
             Fn&& fn) {
    auto dc = find_dc(hdc);
    if (!dc) return failure;
    return fn(*dc);
}

BOOL set_origin(HDC hdc, POINT DcState::*field, int x, int y, bool relative, LPPOINT previous) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    POINT& p = dc->state.*field;
    // Stored before p changes, because p refers to the live field. The clip needs no update here:
    // it is kept in device coordinates and does not depend on these two origins.
    if (previous) *previous = p;
    p = relative ? POINT{p.x + x, p.y + y} : POINT{x, y};
    return TRUE;
}

} // namespace

extern "C" {

KVT_API HDC WINAPI CreateCompatibleDC(HDC hdc) {
    // Null is accepted, but a handle that does not resolve is refused. The given DC is only
    // checked; none of its state is copied.
    if (hdc && !find_dc(hdc)) return nullptr;
    auto dc = std::make_shared<DeviceContext>(DcKind::memory);
    uint32_t id = insert_object(dc);
    return kvt::handle_from_value<HDC>(id);
}

KVT_API HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
    // The device name counts only when the driver is null, and case is ignored in both.
    if ((driver && strcasecmp(driver, "DISPLAY") == 0) ||
        (!driver && device && strcasecmp(device, "DISPLAY") == 0))
        return create_display_dc();
    if (auto* printers = printer_dc_hooks())
        return printers->create(driver, device, output, init, false);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

KVT_API HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
    bool display = (driver && strcasecmp(driver, "DISPLAY") == 0) ||
                   (!driver && device && strcasecmp(device, "DISPLAY") == 0);
    // Display requests skip the printer hooks. Without hooks, any other name reaches CreateDCA and
    // fails there with ERROR_INVALID_PARAMETER.
    if (auto* printers = printer_dc_hooks(); printers && !display)
        return printers->create(driver, device, output, init, true);
    HDC hdc = CreateDCA(driver, device, output, init);
    if (auto dc = hdc ? find_dc(hdc) : nullptr) {
        // An information DC answers questions but draws nothing.
        dc->dc_kind = DcKind::information;
        // The empty visible region empties the clip, while the surface and its size stay available
        // for queries.
        dc->set_target(dc->surface(), POINT{0, 0}, Region());
    }
    return hdc;
}

KVT_API BOOL WINAPI DeleteDC(HDC hdc) {
    auto dc = find_dc(hdc);
    if (!dc) return FALSE;
    // The hook is told while the handle still resolves, so this has to precede the removal.
    if (auto* printers = printer_dc_hooks()) printers->deleting(hdc);
    gdi_handles().remove(dc->handle);
    return TRUE;
}

KVT_API int WINAPI SaveDC(HDC hdc) {
    return with_dc(hdc, 0, [](DeviceContext& dc) {
        dc.saved.push_back(dc.state);
        // The new depth is the level to hand to RestoreDC; the first save returns 1.
        return int(dc.saved.size());
    });
}

KVT_API BOOL WINAPI RestoreDC(HDC hdc, int level) {
    return with_dc(hdc, FALSE, [level](DeviceContext& dc) -> BOOL {
        int depth = int(dc.saved.size());
        // Negative levels count back from the newest: at depth 3, -1 means 3 and -3 means 1. Level
        // 0 is rejected below.
        int target = level < 0 ? depth + level + 1 : level;
        if (target <= 0 || target > depth) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // Kept only for the comparison below, because assigning the state may release the old
        // bitmap.
        GdiObject* old_bitmap = dc.state.bitmap.get();
        dc.state = dc.saved[size_t(target - 1)];
        // Drops the restored level and every level above it: restoring level 1 of 3 leaves the
        // stack empty.
        dc.saved.resize(size_t(target - 1));
        if (dc.dc_kind == DcKind::memory && dc.state.bitmap.get() != old_bitmap)
            dc.retarget_to_bitmap();
        // The restored state may carry a different clip region even when the bitmap is the same.
        dc.clip_changed();
        return TRUE;
    });
}

KVT_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ handle) {
    auto dc = find_dc(hdc);
    if (!dc) return nullptr;
    auto object = find_object(handle);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto swap = [&](Selected& slot) {
        // The old handle has to be read before the slot is overwritten, as it is the caller's
        // result.
        HGDIOBJ previous = slot.handle();
        slot = Selected(object);
        return previous;
    };
    switch (object->kind) {
    case ObjectKind::pen:
        return swap(dc->state.pen);
    case ObjectKind::brush:
        return swap(dc->state.brush);
    case ObjectKind::font:
        return swap(dc->state.font);
    case ObjectKind::bitmap: {
        if (dc->dc_kind != DcKind::memory) return nullptr;
        // Selecting the same bitmap again succeeds. Without this line the selection count below
        // would refuse it, because this DC already holds it.
        if (object.get() == dc->state.bitmap.get()) return handle;
        // A bitmap draws in one DC at a time.
        if (object->selections > 0 && !object->stock) return nullptr;
        HGDIOBJ previous = swap(dc->state.bitmap);
        // Has to follow the swap, since it takes the surface from the slot just filled.
        dc->retarget_to_bitmap();
        return previous;
    }
    case ObjectKind::region: {
        // For a region the result is SelectClipRgn's region code cast to a handle, not a previous
        // object.
        int result = SelectClipRgn(hdc, static_cast<HRGN>(handle));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(result));
    }
    case ObjectKind::palette:
    case ObjectKind::dc:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

KVT_API HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    auto dc = find_dc(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN:
        return dc->state.pen.handle();
    case OBJ_BRUSH:
        return dc->state.brush.handle();
    case OBJ_FONT:
        return dc->state.font.handle();
    case OBJ_BITMAP:
        return dc->state.bitmap.handle();
    case OBJ_PAL:
        return dc->state.palette.handle();
    default:
        return nullptr;
    }
}

KVT_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    return with_dc(hdc, COLORREF(CLR_INVALID), [color](DeviceContext& dc) {
        return std::exchange(dc.state.text_color, color);
    });
}
KVT_API COLORREF WINAPI GetTextColor(HDC hdc) {
    return with_dc(hdc, COLORREF(CLR_INVALID),
                   [](DeviceContext& dc) { return dc.state.text_color; });
}
KVT_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    return with_dc(hdc, COLORREF(CLR_INVALID),
                   [color](DeviceContext& dc) { return std::exchange(dc.state.bk_color, color); });
}
KVT_API COLORREF WINAPI GetBkColor(HDC hdc) {
    return with_dc(hdc, COLORREF(CLR_INVALID), [](DeviceContext& dc) { return dc.state.bk_color; });
}

KVT_API int WINAPI SetBkMode(HDC hdc, int mode) {
    // The mode is checked before the DC, so a bad mode reports ERROR_INVALID_PARAMETER even with a
    // bad handle.
    if (mode != TRANSPARENT && mode != OPAQUE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return with_dc(hdc, 0,
                   [mode](DeviceContext& dc) { return std::exchange(dc.state.bk_mode, mode); });
}
KVT_API int WINAPI GetBkMode(HDC hdc) {
    return with_dc(hdc, 0, [](DeviceContext& dc) { return dc.state.bk_mode; });
}

KVT_API UINT WINAPI SetTextAlign(HDC hdc, UINT align) {
    return with_dc(hdc, UINT(GDI_ERROR), [align](DeviceContext& dc) {
        // Bits outside TA_MASK are dropped, so a later call returns the masked value.
        return std::exchange(dc.state.text_align, align & TA_MASK);
    });
}

KVT_API int WINAPI SetROP2(HDC hdc, int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return with_dc(hdc, 0,
                   [rop2](DeviceContext& dc) { return std::exchange(dc.state.rop2, rop2); });
}

KVT_API BOOL WINAPI SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    return set_origin(hdc, &DcState::window_org, x, y, false, previous);
}
KVT_API BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT previous) {
    return set_origin(hdc, &DcState::viewport_org, x, y, false, previous);
}

KVT_API BOOL WINAPI DPtoLP(HDC hdc, LPPOINT points, int count) {
    return with_dc(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        // Undoes the window and viewport shift of to_surface, leaving out the surface origin. With
        // window x 100 and viewport x 10, device 15 becomes 105. A null array or a count of zero
        // or less changes nothing and still succeeds.
        for (int i = 0; points && i < count; ++i) {
            points[i].x += dc.state.window_org.x - dc.state.viewport_org.x;
            points[i].y += dc.state.window_org.y - dc.state.viewport_org.y;
        }
        return TRUE;
    });
}

} // extern "C"
