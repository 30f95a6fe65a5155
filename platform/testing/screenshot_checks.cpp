// Reading the screen back with XGetImage and the pixel checks of the tests.
#include "testing/screenshot_checks.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace kvt::testing {
namespace {

// The part clipped to the picture.
ScreenRect clipped(const Screenshot& s, const ScreenRect& part) {
    ScreenRect r;
    r.x = std::clamp(part.x, 0, s.width);
    r.y = std::clamp(part.y, 0, s.height);
    r.width = std::clamp(part.x + part.width, 0, s.width) - r.x;
    r.height = std::clamp(part.y + part.height, 0, s.height) - r.y;
    return r;
}

} // namespace

bool Screenshot::save_ppm(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    for (std::uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    return std::fclose(f) == 0;
}

Screenshot capture(const XInput& x, const ScreenRect& area) {
    Screenshot shot;
    auto* display = static_cast<Display*>(x.display());
    if (!display || area.width <= 0 || area.height <= 0) return shot;
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                              unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = area.width;
    shot.height = area.height;
    shot.pixels.resize(size_t(area.width) * size_t(area.height));
    for (int y = 0; y < area.height; ++y)
        for (int x0 = 0; x0 < area.width; ++x0)
            shot.pixels[size_t(y) * size_t(area.width) + size_t(x0)] =
                std::uint32_t(XGetPixel(image, x0, y) & 0xFFFFFF);
    XDestroyImage(image);
    return shot;
}

int distinct_colours(const Screenshot& s, const ScreenRect& part) {
    const ScreenRect r = clipped(s, part);
    std::set<std::uint32_t> seen;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) seen.insert(s.at(x, y));
    return int(seen.size());
}

double share_of(const Screenshot& s, const ScreenRect& part, std::uint32_t colour) {
    const ScreenRect r = clipped(s, part);
    if (r.width <= 0 || r.height <= 0) return 0;
    long hits = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) hits += s.at(x, y) == colour;
    return double(hits) / (double(r.width) * double(r.height));
}

std::uint32_t dominant_colour(const Screenshot& s, const ScreenRect& part) {
    const ScreenRect r = clipped(s, part);
    std::map<std::uint32_t, long> counts;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) ++counts[s.at(x, y)];
    std::uint32_t best = 0;
    long most = -1;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, best = colour;
    return best;
}

bool has_black_block(const Screenshot& s, const ScreenRect& part, int side) {
    const ScreenRect r = clipped(s, part);
    // Runs of black per column, then a run of `side` rows whose columns all reach `side`.
    std::vector<int> run(size_t(r.width), 0);
    for (int y = r.y; y < r.y + r.height; ++y) {
        int across = 0;
        for (int x = r.x; x < r.x + r.width; ++x) {
            int& column = run[size_t(x - r.x)];
            column = s.at(x, y) == 0 ? column + 1 : 0;
            across = column >= side ? across + 1 : 0;
            if (across >= side) return true;
        }
    }
    return false;
}

} // namespace kvt::testing
