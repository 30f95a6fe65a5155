// The selection's buffer span and text.
#include "selection_text.h"

#include <algorithm>

namespace trmvue32 {

// Converts selection corners between view and buffer coordinates and fetches the selected text
// from the screen model. SpanOfSelection adds the window offsets that SelectAllCorners subtracts,
// so both need the same window for the result to cover the buffer.
BufferSpan SpanOfSelection(const SelectionCorners& c, const ViewWindow& window) {
    BufferSpan span;
    span.block = c.mode == kSelectionBlock;
    const int anchor_row = c.anchor_row + window.vertical_offset;
    const int end_row = c.end_row + window.vertical_offset;
    const int anchor_column = c.anchor_column + window.horizontal_offset;
    const int end_column = c.end_column + window.horizontal_offset;
    span.first_row = std::min(anchor_row, end_row);
    span.last_row = std::max(anchor_row, end_row);
    // Block columns are ordered independently of the rows, as a block may be dragged towards any
    // corner.
    if (span.block || anchor_row == end_row) {
        span.first_column = std::min(anchor_column, end_column);
        span.last_column = std::max(anchor_column, end_column);
    } else if (anchor_row < end_row) {
        span.first_column = anchor_column;
        span.last_column = end_column;
    } else {
        // An upward drag swaps the ends: from row 5, column 10 to row 2, column 4 starts at column
        // 4 and ends at column 10.
        span.first_column = end_column;
        span.last_column = anchor_column;
    }
    return span;
}

SelectionCorners SelectAllCorners(const ScreenModel& screen, const ViewWindow& window, int mode) {
    SelectionCorners c;
    c.mode = mode;
    c.anchor_row = -(screen.history_count() + window.vertical_offset);
    if (screen.ring_full()) {
        c.end_row = c.anchor_row - 1;
        // With 150 lines, 126 of history and no offset, the anchor is -126 and the end -127 + 150
        // = 23.
        if (c.end_row < 0) c.end_row += screen.total_lines();
    } else {
        c.end_row =
            screen.rows() - screen.history_count() + screen.ring_top() - window.vertical_offset - 1;
    }
    c.anchor_column = -window.horizontal_offset;
    c.end_column = screen.columns() - window.horizontal_offset;
    return c;
}

std::string SelectionText(const ScreenModel& screen, const BufferSpan& span,
                          LeadByteTest lead_byte) {
    return screen.copy_text(span.block, span.first_column, span.first_row, span.last_column,
                            span.last_row, lead_byte);
}

} // namespace trmvue32
