// Painting the screen model: pixel rectangles from the live screen or the scroll-back, one
// line as runs of equal attribute and colour with the selection in reverse video, the double
// lines, the row the engine marks, and the jump scrolling of line feeds at the bottom.
#include "term_view.h"

#include "screen_engine.h"

#include <algorithm>

namespace trmvue32 {

namespace {

int live_history(const ScreenModel& s) {
    return s.ring_full() ? s.full_history() : s.ring_top();
}

bool is_double(std::uint8_t line_attribute) {
    return line_attribute == kLineDoubleTop || line_attribute == kLineDoubleBottom ||
           line_attribute == kLineDoubleWidth;
}

} // namespace

void TermView::PaintRect(const RECT& rect) {
    if (user_scroll_) paint_from_scrollback_ = true;
    if (!AcquireDC()) return;
    PaintRegion(rect.left, rect.top, rect.right, rect.bottom);
    ReleaseViewDC();
}

void TermView::RepaintClient() {
    RECT client{};
    GetClientRect(args_.main_window, &client);
    if (!AcquireDC()) return;
    PaintRegion(client.left, client.top, client.right, client.bottom);
    ReleaseViewDC();
}

int TermView::ScreenRowOfWindowRow(int row, bool from_scrollback) const {
    if (!from_scrollback) return row;
    return row + screen_->history_count() - live_history(*screen_);
}

SelectedColumns TermView::RowSelection(int window_row, bool double_line) const {
    if (!selection_.exists) return {};
    const int line_end = screen_->columns() - window_.horizontal_offset;
    SelectedColumns span = selection_.columns_on_row(window_row, line_end);
    span.start += window_.horizontal_offset;
    span.end += window_.horizontal_offset;
    if (double_line) {
        span.start /= 2;
        span.end /= 2;
    }
    return span;
}

void TermView::PaintRegion(int left, int top, int right, int bottom) {
    if (cell_height_ < 1 || cell_width_ < 1 || !AcquireDC()) return;
    const ScreenModel& s = *screen_;
    const int vo = window_.vertical_offset;
    const int ho = window_.horizontal_offset;
    const int first_row = vo + std::min(top, bottom) / cell_height_;
    const int last_row = vo + std::max(top, bottom) / cell_height_;
    int first_column = ho + std::min(left, right) / cell_width_;
    const int last_column = ho + std::max(left, right) / cell_width_;
    int y = RoundDownToMultiple(std::min(top, bottom), cell_height_) + vo * cell_height_;
    // A window left in the scroll-back stays there while the host writes, so its rows come
    // from there whoever scrolled last.
    const bool from_scrollback =
        (paint_from_scrollback_ || !screen_->at_live_position()) && !live_rows_;

    if (selection_.exists && selection_.mode == kSelectBlockMode)
        first_column =
            std::min(first_column, ho + std::min(selection_.anchor_column, selection_.end_column));
    first_column = std::max(first_column, 0);

    // Below the screen's last row lies no cell, also while the rows come from the scroll-back.
    const int last_visible = std::min(vo + window_.visible_rows, s.rows() - 1);
    for (int row = first_row; row <= last_row && row <= last_visible; ++row) {
        const int screen_row = ScreenRowOfWindowRow(row, from_scrollback);
        if (screen_row > s.rows() - 1) break;
        const bool double_line = is_double(s.line_attribute(s.ring_line_of_row(screen_row)));
        const SelectedColumns selected = RowSelection(row - vo, double_line);
        PaintLine(last_column - first_column + 1, first_column, screen_row, y, selected.start,
                  selected.end, false, from_scrollback);
        y += cell_height_;
    }
    EraseBeyondGrid(left, top, right, bottom);
    paint_from_scrollback_ = false;
    live_rows_ = false;
    ReleaseViewDC();
}

void TermView::EraseBeyondGrid(int left, int top, int right, int bottom) {
    // The cells cover only the screen's columns and rows: what lies right of and below them
    // (a part cell of a window that is no whole number of cells, the columns a wider screen
    // left behind) would otherwise keep whatever was drawn there before.
    const RECT area{std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom)};
    const LONG grid_right = LONG(screen_->columns() - window_.horizontal_offset) * cell_width_;
    const LONG grid_bottom = LONG(screen_->rows() - window_.vertical_offset) * cell_height_;
    const RECT beyond_right{std::max(area.left, grid_right), area.top, area.right, area.bottom};
    const RECT beyond_bottom{area.left, std::max(area.top, grid_bottom),
                             std::min(area.right, grid_right), area.bottom};
    for (const RECT& band : {beyond_right, beyond_bottom})
        if (band.right > band.left && band.bottom > band.top)
            FillRect(dc_, &band, background_brush_);
}

