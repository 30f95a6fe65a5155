// ViewSelection: the selected cells in view coordinates (column 0 is the first visible column,
// row 0 the first visible row, rows above the window negative), and the columns each row has
// selected. The selection operations keep it; painting, copying and printing read it.
#pragma once

#include <algorithm>

namespace trmvue32 {

inline constexpr int kSelectLineMode = 613;
inline constexpr int kSelectBlockMode = 614;

struct SelectedColumns {
    int start = 0; // first selected column
    int end = 0;   // one past the last; start == end selects nothing
};

struct ViewSelection {
    int mode = 0; // 0 none, kSelectLineMode or kSelectBlockMode
    bool exists = false;
    int anchor_column = 0;
    int anchor_row = 0;
    int end_column = 0;
    int end_row = 0;

    int first_row() const { return std::min(anchor_row, end_row); }
    int last_row() const { return std::max(anchor_row, end_row); }

    // The selected columns of a view row (end exclusive), line_end being one past the row's
    // last column; nothing outside the selection's rows or without a selection.
    SelectedColumns columns_on_row(int row, int line_end) const {
        if (!exists || row < first_row() || row > last_row()) return {};
        if (mode == kSelectBlockMode)
            return {std::min(anchor_column, end_column), std::max(anchor_column, end_column)};
        if (anchor_row == end_row)
            return {std::min(anchor_column, end_column), std::max(anchor_column, end_column)};
        const bool anchor_first = anchor_row < end_row;
        const int first_column = anchor_first ? anchor_column : end_column;
        const int last_column = anchor_first ? end_column : anchor_column;
        if (row == first_row()) return {first_column, line_end};
        if (row == last_row()) return {0, last_column};
        return {0, line_end};
    }
};

} // namespace trmvue32
