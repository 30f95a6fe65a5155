// Pictures from PNG files and the pixel checks of the tests.
#include "testing/screenshot_checks.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace kvt::testing {
namespace {

// The part clipped to the picture.
ScreenRect clipped(const Screenshot& s, const ScreenRect& part) {
    // Both edges are clamped and the size is their difference, so a part that hangs over shrinks
    // and does not shift: in a picture 100 wide, x = -10 with width 30 gives x = 0 and width 20,
    // and x = 120 gives x = 100 and width 0.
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
        // PPM wants red first: 0x000080 goes out as the bytes 0, 0, 128.
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    // fclose writes out what is still buffered, so a failure there makes the result false as well.
    return std::fclose(f) == 0;
}

Screenshot read_png(const std::string& linux_path) {
    Screenshot shot;
    cairo_surface_t* image = cairo_image_surface_create_from_png(linux_path.c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        const cairo_format_t format = cairo_image_surface_get_format(image);
        // Both formats keep a pixel in a native 32-bit word with the colour in its low 24 bits,
        // which the mask below relies on; another format leaves the picture empty.
        if (data && (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32)) {
            shot.width = cairo_image_surface_get_width(image);
            shot.height = cairo_image_surface_get_height(image);
            for (int y = 0; y < shot.height; ++y) {
                // Rows are stride bytes apart, which can be more than width * 4.
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(row[x] & 0xFFFFFF);
            }
        }
    }
    // cairo hands back a surface object even when the read failed, so it is released on both
    // paths.
    cairo_surface_destroy(image);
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
    // A part outside the picture has no pixels; without this the division would be 0 / 0.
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
    // The map runs from the lowest colour up and only a higher count replaces the best, so a tie
    // goes to the lower colour value. An empty part gives 0, the same as black.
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
            // With side 2, a row that leaves the column runs at 1, 2, 2 gives across 0, 1, 2: two
            // neighbouring columns are black in this row and the one above, which is a 2 x 2
            // square. One pass finds a square at any offset.
            across = column >= side ? across + 1 : 0;
            if (across >= side) return true;
        }
    }
    return false;
}

std::vector<std::string> faults_of_window_look(const Screenshot& shown, int black_square) {
    std::vector<std::string> faults;
    // Returns at once, since the fixed positions and rows used below need a picture of some size.
    if (shown.width < 100 || shown.height < 50) {
        faults.push_back("too small: " + std::to_string(shown.width) + "x" +
                         std::to_string(shown.height));
        return faults;
    }
    constexpr std::uint32_t active_caption = 0x000080, inactive_caption = 0x808080;
    if (shown.at(0, shown.height / 2) == 0 || shown.at(1, 1) == 0) faults.push_back("no frame");
    // The band around the title and the caption buttons: most of it in one caption colour.
    const ScreenRect band{0, 6, shown.width, 8};
    // The colours are measured apart and the larger share counts: at width 200 the band has 1600
    // pixels, and 640 of one colour are enough.
    if (std::max(share_of(shown, band, active_caption), share_of(shown, band, inactive_caption)) <
        0.4)
        faults.push_back("no caption band");
    if (black_square > 0 && has_black_block(shown, {0, 0, shown.width, shown.height}, black_square))
        faults.push_back("a black square of " + std::to_string(black_square) + " pixels");
    return faults;
}

} // namespace kvt::testing
