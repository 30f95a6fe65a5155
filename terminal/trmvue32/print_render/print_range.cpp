// Print areas as ring lines.
#include "print_range.h"

#include <algorithm>

namespace trmvue32 {

namespace {

// Expresses the buffer, the screen and a selection as first and last ring lines, which a layout
// can walk in order. Each of the range functions reads the screen's position in the ring and wraps
// its sums to the ring's size here, so a last line may be numbered lower than the first. The total
// must not be zero.
int wrap_line(int line, int total) {
    line %= total;
    // The remainder keeps the sign of the dividend: -3 in a ring of 150 becomes 147.
    return line < 0 ? line + total : line;
}

int last_screen_line(const ScreenModel& screen) {
    return wrap_line(screen.ring_top() + screen.rows() - 1, screen.total_lines());
}

} // namespace

PrintRange BufferRange(const ScreenModel& screen) {
    PrintRange range;
    range.area = kPrintBuffer;
    range.first_line =
        screen.ring_full() ? wrap_line(last_screen_line(screen) + 1, screen.total_lines()) : 0;
    range.last_line = last_screen_line(screen);
    return range;
}

PrintRange ScreenRange(const ScreenModel& screen) {
    PrintRange range;
    range.area = kPrintScreen;
    range.first_line = screen.ring_top();
    range.last_line = last_screen_line(screen);
    return range;
}

PrintRange SelectionRange(const ScreenModel& screen, const PrintSelection& s) {
    PrintRange range;
    range.area = kPrintSelection;
    range.block = s.block;
    int first_row = s.anchor_row + s.vertical_offset;
    int last_row = s.end_row + s.vertical_offset;
    int start = s.anchor_column + s.horizontal_offset;
    int end = s.end_column + s.horizontal_offset;
    if (first_row > last_row) {
        // For a selection dragged upwards, rows and columns swap together so that each column
        // stays with its row.
        std::swap(first_row, last_row);
        std::swap(start, end);
    }
    if (first_row == last_row || s.block) {
        const int low = std::min(start, end);
        end = std::max(start, end);
        start = low;
        // A block's end column is exclusive: corners at 12 and 2 give columns 2 to 11.
        if (s.block) --end;
    }
    const int total = screen.total_lines();
    // The row numbers count from the scroll-back position; the oldest line depends on whether
    // the ring has filled.
    const int base = screen.ring_full()
                         ? screen.ring_top() - screen.full_history() + screen.history_count()
                         : screen.history_count();
    range.first_line = wrap_line(base + first_row, total);
    range.last_line = wrap_line(base + last_row, total);
    range.start_column = std::max(start, 0);
    range.end_column = std::max(end, 0);
    return range;
}

} // namespace trmvue32
