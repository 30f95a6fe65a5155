// Pending damage per top-level window, and how it is cut into the rectangles a present sends.
#include "damage.h"

#include <algorithm>
#include <map>

namespace kvt::user {
namespace {

struct Pending {
    int open_dcs = 0;
    kvt::gdi::Region area;
};

std::map<HWND, Pending>& pending() {
    static auto* table = new std::map<HWND, Pending>;
    return *table;
}

long long area_of(const RECT& r) {
    return (long long)(r.right - r.left) * (r.bottom - r.top);
}

RECT united(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// A present of more rectangles than this costs more in requests than the pixels it saves.
constexpr size_t most_parts = 8;
// Beyond this many pieces merging them one pair at a time is not worth its time.
constexpr size_t most_pieces_to_merge = 256;

} // namespace

void damage_dc_opened(HWND top) {
    ++pending()[top].open_dcs;
}

bool damage_dc_closed(HWND top, std::span<const RECT> drawn) {
    Pending& p = pending()[top];
    if (p.open_dcs > 0) --p.open_dcs;
    if (!drawn.empty()) p.area = p.area.united(kvt::gdi::Region::from_rects(drawn));
    return p.open_dcs == 0;
}

void add_damage(HWND top, const kvt::gdi::Region& area) {
    if (area.empty()) return;
    Pending& p = pending()[top];
    p.area = p.area.united(area);
}

void move_damage(HWND top, const kvt::gdi::Region& moved, int dx, int dy) {
    auto it = pending().find(top);
    if (it == pending().end() || it->second.area.empty()) return;
    kvt::gdi::Region& area = it->second.area;
    area = area.subtracted(moved).united(area.offsetted(dx, dy).intersected(moved));
}

std::vector<RECT> take_damage(HWND top, SIZE surface) {
    auto it = pending().find(top);
    if (it == pending().end() || it->second.open_dcs > 0) return {};
    kvt::gdi::Region area = it->second.area;
    pending().erase(it);
    return present_plan(area.intersected(RECT{0, 0, surface.cx, surface.cy}), surface);
}

std::vector<RECT> present_plan(const kvt::gdi::Region& damage, SIZE size) {
    if (damage.empty()) return {};
    const RECT box = damage.bounds();
    std::span<const RECT> rects = damage.rects();
    long long damaged = 0;
    for (const RECT& r : rects) damaged += area_of(r);
    // Most of the window changed: one upload of the box beats many small ones.
    if (damaged * 2 >= (long long)size.cx * size.cy || rects.size() > most_pieces_to_merge)
        return {box};
    std::vector<RECT> parts(rects.begin(), rects.end());
    // Join the neighbouring pair (in band order) whose union adds the fewest pixels, until
    // the parts are few.
    while (parts.size() > most_parts) {
        size_t best = 0;
        long long best_cost = -1;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            long long cost =
                area_of(united(parts[i], parts[i + 1])) - area_of(parts[i]) - area_of(parts[i + 1]);
            if (best_cost < 0 || cost < best_cost) best = i, best_cost = cost;
        }
        parts[best] = united(parts[best], parts[best + 1]);
        parts.erase(parts.begin() + std::ptrdiff_t(best) + 1);
    }
    return parts;
}

} // namespace kvt::user
