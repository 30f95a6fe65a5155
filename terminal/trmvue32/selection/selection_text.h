// The selection in buffer terms and its text: which buffer rows and columns a selection made in
// view coordinates covers, the corners Select All gives, and the text the clipboard receives.
#pragma once

#include "screen_model.h"
#include "view_scroll.h"

#include <string>

namespace trmvue32 {

inline constexpr int kSelectionLine = 613;
inline constexpr int kSelectionBlock = 614;

// A selection's corners in view coordinates (row 0 the first visible row, rows above negative).
struct SelectionCorners {
    int mode = 0;
    int anchor_column = 0;
    int anchor_row = 0;
    int end_column = 0;
    int end_row = 0;
};

// Rows counted from the history count, first row first; columns end exclusive.
struct BufferSpan {
    bool block = false;
    int first_row = 0;
    int first_column = 0;
    int last_row = 0;
    int last_column = 0;
};

BufferSpan SpanOfSelection(const SelectionCorners& corners, const ViewWindow& window);

// Select All: from buffer line 0 to the newest line, across the screen's columns.
SelectionCorners SelectAllCorners(const ScreenModel& screen, const ViewWindow& window, int mode);

// The selected text: lines joined by CR LF, trailing blanks dropped in line mode.
std::string SelectionText(const ScreenModel& screen, const BufferSpan& span,
                          LeadByteTest lead_byte = nullptr);

} // namespace trmvue32