void TermView::PaintLine(int count, int first_column, int row, int y, int selection_start,
                         int selection_end, bool printing, bool from_scrollback) {
    ScreenModel& s = *screen_;
    const int line = s.ring_line_of_row(row);
    std::uint8_t line_attribute = s.line_attribute(line);

    if (double_byte_display()) {
        // No range end may split a double-byte character: an end on the second byte of a
        // pair moves onto its first byte (a start) or past the pair (an end).
        auto second_byte = [&](int index) {
            int i = 0;
            while (i < index) i += hooks_->is_lead_byte(s.character(line, i)) ? 2 : 1;
            return i != index;
        };
        if (first_column > 0 && second_byte(first_column)) --first_column, ++count;
        if (selection_start > 0 && second_byte(selection_start)) --selection_start;
        if (selection_end > 0 && second_byte(selection_end)) ++selection_end;
    }

    if (!from_scrollback && !printing && line_attribute == kLineDoubleBottom && row == 0) {
        s.set_line_attribute(line, kLineSingle);
        line_attribute = kLineSingle;
    }

    const bool double_line = is_double(line_attribute);
    int x = printing ? 0 : cell_width_ * first_column;
    int first = first_column;
    int last_limit = s.columns() - 1;
    if (double_line) {
        if (!printing && (x / std::max(cell_width_, 1)) % 2 == 1) x -= cell_width_;
        first = first_column / 2;
        last_limit = s.columns() / 2 - 1;
    }
    const int last =
        std::min({window_.visible_columns + window_.horizontal_offset, last_limit, first + count});
    if (first > last) return;

    if (selection_.mode == kSelectLineMode && selection_end > selection_start) {
        int end_of_text = s.columns();
        while (end_of_text > 0 && s.character(line, end_of_text - 1) == ' ') --end_of_text;
        selection_end = std::min(selection_end, end_of_text);
    }

    std::uint8_t run_text[kLineWidth];
    int start = first;
    while (start <= last) {
        const std::uint8_t attribute = s.attribute(line, start);
        const std::uint8_t colour = s.colour(line, start);
        const bool selected = start >= selection_start && start < selection_end;
        int end = start + 1;
        while (end <= last && s.attribute(line, end) == attribute &&
               s.colour(line, end) == colour && end != selection_start && end != selection_end)
            ++end;
        const int length = end - start;
        for (int i = 0; i < length; ++i) run_text[i] = s.character(line, start + i);
        const std::uint8_t shown = selected ? attribute | kAttrReverse : attribute;
        const auto word = static_cast<std::uint16_t>(colour << 8 | shown);
        if (printing)
            PrintRun(run_text, x, y, length);
        else
            DrawRunAt(run_text, word, length, x, y, line_attribute);
        x += length * CellWidthFor(attribute) * (double_line ? 2 : 1);
        start = end;
    }
}

void TermView::DrawRunAt(const std::uint8_t* text, std::uint16_t attribute_word, int count, int x,
                         int y, std::uint8_t line_attribute) {
    const int saved_height = cell_height_;
    const int saved_width = cell_width_;
    const int saved_bold = bold_cell_width_;
    const int attribute = attribute_word & 0xFF;

    SetRunColours(attribute_word);
    HFONT previous = nullptr;
    if (line_attribute == kLineDoubleTop || line_attribute == kLineDoubleBottom)
        previous = MakeDoubleHeightFont(attribute & 7);
    else if (line_attribute == kLineDoubleWidth)
        previous = MakeDoubleWidthFont(attribute & 7);
    else
        SelectAttrFont(attribute & 7);

    const int band_top = y - window_.vertical_offset * saved_height;
    const int draw_y = band_top - (line_attribute == kLineDoubleBottom ? saved_height : 0);
    const int draw_x = x - window_.horizontal_offset * saved_width;
    run_top_ = band_top;
    run_bottom_ = band_top + saved_height;
    run_cell_width_ = CellWidthFor(static_cast<std::uint8_t>(attribute));
    DrawRun(text, draw_x, draw_y, count, attribute_word);

    if (previous != nullptr) {
        SelectObject(dc_, previous);
        DeleteDoubleHeightFont(attribute & 7);
        DeleteDoubleWidthFont(attribute & 7);
    }
    cell_height_ = saved_height;
    cell_width_ = saved_width;
    bold_cell_width_ = saved_bold;
}

void TermView::TextRun(const std::uint8_t* text, int x, int y, int count) {
    if (dc_ == nullptr || count <= 0) return;
    const int width = run_cell_width_ > 0 ? run_cell_width_ : cell_width_;
    const int top = run_bottom_ > run_top_ ? run_top_ : y;
    const int bottom = run_bottom_ > run_top_ ? run_bottom_ : y + cell_height_;
    const RECT band{x, top, x + count * width, bottom};
    ExtTextOutA(dc_, x, y, ETO_OPAQUE | ETO_CLIPPED, &band, reinterpret_cast<const char*>(text),
                static_cast<UINT>(count), nullptr);
}

void TermView::DrawRun(const std::uint8_t* text, int x, int y, int count, std::uint16_t) {
    TextRun(text, x, y, count);
}

void TermView::PrintRun(const std::uint8_t* text, int x, int y, int count) {
    HDC target = print_dc_ != nullptr ? print_dc_ : dc_;
    if (target != nullptr) TextOutA(target, x, y, reinterpret_cast<const char*>(text), count);
}

