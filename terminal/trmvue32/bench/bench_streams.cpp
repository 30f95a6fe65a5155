// Deterministic generation of the benchmark streams from a fixed pseudo-random sequence.
#include "bench_streams.h"

#include <cstdint>

namespace trmvue32::bench {

namespace {

// Turns one arithmetic sequence into random-looking words and lays them out with line breaks and
// escape sequences. The three word generators each start a fresh Words from the same state and
// append whole pieces until the requested size is reached, so a result can run a little past it.
// region_lines wraps the output of plain_text_lines in its own sequences. Adding or dropping a
// draw changes the bytes that follow.
class Words {
  public:
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 1664525u + 1013904223u;
        // The lowest bits of such a sequence repeat after a few steps, so they are shifted out
        // first; bound must not be 0.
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

} // namespace

std::string plain_text_lines(std::size_t bytes) {
    Words words;
    std::string out;
    out.reserve(bytes + 128);
    std::string line;
    // Only finished lines count towards the size, and the line still being filled at the end is
    // dropped, so the text ends in CR LF.
    while (out.size() < bytes) {
        const std::string w = words.word();
        if (line.size() + w.size() + 1 > 79) {
            out += line;
            out += "\r\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += w;
    }
    return out;
}

std::string coloured_words(std::size_t bytes) {
    Words words;
    std::string out;
    out.reserve(bytes + 128);
    std::size_t column = 0;
    while (out.size() < bytes) {
        const std::string w = words.word();
        if (column + w.size() + 1 > 79) {
            out += "\x1b[0m\r\n";
            column = 0;
        }
        // No rendition but "0" clears the earlier ones, so bold, underline and reverse add up
        // along a line until a "0" or the reset at its end.
        static constexpr const char* kRenditions[] = {"0", "1", "4", "7", "1;4"};
        out += "\x1b[";
        out += kRenditions[words.next(5)];
        out += ";3" + std::to_string(words.next(8)) + ";4" + std::to_string(words.next(8)) + "m";
        out += w;
        out += ' ';
        column += w.size() + 1;
    }
    return out;
}

std::string addressed_words(std::size_t bytes) {
    Words words;
    std::string out;
    out.reserve(bytes + 128);
    while (out.size() < bytes) {
        const std::string w = words.word();
        const std::uint32_t row = 1 + words.next(24);
        // A word of 9 letters starts at column 71 at most and ends at 79, so no word reaches the
        // last column and wraps.
        const std::uint32_t column = 1 + words.next(80 - static_cast<std::uint32_t>(w.size()));
        out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
        out += w;
    }
    return out;
}

std::string region_lines(std::size_t bytes) {
    std::string out =
        "\x1b[H\x1b[2Jtop status line\x1b[24;1Hbottom status line\x1b[3;22r\x1b[22;1H";
    const std::string lines = plain_text_lines(bytes);
    std::size_t line_number = 0;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find("\r\n", at);
        const std::size_t next = end == std::string::npos ? lines.size() : end + 2;
        if (++line_number % 10 == 0) {
            // Up to the region's top, one line pushed in there, and back to its bottom.
            out += "\x1b[3;1H\x1bM";
            out.append(lines, at, next - at);
            // The copied CR LF has left the cursor on row 4; without this move the next lines
            // would overwrite the region instead of scrolling it.
            out += "\x1b[22;1H";
        } else {
            out.append(lines, at, next - at);
        }
        at = next;
    }
    return out;
}

} // namespace trmvue32::bench
