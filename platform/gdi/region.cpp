// Region algebra on y-x banded rectangle lists: every operation rebuilds the canonical
// banded form, so equal pixel sets always have equal rectangle lists.
#include "region.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kvt::gdi {
namespace {

using Span = std::pair<LONG, LONG>; // [left, right)

// Edges are half-open, so a rectangle with zero width or height holds no pixels and counts as
// invalid.
bool valid(const RECT& r) {
    return r.left < r.right && r.top < r.bottom;
}

// The x-spans of the band covering row range [top, bottom) of a canonical region; the
// caller's cursor walks the rectangles in order, so the whole scan is linear.
std::vector<Span> spans_in(std::span<const RECT> rects, size_t& cursor, LONG top, LONG bottom) {
    while (cursor < rects.size() && rects[cursor].bottom <= top) ++cursor;
    // The caller cuts the rows at every top and bottom edge of both regions, so a rectangle either
    // covers the whole slice or misses it. The cursor is not moved past rectangles found here,
    // because a tall one may cover the next slice as well.
    std::vector<Span> spans;
    for (size_t i = cursor; i < rects.size() && rects[i].top <= top; ++i)
        if (rects[i].bottom >= bottom) spans.emplace_back(rects[i].left, rects[i].right);
    return spans;
}

// Decides membership of one pixel from its membership in the two operands; subtract is the one
// operation where their order matters.
bool apply(Region::Op op, bool a, bool b) {
    switch (op) {
    case Region::Op::unite:
        return a || b;
    case Region::Op::intersect:
        return a && b;
    case Region::Op::subtract:
        return a && !b;
    case Region::Op::exclusive_or:
        return a != b;
    }
    return false;
}

// Cuts the row at every edge of both lists and decides each piece as a whole. Subtracting [4, 6)
// from [0, 10) gives the edges 0, 4, 6, 10; the middle piece fails and the result is [0, 4) and
// [6, 10). Both inputs must be sorted and free of overlaps, since the two indexes move forward
// only.
std::vector<Span> combine_spans(const std::vector<Span>& a, const std::vector<Span>& b,
                                Region::Op op) {
    std::vector<LONG> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (auto& [l, r] : a) edges.insert(edges.end(), {l, r});
    for (auto& [l, r] : b) edges.insert(edges.end(), {l, r});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<Span> out;
    size_t ia = 0, ib = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        LONG x0 = edges[i], x1 = edges[i + 1];
        while (ia < a.size() && a[ia].second <= x0) ++ia;
        while (ib < b.size() && b[ib].second <= x0) ++ib;
        bool in_a = ia < a.size() && a[ia].first <= x0;
        bool in_b = ib < b.size() && b[ib].first <= x0;
        if (!apply(op, in_a, in_b)) continue;
        // Touching pieces are joined, so [0, 5) united with [5, 10) becomes one span. Without this
        // the same pixels could have several rectangle lists and operator== would fail.
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
    return out;
}

// Builds the canonical form from bands given top to bottom, merging equal neighbours.
class BandBuilder {
  public:
    void add(LONG top, LONG bottom, const std::vector<Span>& spans) {
        // An empty band leaves last_bottom_ where it was, so the bands on either side of the gap
        // cannot be merged.
        if (spans.empty()) return;
        if (last_bottom_ == top && spans == last_spans_) {
            // Same spans directly below the last band: its rectangles, which start at last_start_,
            // are stretched down instead of adding new ones.
            for (size_t i = last_start_; i < rects_.size(); ++i) rects_[i].bottom = bottom;
        } else {
            last_start_ = rects_.size();
            for (auto& [l, r] : spans) rects_.push_back(RECT{l, top, r, bottom});
            last_spans_ = spans;
        }
        last_bottom_ = bottom;
    }
    std::vector<RECT> take() { return std::move(rects_); }

  private:
    std::vector<RECT> rects_;
    std::vector<Span> last_spans_;
    size_t last_start_ = 0;
    LONG last_bottom_ = 0;
};

} // namespace

Region::Region(const RECT& rect) {
    // An empty or inverted rectangle gives the empty region, which combined relies on when it
    // intersects disjoint rectangles.
    if (valid(rect)) rects_.push_back(rect);
}

Region Region::from_rects(std::span<const RECT> rects) {
    Region result;
    // Uniting one at a time lets the input overlap, repeat or come in any order; empty rectangles
    // add nothing.
    for (const RECT& r : rects) result = result.united(Region(r));
    return result;
}

