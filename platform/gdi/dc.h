// DeviceContext: a cairo context on a surface (a memory bitmap, a window's surface, the
// screen) plus the selected objects and the Win32 drawing state, with SaveDC's stack.
#pragma once

#include "bitmap_dib.h"
#include "gdi_objects.h"
#include "raster.h"
#include "region.h"

#include <cairo.h>
#include <optional>

namespace kvt::gdi {

struct RealizedFont;

// What SaveDC saves and RestoreDC brings back.
struct DcState {
    Selected pen;
    Selected brush;
    Selected font;
    Selected bitmap;
    Selected palette;
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int rop2 = R2_COPYPEN;
    int stretch_mode = BLACKONWHITE;
    int poly_fill_mode = ALTERNATE;
    int map_mode = MM_TEXT;
    int char_extra = 0;
    POINT position{0, 0};
    POINT window_org{0, 0};
    POINT viewport_org{0, 0};
    POINT brush_org{0, 0};
    // The application's clip region in device coordinates, when one is selected.
    std::optional<Region> clip;
};

enum class DcKind { memory, surface, display, information };

class DeviceContext : public GdiObject {
  public:
    explicit DeviceContext(DcKind kind);
    ~DeviceContext() override;

    DcKind dc_kind;
    DcState state;
    std::vector<DcState> saved;

    // Surface DCs: the surface, where logical (0,0) lies on it and what of it is visible.
    void set_target(cairo_surface_t* surface, POINT origin, const Region& visible);
    // Memory DCs follow their selected bitmap.
    void retarget_to_bitmap();
    Bitmap* bitmap() const { return state.bitmap.as<Bitmap>(); }
    bool monochrome() const { return bitmap() && bitmap()->monochrome(); }
    int surface_width() const { return width_; }
    int surface_height() const { return height_; }
    POINT origin() const { return origin_; }
    cairo_surface_t* surface() const { return surface_; }

    // Logical to surface coordinates (MM_TEXT: a translation).
    POINT to_surface(int x, int y) const {
        return POINT{x - state.window_org.x + state.viewport_org.x + origin_.x,
                     y - state.window_org.y + state.viewport_org.y + origin_.y};
    }
    RECT to_surface(const RECT& r) const;
    // Surface offset of device coordinates (the clip region's space).
    POINT device_offset() const { return origin_; }

    // The effective clip in surface coordinates: visible part, surface bounds and the
    // application's clip region.
    const Region& clip();
    void clip_changed() { ++clip_version_; }

    // Colour as this DC stores it (black or white on a monochrome bitmap).
    uint32_t device_pixel(COLORREF color) const;

    // The cairo context for text, with the clip applied.
    cairo_t* cairo();
    const RealizedFont& font();

    // Surface DCs remember which parts of the surface they drew on (surface coordinates,
    // inside the clip), so that the window core shows only those.
    void note_drawn(const RECT& surface_rect);
    std::vector<RECT> take_drawn();

  private:
    friend class PixelAccess;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    POINT origin_{0, 0};
    Region visible_;
    int width_ = 0;
    int height_ = 0;
    uint64_t clip_version_ = 1;
    uint64_t cached_clip_version_ = 0;
    uint64_t cairo_clip_version_ = 0;
    Region clip_cache_;
    std::vector<RECT> drawn_;
};

// Direct pixel access for the software raster: flushes cairo and brings a DIB section's
// bits in first; marks the surface dirty and writes a DIB section's bits back after.
class PixelAccess {
  public:
    explicit PixelAccess(DeviceContext& dc, bool writes = true);
    ~PixelAccess();
    PixelAccess(const PixelAccess&) = delete;
    PixelAccess& operator=(const PixelAccess&) = delete;
    bool ok() const { return canvas.data != nullptr; }
    // Where this access wrote (surface coordinates); without it, a writer is taken to have
    // drawn anywhere inside the clip.
    void drawn(const RECT& surface_rect);
    Canvas canvas;

  private:
    DeviceContext& dc_;
    bool writes_;
    bool drawn_noted_ = false;
};

std::shared_ptr<DeviceContext> find_dc(HDC handle);

// The source for a brush on this DC: colours, hatch background, brush origin.
bool brush_source(DeviceContext& dc, const Brush& brush, PaintSource& source);

// Screen size from platform.ini [Display] Width/Height (1024x768 by default).
SIZE screen_size();

} // namespace kvt::gdi
