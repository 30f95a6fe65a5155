// The text a timed run sends the terminal: lines of words, every fourth in colour when asked,
// ended by a marker line whose arrival on the screen ends the run.
#pragma once

#include "emu_facade.h"
#include "screen_model.h"
#include "term_view.h"

#include <cstddef>
#include <string>

namespace trmvue32_test {

inline constexpr const char* kEndMarker = "END-OF-STREAM";

inline std::string make_stream_text(std::size_t bytes, bool colour) {
    static const char* words[] = {"alpha", "bravo", "charlie", "delta",  "echo", "foxtrot",
                                  "golf",  "hotel", "india",   "juliet", "kilo", "lima"};
    std::string text;
    text.reserve(bytes + 128);
    unsigned n = 0;
    while (text.size() < bytes) {
        std::string line;
        if (colour && n % 4 == 0) line += "\x1b[01;34m";
        while (line.size() < 70) {
            line += words[(n * 7 + line.size()) % 12];
            line += ' ';
        }
        if (colour && n % 4 == 0) line += "\x1b[0m";
        line += "\r\n";
        text += line;
        ++n;
    }
    text.resize(bytes);
    text += "\r\n";
    text += kEndMarker;
    text += "\r\n";
    return text;
}

// Whether the marker line is on the current view's screen.
inline bool screen_shows_end_marker() {
    trmvue32::TermView* view = trmvue32::EmuCurrentView();
    if (view == nullptr) return false;
    for (int row = 0; row < view->screen().rows(); ++row)
        if (view->screen().row_text(row).find(kEndMarker) != std::string::npos) return true;
    return false;
}

} // namespace trmvue32_test
