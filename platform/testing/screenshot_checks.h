// Screenshots (of a test's private X server, or PNGs that a snapshot wrote) and the checks a
// test makes of their pixels: that a window shows a frame, a caption, a menu bar and a painted
// client area, and no black block where nothing was drawn.
#pragma once

#include "testing/x_input.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvt::testing {

struct Screenshot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB, row by row

    std::uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool empty() const { return pixels.empty(); }
    // Writes a binary PPM (for a person looking at a failure); false when it cannot.
    bool save_ppm(const std::string& path) const;
};

// The area of the screen, read back from the server.
Screenshot capture(const XInput& x, const ScreenRect& area);
// A PNG that a snapshot wrote; empty when it cannot be read.
Screenshot read_png(const std::string& linux_path);

// Distinct colours in a part of the picture (coordinates relative to the picture).
int distinct_colours(const Screenshot& s, const ScreenRect& part);
// The share (0 to 1) of a part's pixels with exactly this colour.
double share_of(const Screenshot& s, const ScreenRect& part, std::uint32_t colour);
// The most frequent colour of a part.
std::uint32_t dominant_colour(const Screenshot& s, const ScreenRect& part);
// Whether a square of side x side pure black pixels lies anywhere in the part: what an area
// nobody painted looks like.
bool has_black_block(const Screenshot& s, const ScreenRect& part, int side);

// What every top-level window of the layer shows, whatever its content: a frame that is not
// black at its corner, a caption band in the active or inactive caption colour, and (unless
// black_square is 0, for a window whose content may be black) no black square of that side,
// that is unpainted. Each fault found, as a readable line.
std::vector<std::string> faults_of_window_look(const Screenshot& shown, int black_square = 16);

} // namespace kvt::testing
