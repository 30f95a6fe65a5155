// A screen model with scroll-back for the selection tests: lines scrolled off through the ring
// and text placed by view row.
#pragma once

#include "screen_model.h"

#include <string>

namespace trmvue32::testing {

// Scrolls n lines into the history, each new bottom line holding its number.
inline void scroll_lines(ScreenModel& screen, int n) {
    for (int i = 0; i < n; ++i) screen.scroll_screen_up();
}

inline void put_line(ScreenModel& screen, int ring_line, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        screen.fill_cells(ring_line, int(i), 1, std::uint8_t(text[i]), 0, kDefaultColour);
}

} // namespace trmvue32::testing
