// Laying a print range out on pages.
#include "page_layout.h"

#include <algorithm>

namespace trmvue32 {

// Turns a print range into an ordered list of pieces, each naming its page, printer line and
// columns. PageSizeFor gives the page's capacity in characters and lines, which LayOutPrint uses
// as it walks the ring from the range's first line to its last. The screen is only read, and the
// pieces go back to the caller by value. A capacity stays at least 1 even for a cell larger than
// the page or of size zero, so the layout can always advance.
PageSize PageSizeFor(int page_width, int page_height, int cell_width, int cell_height) {
    PageSize size;
    if (cell_width > 0) size.chars_per_line = std::max(page_width / cell_width, 1);
    // Line n is drawn from n cell heights down; the last must end on the page.
    if (cell_height > 0) size.lines_per_page = std::max(page_height / cell_height - 1, 1);
    return size;
}

namespace {

// The scan stops at column 0 without testing it, so a blank line gives 0 and still prints one
// character.
int last_non_blank(const ScreenModel& screen, int line) {
    int last = screen.columns() - 1;
    while (last > 0 && screen.character(line, last) == ' ') --last;
    return std::max(last, 0);
}

} // namespace

std::vector<PrintPiece> LayOutPrint(const ScreenModel& screen, const PrintRange& range,
                                    const PageSize& page, int mode) {
    std::vector<PrintPiece> pieces;
    const int total = screen.total_lines();
    if (total <= 0) return pieces;
    const int per_line = std::max(page.chars_per_line, 1);
    const int per_page = std::max(page.lines_per_page, 1);
    int page_number = 0;
    int page_line = 1;
    auto place = [&](int ring_line, int first, int count) {
        // The page turns only when another piece arrives, so a range that exactly fills a page
        // leaves no empty page behind it.
        if (page_line > per_page) {
            ++page_number;
            page_line = 1;
        }
        pieces.push_back({page_number, page_line, ring_line, first, std::max(count, 0)});
        ++page_line;
    };

    int line = std::clamp(range.first_line, 0, total - 1);
    const int last_line = std::clamp(range.last_line, 0, total - 1);
    for (bool first_line = true;; first_line = false) {
        const bool is_last = line == last_line;
        int first = 0;
        int last = last_non_blank(screen, line);
        if (range.area == kPrintSelection) {
            // A line selection starts at its column on the first line only, a block on every line.
            if (first_line || range.block) first = range.start_column;
            if (is_last) last = std::min(range.end_column, last);
            if (range.block) last = range.end_column;
        }
        // Clamping to columns() rather than the last column lets a start beyond the line give a
        // count of 0 instead of printing its last character.
        first = std::clamp(first, 0, screen.columns());
        last = std::min(last, screen.columns() - 1);
        const int width = last - first + 1;
        // Graphics prints on to the line's end; the text decides only how many pieces it takes.
        const int line_end = mode == kPrintGraphics ? screen.columns() - 1 : last;
        if (width <= per_line) {
            place(line, first, std::min(line_end - first + 1, per_line));
        } else {
            // With 132 characters and 80 per line, the pieces start at 0 and 80 and hold 80 and
            // 52.
            for (int at = first; at <= last; at += per_line) {
                const bool final_piece = at + per_line > last;
                place(line, at, final_piece ? std::min(line_end - at + 1, per_line) : per_line);
            }
        }
        if (is_last) break;
        line = line + 1 == total ? 0 : line + 1;
    }
    return pieces;
}

} // namespace trmvue32
