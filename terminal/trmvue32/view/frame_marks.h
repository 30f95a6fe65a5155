// FrameMarks: what received data changed on the screen since the last frame's paint (single
// rows, or the whole screen after a scroll), kept until the frame paints it. It knows nothing of
// the window or the timer: the view decides when the frame comes and paints what it is handed.
#pragma once

#include <cstddef>
#include <vector>

namespace trmvue32 {

class FrameMarks {
  public:
    // A row of a screen of `rows` rows; one outside it marks nothing. Marks made for another
    // row count are dropped.
    void mark_row(int row, int rows) {
        if (row < 0 || row >= rows) return;
        if (rows_.size() != std::size_t(rows)) rows_.assign(std::size_t(rows), false);
        rows_[std::size_t(row)] = true;
        pending_ = true;
    }
    void mark_all() {
        all_ = true;
        pending_ = true;
    }
    // The frame has work without a mark (the view follows the cursor at its paint).
    void set_pending() { pending_ = true; }
    bool pending() const { return pending_; }

    // The frame's paint begins: false when nothing waits. The paint then reads the marks and
    // clears them.
    bool begin_paint() {
        if (!pending_) return false;
        pending_ = false;
        return true;
    }
    bool all() const { return all_; }
    bool row_marked(std::size_t row) const { return row < rows_.size() && rows_[row]; }
    std::size_t row_count() const { return rows_.size(); }
    void clear() {
        all_ = false;
        rows_.assign(rows_.size(), false);
    }

  private:
    std::vector<bool> rows_;
    bool all_ = false;
    bool pending_ = false;
};

} // namespace trmvue32
