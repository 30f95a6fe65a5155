// Reading the collected print file into the page grid.
#include "print_page.h"

#include <string>

namespace trmvue32 {

// Turns overstruck printer text into a grid of characters with attributes, one page per read. The
// caller clears the grid, reads, then draws the cells; without the clear, characters of the page
// before would count as overstrikes. A read stops at a form feed, at the end of the input or once
// the last row is full, and leaves the following byte for the next page.
PrintPage::PrintPage(int lines, int columns)
    : lines_(lines < 1 ? 1 : lines), columns_(columns < 1 ? 1 : columns),
      cells_(std::size_t(lines_ * columns_)), flags_(std::size_t(lines_)) {}

void PrintPage::clear() {
    for (PrintCell& c : cells_) c = PrintCell{};
    for (auto& f : flags_) f = 0;
}

bool PrintPage::read(std::string_view text, std::size_t& position) {
    return read([&]() -> int {
        return position < text.size() ? static_cast<unsigned char>(text[position++]) : -1;
    });
}

bool PrintPage::read(const std::function<int()>& next_byte) {
    int row = 0;
    int column = 0;
    bool placed = false;
    while (row < lines_) {
        const int next = next_byte();
        if (next < 0) break;
        const char byte = static_cast<char>(next);
        // A form feed ends the page even where it is the page's first byte: the page is
        // printed blank, and the job goes on with the next one instead of ending there.
        if (byte == '\f') {
            placed = true;
            break;
        }
        switch (byte) {
        case '\t':
            column += 8;
            break;
        case '\n':
            ++row;
            break;
        case '\r':
            column = 0;
            break;
        case ' ':
            at(row, column).attribute = kPrintNormal;
            ++column;
            break;
        // The underscore is not stored as a character: over an A it gives an underlined A, over an
        // empty cell an underlined blank.
        case '_': {
            PrintCell& c = at(row, column);
            flags_[std::size_t(row)] = 1;
            c.attribute = c.attribute == kPrintNormal ? kPrintUnderline : kPrintBoldUnderline;
            ++column;
            break;
        }
        default: {
            PrintCell& c = at(row, column);
            // For AB, a carriage return and AB again, the second pass finds the same characters
            // and makes both bold. A different character replaces the old one and keeps the cell's
            // attribute.
            if (c.character != byte) {
                c.character = byte;
            } else {
                flags_[std::size_t(row)] = 1;
                c.attribute = c.attribute == kPrintNormal ? kPrintBold : kPrintBoldUnderline;
            }
            ++column;
            break;
        }
        }
        placed = true;
        if (column >= columns_) {
            column = 0;
            ++row;
        }
    }
    return placed;
}

std::string PrintPage::line_text(int line) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) out += cell(line, c).character;
    // On a blank line the search gives npos, which plus 1 wraps to 0, so the whole string is
    // erased.
    out.erase(out.find_last_not_of(' ') + 1);
    return out.empty() ? std::string(" ") : out;
}

} // namespace trmvue32
