// kvt::gdi::Region: a set of pixels kept as non-overlapping rectangles in y-x bands, the
// value type behind HRGN objects, clip regions and the window core's update regions.
#pragma once

#include "win/types.h"

#include <span>
#include <vector>

namespace kvt::gdi {

class Region {
  public:
    enum class Op { unite, intersect, subtract, exclusive_or };
    enum class FillMode { alternate, winding };

    Region() = default;
    explicit Region(const RECT& rect);
    Region(LONG left, LONG top, LONG right, LONG bottom) : Region(RECT{left, top, right, bottom}) {}

    static Region from_rects(std::span<const RECT> rects);
    // The pixels whose centres lie inside the polygon (closed implicitly).
    static Region from_polygon(std::span<const POINT> points, FillMode mode);

    bool empty() const { return rects_.empty(); }
    bool is_rect() const { return rects_.size() == 1; }
    RECT bounds() const;
    bool contains(LONG x, LONG y) const;
    bool contains(POINT point) const { return contains(point.x, point.y); }
    bool intersects(const RECT& rect) const;
    // The rectangles in band order: top to bottom, then left to right.
    std::span<const RECT> rects() const { return rects_; }

    Region combined(const Region& other, Op op) const;
    Region united(const Region& other) const { return combined(other, Op::unite); }
    Region intersected(const Region& other) const { return combined(other, Op::intersect); }
    Region subtracted(const Region& other) const { return combined(other, Op::subtract); }
    Region xored(const Region& other) const { return combined(other, Op::exclusive_or); }
    Region intersected(const RECT& rect) const { return intersected(Region(rect)); }

    Region& offset(LONG dx, LONG dy);
    Region offsetted(LONG dx, LONG dy) const {
        Region copy = *this;
        copy.offset(dx, dy);
        return copy;
    }

    // Two regions are equal when they hold the same pixels; the banded form is canonical.
    friend bool operator==(const Region& a, const Region& b);

  private:
    std::vector<RECT> rects_;
};

} // namespace kvt::gdi
