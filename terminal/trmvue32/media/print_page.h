// The page grid of the text print: the collected file is read a page at a time into cells of
// {attribute, character}, where printing a character twice (through a carriage return) makes it
// bold and an underscore over it underlines it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace trmvue32 {

enum PrintAttribute : std::uint8_t {
    kPrintNormal = 1,
    kPrintBold = 2,
    kPrintUnderline = 3,
    kPrintBoldUnderline = 4,
};

struct PrintCell {
    std::uint8_t attribute = kPrintNormal;
    char character = ' ';
};

class PrintPage {
  public:
    PrintPage(int lines, int columns);

    // Every cell a normal blank, every line flag clear.
    void clear();
    // Reads one page from text starting at `position`, which is advanced past what was read.
    // True when anything was placed.
    bool read(std::string_view text, std::size_t& position);
    // The same from a byte source that answers -1 at its end (a file read as it goes, so a
    // long collected file never has to fit in memory at once).
    bool read(const std::function<int()>& next_byte);

    int lines() const { return lines_; }
    int columns() const { return columns_; }
    const PrintCell& cell(int line, int column) const {
        return cells_[std::size_t(line * columns_ + column)];
    }
    // Set when the line holds an attribute other than normal.
    bool flagged(int line) const { return flags_[std::size_t(line)] != 0; }
    // The line's characters without trailing blanks (one blank for a blank line).
    std::string line_text(int line) const;

  private:
    PrintCell& at(int line, int column) { return cells_[std::size_t(line * columns_ + column)]; }

    int lines_;
    int columns_;
    std::vector<PrintCell> cells_;
    std::vector<std::uint8_t> flags_;
};

} // namespace trmvue32