Region Region::from_polygon(std::span<const POINT> points, FillMode mode) {
    Region result;
    if (points.size() < 3) return result;
    LONG top = points[0].y, bottom = points[0].y;
    for (const POINT& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    BandBuilder bands;
    struct Crossing {
        double x;
        int direction;
    };
    std::vector<Crossing> crossings;
    for (LONG y = top; y < bottom; ++y) {
        // Sampling at the row's centre means a scan line never passes through a vertex, as those
        // have whole-number coordinates. Horizontal edges can therefore be skipped without losing
        // a crossing.
        double cy = y + 0.5;
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            const POINT& a = points[i];
            const POINT& b = points[(i + 1) % points.size()];
            if (a.y == b.y) continue;
            bool down = a.y < b.y;
            double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
            if (cy < y0 || cy >= y1) continue;
            double x = a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y);
            crossings.push_back({x, down ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        std::vector<Span> spans;
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].direction;
            // Alternate mode fills between crossings 0 and 1, 2 and 3 and so on. Winding mode
            // fills wherever the running sum of edge directions is not zero, so an area enclosed
            // twice in the same direction stays filled.
            bool inside = mode == FillMode::alternate ? (i % 2 == 0) : winding != 0;
            if (!inside) continue;
            // A pixel belongs when its centre lies in [x0, x1).
            LONG l = LONG(std::ceil(crossings[i].x - 0.5));
            // For the triangle (0, 0), (4, 0), (0, 4), row 0 is crossed at 0 and 3.5, giving l = 0
            // and r = 3. Pixel 3 has its centre exactly at 3.5 and is left out, so a shape sharing
            // that edge can take it without overlap.
            LONG r = LONG(std::ceil(crossings[i + 1].x - 0.5));
            if (l >= r) continue;
            // In winding mode neighbouring intervals may both be inside; they are joined to keep
            // the spans canonical.
            if (!spans.empty() && spans.back().second >= l)
                spans.back().second = std::max(spans.back().second, r);
            else
                spans.emplace_back(l, r);
        }
        bands.add(y, y + 1, spans);
    }
    result.rects_ = bands.take();
    return result;
}

RECT Region::bounds() const {
    if (rects_.empty()) return RECT{0, 0, 0, 0};
    // The first rectangle already has the smallest top because of the band order, so top is not
    // updated in the loop.
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool Region::contains(LONG x, LONG y) const {
    for (const RECT& r : rects_) {
        // Tops never decrease along the list, so no later rectangle can hold this row.
        if (r.top > y) break;
        if (y < r.bottom && x >= r.left && x < r.right) return true;
    }
    return false;
}

bool Region::intersects(const RECT& rect) const {
    // An empty rectangle is rejected first, because an inverted or zero-width one could still pass
    // the comparisons below. Rectangles that merely touch along an edge do not intersect.
    if (!valid(rect)) return false;
    for (const RECT& r : rects_)
        if (r.left < rect.right && rect.left < r.right && r.top < rect.bottom &&
            rect.top < r.bottom)
            return true;
    return false;
}

// Slices both regions at every top and bottom edge, combines the spans in each slice and lets
// BandBuilder join equal neighbours. Subtracting (4, 4, 6, 6) from (0, 0, 10, 10) gives the cuts
// 0, 4, 6, 10 and four rectangles: one above, two beside the hole and one below. The operands are
// left unchanged.
Region Region::combined(const Region& other, Op op) const {
    // Quick answers keep the common clip cases cheap.
    if (op == Op::intersect && is_rect() && other.is_rect()) {
        const RECT &a = rects_[0], &b = other.rects_[0];
        return Region(RECT{std::max(a.left, b.left), std::max(a.top, b.top),
                           std::min(a.right, b.right), std::min(a.bottom, b.bottom)});
    }
    // With the other operand empty, an intersection is empty and the remaining operations leave
    // this region as it is.
    if (other.empty()) return op == Op::intersect ? Region() : *this;
    if (empty()) return (op == Op::unite || op == Op::exclusive_or) ? other : Region();

    std::vector<LONG> ys;
    ys.reserve(2 * (rects_.size() + other.rects_.size()));
    for (const RECT& r : rects_) ys.insert(ys.end(), {r.top, r.bottom});
    for (const RECT& r : other.rects_) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    BandBuilder bands;
    // Each region has its own cursor, kept across the slices, which therefore have to be visited
    // from top to bottom.
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        auto a = spans_in(rects_, ca, ys[i], ys[i + 1]);
        auto b = spans_in(other.rects_, cb, ys[i], ys[i + 1]);
        bands.add(ys[i], ys[i + 1], combine_spans(a, b, op));
    }
    Region result;
    result.rects_ = bands.take();
    return result;
}

// Moving every rectangle by the same amount keeps their order and bands, so the form needs no
// rebuilding.
Region& Region::offset(LONG dx, LONG dy) {
    for (RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return *this;
}

bool operator==(const Region& a, const Region& b) {
    // Comparing the lists in order is enough because equal pixel sets have the same canonical
    // list; code that fills rects_ has to keep that form.
    return std::equal(a.rects_.begin(), a.rects_.end(), b.rects_.begin(), b.rects_.end(),
                      [](const RECT& p, const RECT& q) {
                          return p.left == q.left && p.top == q.top && p.right == q.right &&
                                 p.bottom == q.bottom;
                      });
}

} // namespace kvt::gdi
