// The GDI object table: pens, brushes, fonts, bitmaps, regions, palettes and device
// contexts share one handle table, so every GDI handle names exactly one kind of object.
#pragma once

#include "handle_table.h"
#include "region.h"
#include "win/gdi.h"

#include <atomic>
#include <memory>
#include <vector>

namespace kvt::gdi {

enum class ObjectKind { pen, brush, font, bitmap, region, palette, dc };

struct GdiObject {
    explicit GdiObject(ObjectKind kind) : kind(kind) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    virtual ~GdiObject() = default;

    const ObjectKind kind;
    uint32_t handle = 0;
    bool stock = false;
    // How many DC states (current or saved) hold the object selected.
    std::atomic<int> selections{0};
    // DeleteObject on a selected pen, brush or font frees it when the last DC lets go.
    std::atomic<bool> delete_pending{false};
};

struct Pen : GdiObject {
    explicit Pen(const LOGPEN& log) : GdiObject(ObjectKind::pen), log(log) {}
    LOGPEN log;
    int style() const { return int(log.lopnStyle & PS_STYLE_MASK); }
    int width() const { return log.lopnWidth.x < 1 ? 1 : int(log.lopnWidth.x); }
};

// A brush's pattern as pixels (0x00RRGGBB); for hatches and monochrome patterns, `mask`
// marks the foreground pixels and the rest take the background colour.
struct BrushPattern {
    int width = 8;
    int height = 8;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
    bool monochrome = false;
};

struct Brush : GdiObject {
    explicit Brush(const LOGBRUSH& log) : GdiObject(ObjectKind::brush), log(log) {}
    LOGBRUSH log;
    std::shared_ptr<const BrushPattern> pattern;
};

struct RealizedFont;

struct Font : GdiObject {
    explicit Font(const LOGFONTA& log) : GdiObject(ObjectKind::font), log(log) {}
    LOGFONTA log;
    // Matched and measured on first use; fonts with equal descriptions share one.
    const RealizedFont& realized();

  private:
    std::shared_ptr<const RealizedFont> realized_;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(ObjectKind::region) {}
    explicit RegionObject(Region region)
        : GdiObject(ObjectKind::region), region(std::move(region)) {}
    Region region;
};

struct Palette : GdiObject {
    Palette() : GdiObject(ObjectKind::palette) {}
    std::vector<PALETTEENTRY> entries;
};

HandleTable<GdiObject>& gdi_handles();

// Stores a new object and returns its handle value (0 when the table is full, with
// ERROR_NOT_ENOUGH_MEMORY set).
uint32_t insert_object(std::shared_ptr<GdiObject> object);
template <typename H> H insert_as(std::shared_ptr<GdiObject> object) {
    return handle_from_value<H>(insert_object(std::move(object)));
}

std::shared_ptr<GdiObject> find_object(const void* handle);

template <typename T> std::shared_ptr<T> find_as(const void* handle, ObjectKind kind) {
    auto object = find_object(handle);
    if (!object || object->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(object);
}
inline std::shared_ptr<RegionObject> find_region(HRGN handle) {
    return find_as<RegionObject>(handle, ObjectKind::region);
}
inline std::shared_ptr<Brush> find_brush(HBRUSH handle) {
    return find_as<Brush>(handle, ObjectKind::brush);
}

// The stock object of a GetStockObject index, or null.
std::shared_ptr<GdiObject> stock_object(int index);

// A DC state's hold on a selected object: copies count as selections, so a deferred
// DeleteObject happens when the last holder goes.
class Selected {
  public:
    Selected() = default;
    explicit Selected(std::shared_ptr<GdiObject> object);
    Selected(const Selected& other) : Selected(other.object_) {}
    Selected& operator=(const Selected& other);
    ~Selected();

    GdiObject* get() const { return object_.get(); }
    template <typename T> T* as() const { return static_cast<T*>(object_.get()); }
    const std::shared_ptr<GdiObject>& shared() const { return object_; }
    HGDIOBJ handle() const {
        return object_ ? handle_from_value<HGDIOBJ>(object_->handle) : nullptr;
    }

  private:
    void release();
    std::shared_ptr<GdiObject> object_;
};

// Brush patterns for hatches, shared by brushes and pattern fills.
std::shared_ptr<const BrushPattern> hatch_pattern(int hatch);

} // namespace kvt::gdi
