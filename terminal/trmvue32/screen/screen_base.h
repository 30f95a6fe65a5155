// Geometry of the terminal screen: its size, the cursor, the scroll margins, the saved cursor
// position and the tab ruler. Every store keeps the cursor and the margins inside the screen.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace trmvue32 {

inline constexpr int kLineWidth = 132;     // cells stored per line whatever the column count
inline constexpr int kMaxTotalLines = 240; // screen plus scroll-back
inline constexpr char kTabStop = 'T';

class ScreenBase {
  public:
    ScreenBase();
    virtual ~ScreenBase() = default;

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int top_margin() const { return top_margin_; }
    int bottom_margin() const { return bottom_margin_; }
    int cursor_column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }
    int saved_column() const { return saved_column_; }
    int saved_row() const { return saved_row_; }

    bool last_column_flag() const { return last_column_flag_; }
    void set_last_column_flag(bool on) { last_column_flag_ = on; }
    int family_code() const { return family_code_; }
    void set_family_code(int code) { family_code_ = code; }
    int terminal_id() const { return terminal_id_; }
    void set_terminal_id(int id) { terminal_id_ = id & 3; }

    // Refuses a size the planes cannot hold (rows beyond the ring, columns beyond a line).
    bool set_size(int rows, int columns);

    // Out-of-range positions fold to 0, as the host's absolute positioning expects. Inline, as
    // every cursor-addressed word starts with one.
    void set_cursor(int column, int row) {
        set_column(column);
        set_row(row);
    }
    // Inline: every printed character moves the column.
    void set_column(int n) { cursor_column_ = (n >= 0 && n < columns_) ? n : 0; }
    void set_row(int n) { cursor_row_ = (n >= 0 && n < rows_) ? n : 0; }
    void home() { set_cursor(0, 0); }
    void origin_home();

    void save_cursor_position();
    void restore_cursor_position();
    void clear_saved_position();

    bool on_last_row() const { return cursor_row_ == rows_ - 1; }
    bool on_first_row() const { return cursor_row_ == 0; }
    bool on_top_margin() const { return cursor_row_ == top_margin_; }
    bool on_bottom_margin() const { return cursor_row_ == bottom_margin_; }
    bool below_top_margin() const { return cursor_row_ > top_margin_; }
    bool above_bottom_margin() const { return cursor_row_ < bottom_margin_; }
    bool before_last_column() const { return cursor_column_ < columns_ - 1; }
    bool after_first_column() const { return cursor_column_ > 0; }
    bool full_screen_region() const { return top_margin_ == 0 && bottom_margin_ == rows_ - 1; }

    // Moves bounded by the scroll region; a cursor already outside it on that side stays put.
    void cursor_up(int n);
    void cursor_down(int n);
    void cursor_left(int n);
    void cursor_right(int n);

    // Refuses margins that break 0 <= top <= bottom < rows.
    bool set_margins(int top, int bottom);

    void set_tab_stop();
    void clear_tab_stop();
    void clear_all_tab_stops();
    void load_tab_ruler(std::span<const char, kLineWidth> ruler);
    bool is_tab_stop(int column) const;
    void default_tab_stops();
    const std::array<char, kLineWidth>& tab_ruler() const { return tab_ruler_; }

  protected:
    // The model narrows the row count to the lines its ring holds.
    void set_row_limit(int limit) { row_limit_ = limit; }

  private:
    int rows_ = 24;
    int columns_ = 80;
    int top_margin_ = 0;
    int bottom_margin_ = 23;
    int cursor_column_ = 0;
    int cursor_row_ = 0;
    bool last_column_flag_ = false;
    int family_code_ = 0;
    int terminal_id_ = 0;
    int saved_column_ = 0;
    int saved_row_ = 0;
    int row_limit_ = kMaxTotalLines;
    std::array<char, kLineWidth> tab_ruler_{};
};

} // namespace trmvue32
