// Host output for the timed runs that compare terminals, sized to the screen it is meant for:
// plain scrolling lines, words each in its own colours, words placed by cursor addressing,
// and whole-screen redraws (home, then every row rewritten in place, as a full-screen
// program repaints). Each ends with the marker line on a cleared screen, so that every
// stream's end is seen the same way.
#pragma once

#include "bench_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace trmvue32_test {

enum class ScreenStream { plain, sgr, addressed, redraw };

inline bool screen_stream_named(const std::string& name, ScreenStream* kind) {
    if (name == "plain")
        *kind = ScreenStream::plain;
    else if (name == "sgr")
        *kind = ScreenStream::sgr;
    else if (name == "addressed")
        *kind = ScreenStream::addressed;
    else if (name == "redraw")
        *kind = ScreenStream::redraw;
    else
        return false;
    return true;
}

class StreamWords {
  public:
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % bound;
    }
    // A lower-case word of 2 to 9 letters.
    std::string word() {
        std::string w(2 + next(8), ' ');
        for (char& c : w) c = static_cast<char>('a' + next(26));
        return w;
    }

  private:
    std::uint32_t state_ = 12345;
};

inline std::string make_screen_stream(ScreenStream kind, std::size_t bytes, int columns, int rows) {
    StreamWords words;
    std::string out;
    out.reserve(bytes + 4096);
    const auto width = std::size_t(columns - 1);
    switch (kind) {
    case ScreenStream::plain: {
        std::string line;
        while (out.size() < bytes) {
            const std::string w = words.word();
            if (line.size() + w.size() + 1 > width) {
                out += line + "\r\n";
                line.clear();
            }
            if (!line.empty()) line += ' ';
            line += w;
        }
        break;
    }
    case ScreenStream::sgr: {
        static constexpr const char* kRenditions[] = {"0", "1", "4", "7", "1;4"};
        std::size_t column = 0;
        while (out.size() < bytes) {
            const std::string w = words.word();
            if (column + w.size() + 1 > width) {
                out += "\x1b[0m\r\n";
                column = 0;
            }
            out += "\x1b[";
            out += kRenditions[words.next(5)];
            out += ";3" + std::to_string(words.next(8)) + ";4" + std::to_string(words.next(8)) +
                   "m" + w + ' ';
            column += w.size() + 1;
        }
        out += "\x1b[0m";
        break;
    }
    case ScreenStream::addressed:
        while (out.size() < bytes) {
            const std::string w = words.word();
            const std::uint32_t row = 1 + words.next(std::uint32_t(rows));
            const std::uint32_t column =
                1 + words.next(std::uint32_t(columns) - std::uint32_t(w.size()));
            out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H' + w;
        }
        break;
    case ScreenStream::redraw:
        while (out.size() < bytes) {
            out += "\x1b[H";
            for (int row = 1; row <= rows; ++row) {
                std::string line = "\x1b[" + std::to_string(row) + ";1H";
                std::size_t used = 0;
                while (used + 10 < std::size_t(columns)) {
                    const std::string w = words.word();
                    line += w + ' ';
                    used += w.size() + 1;
                }
                out += line + "\x1b[K";
            }
        }
        break;
    }
    out += "\x1b[0m\x1b[2J\x1b[H";
    out += kEndMarker;
    out += "\r\n";
    return out;
}

} // namespace trmvue32_test
