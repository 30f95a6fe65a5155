// Geometry of the terminal screen: size, cursor, margins, saved position and tab ruler.
#include "screen_base.h"

#include <algorithm>

namespace trmvue32 {

// Keeps cursor, margins and tab ruler within the screen by clamping or refusing what callers pass
// in. A size change reopens the margins to the full screen and pulls the cursor inside, and later
// moves are bounded by whatever margins and column count are then in force. The ruler spans all
// 132 stored cells whatever the size, so a resize leaves its stops alone.
ScreenBase::ScreenBase() {
    default_tab_stops();
}

bool ScreenBase::set_size(int rows, int columns) {
    if (rows < 1 || rows > row_limit_ || columns < 1 || columns > kLineWidth) return false;
    rows_ = rows;
    columns_ = columns;
    // Old margins could lie below the new last row, so the region reopens to the full screen; the
    // saved position is left alone and clamped on restore.
    top_margin_ = 0;
    bottom_margin_ = rows - 1;
    cursor_row_ = std::min(cursor_row_, rows - 1);
    cursor_column_ = std::min(cursor_column_, columns - 1);
    last_column_flag_ = false;
    return true;
}

void ScreenBase::origin_home() {
    cursor_column_ = 0;
    cursor_row_ = top_margin_;
}

void ScreenBase::save_cursor_position() {
    saved_column_ = cursor_column_;
    saved_row_ = cursor_row_;
}

// The screen may have shrunk since the position was saved.
void ScreenBase::restore_cursor_position() {
    cursor_column_ = std::min(saved_column_, columns_ - 1);
    cursor_row_ = std::min(saved_row_, rows_ - 1);
}

void ScreenBase::clear_saved_position() {
    saved_column_ = 0;
    saved_row_ = 0;
}

void ScreenBase::cursor_up(int n) {
    if (cursor_row_ > top_margin_)
        cursor_row_ = std::max(cursor_row_ - std::max(n, 0), top_margin_);
}

void ScreenBase::cursor_down(int n) {
    if (cursor_row_ < bottom_margin_)
        cursor_row_ = std::min(cursor_row_ + std::max(n, 0), bottom_margin_);
}

void ScreenBase::cursor_left(int n) {
    if (cursor_column_ > 0) cursor_column_ = std::max(cursor_column_ - std::max(n, 0), 0);
}

void ScreenBase::cursor_right(int n) {
    // A cursor already in the last column returns before the flag is touched; only a move that
    // arrives there sets it. With 80 columns, 10 steps from column 75 stop at 79 and set it.
    if (cursor_column_ >= columns_ - 1) return;
    cursor_column_ = std::min(cursor_column_ + std::max(n, 0), columns_ - 1);
    if (cursor_column_ == columns_ - 1) last_column_flag_ = true;
}

bool ScreenBase::set_margins(int top, int bottom) {
    // A region of one row passes here, and a refusal leaves the old margins in force.
    if (top < 0 || top > bottom || bottom >= rows_) return false;
    top_margin_ = top;
    bottom_margin_ = bottom;
    return true;
}

void ScreenBase::set_tab_stop() {
    tab_ruler_[cursor_column_] = kTabStop;
}

void ScreenBase::clear_tab_stop() {
    tab_ruler_[cursor_column_] = ' ';
}

void ScreenBase::clear_all_tab_stops() {
    tab_ruler_.fill(' ');
}

void ScreenBase::load_tab_ruler(std::span<const char, kLineWidth> ruler) {
    std::copy(ruler.begin(), ruler.end(), tab_ruler_.begin());
}

bool ScreenBase::is_tab_stop(int column) const {
    return column >= 0 && column < kLineWidth && tab_ruler_[column] == kTabStop;
}

// The terminal's own pattern: a stop every eight columns from column 8 (the ninth).
void ScreenBase::default_tab_stops() {
    for (int i = 0; i < kLineWidth; ++i) tab_ruler_[i] = (i > 0 && i % 8 == 0) ? kTabStop : ' ';
}

} // namespace trmvue32