void TermView::PaintRows(int first_row, int count, bool repaint) {
    if (AcquireDC()) {
        const int top = (first_row - window_.vertical_offset) * cell_height_;
        const RECT band{0, top, (window_.visible_columns + 1) * cell_width_,
                        top + count * cell_height_};
        FillBackground(band, screen_->current_colour());
        ReleaseViewDC();
    }
    if (repaint) RepaintClient();
}

void TermView::PaintScreenRow(int row, bool only_if_dirty) {
    ScreenModel& s = *screen_;
    if (pending_scrolls_ > 0) {
        FlushScroll();
        s.set_row_clean(true);
    }
    if (only_if_dirty && s.row_clean()) return;
    if (row < 0 || row >= s.rows()) return;
    // While the user looks at the scroll-back the row sits lower in the window, or not in it.
    const int window_row = row + live_history(s) - s.history_count() - window_.vertical_offset;
    if (window_row >= 0 && window_row <= window_.visible_rows && AcquireDC()) {
        const int y = (window_row + window_.vertical_offset) * cell_height_;
        const bool double_line = is_double(s.line_attribute(s.ring_line_of_row(row)));
        const SelectedColumns selected = RowSelection(window_row, double_line);
        PaintLine(s.columns(), 0, row, y, selected.start, selected.end, false, false);
        ReleaseViewDC();
    }
    s.set_row_clean(true);
}

void TermView::repaint_row(int screen_row) {
    if (painting_deferred()) {
        MarkRow(screen_row);
        return;
    }
    // The rows a pending jump scroll uncovers are painted when it happens.
    if (pending_scrolls_ > 0 && screen_row >= screen_->rows() - pending_scrolls_) return;
    PaintScreenRow(screen_row, false);
}

// A line feed at the bottom of a full-screen region: the screen model has advanced its ring;
// the window follows once per scroll-rate lines.
void TermView::IndexAtBottom() {
    ScreenModel& s = *screen_;
    if (s.mode_bit(ModeWord::second, mode2::kPrinterController)) return;
    if (painting_deferred()) {
        // The whole screen moved: it is painted whole at the next frame.
        FlushScroll();
        marks_.mark_all();
        scroll_position_dirty_ = true;
        return;
    }
    if (pending_scrolls_ == 0 && s.rows() >= 2 && AcquireDC()) {
        // The row the cursor left is now one higher in the model, still where the screen's
        // bottom row shows on the window (lower down while the window looks at the
        // scroll-back): bring it up to date there before it scrolls away.
        const int bottom = s.rows() - 1 + live_history(s) - s.history_count();
        const int window_row = bottom - window_.vertical_offset;
        if (window_row >= 0 && window_row <= window_.visible_rows) {
            const int y = bottom * cell_height_;
            const bool double_line = is_double(s.line_attribute(s.ring_line_of_row(s.rows() - 2)));
            const SelectedColumns selected = RowSelection(window_row, double_line);
            PaintLine(s.columns(), 0, s.rows() - 2, y, selected.start, selected.end, false, false);
        }
        ReleaseViewDC();
    }
    ++pending_scrolls_;
    FlushScrollIfDue();
}

void TermView::FlushScrollIfDue() {
    if (pending_scrolls_ >= std::max(scroll_rate_, 1)) FlushScroll();
}

void TermView::FlushScroll() {
    if (pending_scrolls_ <= 0) return;
    const int n = pending_scrolls_;
    pending_scrolls_ = 0;
    ScrollLines(n);
}

void TermView::ScrollLines(int n) {
    HWND window = args_.main_window;
    UpdateWindow(window);
    const RECT view{0, 0, view_width_, view_height_};
    if (n < window_.visible_rows)
        ScrollWindowEx(window, 0, -n * cell_height_, &view, &view, nullptr, nullptr, 0);
    scroll_position_dirty_ = true;
    // The uncovered rows come from the model at once.
    const int rows = std::min(n, window_.visible_rows);
    const int top = (window_.visible_rows - rows) * cell_height_;
    PaintRegion(0, top, view_width_ - 1, view_height_ - 1);
}

// The region's rows move as pixels, one row up or down, and the line that came in is filled
// as an erased line shows; the caller makes sure the window shows the region whole.
void TermView::ScrollRegionUp(int top, int bottom) {
    const int band_top = (top - window_.vertical_offset) * cell_height_;
    const int band_bottom = (bottom + 1 - window_.vertical_offset) * cell_height_;
    const RECT band{0, band_top, view_width_, band_bottom};
    ScrollWindowEx(args_.main_window, 0, -cell_height_, &band, &band, nullptr, nullptr, 0);
    PaintRows(bottom, 1, false);
}

void TermView::ScrollRegionDown(int top, int bottom) {
    if (!AcquireDC()) return;
    const int band_top = (top - window_.vertical_offset) * cell_height_;
    const int band_bottom = (bottom - window_.vertical_offset) * cell_height_;
    BitBlt(dc_, 0, band_top + cell_height_, view_width_, band_bottom - band_top, dc_, 0, band_top,
           SRCCOPY);
    ReleaseViewDC();
    PaintRows(top, 1, false);
}

} // namespace trmvue32
