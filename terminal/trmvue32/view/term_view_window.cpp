// The view's window side: fitting the main window to the terminal, the rows and columns the
// client area shows, the caret that marks the cursor, keeping the cursor in sight after host
// output, and saving the screen or the buffer to a text file.
#include "term_view.h"

#include "screen_engine.h"

#include <algorithm>
#include <cstdio>

namespace trmvue32 {

void TermView::ShowCursorCaret(bool block) {
    CreateCursorCaret(block);
    ShowCursorAfterFeed();
}

void TermView::ShowCursorAfterFeed() {
    if (pending_buffers_ != 0 || !caret_wanted_) return;
    if (screen_->mode_bit(ModeWord::second, mode2::kCursorHidden)) return;
    PlaceCaret();
    if (caret_exists_) ShowCaret(args_.main_window);
}

void TermView::UpdateAfterFeed() {
    if (screen_->mode_bit(ModeWord::second, mode2::kPrinterController)) return;
    FlushScroll();
    if (painting_deferred()) {
        // Following the cursor scrolls and repaints the window: once a frame, where the cursor
        // then is, not after every received buffer.
        keep_cursor_owed_ = true;
        marks_.set_pending();
        return;
    }
    KeepCursorVisible();
    PlaceCaret();
}

void TermView::SetFocusCaret() {
    caret_wanted_ = true;
    ShowCursorCaret(caret_block_);
}

void TermView::KillFocusCaret() {
    DestroyCursorCaret();
    caret_wanted_ = false;
}

void TermView::ShowModePointer() {
    SetCursor(selection_.mode != 0 ? ibeam_pointer_ : arrow_pointer_);
}

bool TermView::SetMousePointer() {
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(args_.main_window, &at);
    RECT client{};
    GetClientRect(args_.main_window, &client);
    if (at.x < 1 || at.y < 1 || at.x >= client.right || at.y >= client.bottom) return false;
    if (pending_buffers_ == 0) ShowModePointer();
    return true;
}

void TermView::FitWindow() {
    // A maximised or minimised window keeps the size its state gives it: Adjust to Fit chose
    // the font for that size.
    if (IsZoomed(args_.main_window) || IsIconic(args_.main_window)) return;
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    const int frame = GetSystemMetrics(SM_CYFRAME);
    const int bar_height = GetSystemMetrics(SM_CYHSCROLL);
    const int arrow_width = GetSystemMetrics(SM_CXVSCROLL);
    const int rows = screen_->rows();
    const int columns = screen_->columns();
    const int buffer_lines = screen_->total_lines();

    int full_height = OuterHeight(buffer_lines, menu_lines_);
    int height = std::min(screen_height, OuterHeight(rows, menu_lines_));
    int width = 0;
    bool horizontal_bar = false;
    bool push_left = false;
    if (cell_width_ * columns > screen_width) {
        width = screen_width;
        horizontal_bar = true;
        height += bar_height;
        full_height += bar_height;
    } else {
        width = OuterWidth(columns);
        push_left = width > screen_width;
    }
    const bool vertical_bar = !(full_height <= screen_height && rows >= buffer_lines);
    if (vertical_bar) {
        width += arrow_width;
        if (width > screen_width) {
            width = screen_width;
            push_left = false;
            if (!horizontal_bar) height = std::min(height + bar_height, screen_height);
        }
    }
    SetScrollRange(args_.main_window, SB_VERT, 0, 0, FALSE);
    SetScrollRange(args_.main_window, SB_HORZ, 0, 0, FALSE);
    RECT rect{};
    GetWindowRect(args_.main_window, &rect);
    const int x = push_left ? -frame - 1 : rect.left;
    const int y = push_left ? 0 : rect.top;
    MoveWindow(args_.main_window, x, y, width, height, TRUE);
}

void TermView::ComputeVisibleArea() {
    RECT client{};
    GetClientRect(args_.main_window, &client);
    client_width_ = client.right - client.left;
    client_height_ = client.bottom - client.top;
    if (cell_width_ <= 0 || cell_height_ <= 0) return;
    window_.visible_columns = std::min(client_width_ / cell_width_, screen_->columns());
    window_.visible_rows = std::min(client_height_ / cell_height_, screen_->rows());
    view_width_ = window_.visible_columns * cell_width_;
    view_height_ = window_.visible_rows * cell_height_;
}

void TermView::OnSize() {
    if (selection_.mode != 0) EndSelection(true);
    ComputeVisibleArea();
    ScrollView(kScrollRecompute, 0, true);
}

bool TermView::HasCreationRect() const {
    RECT rect{};
    GetWindowRect(args_.main_window, &rect);
    return EqualRect(&rect, &kCreationRect) != FALSE;
}

bool TermView::CursorRowDouble() const {
    const std::uint8_t size = screen_->line_attribute(screen_->cursor_ring_line());
    return size == kLineDoubleTop || size == kLineDoubleBottom || size == kLineDoubleWidth;
}

int TermView::CellWidthFor(std::uint8_t attribute) const {
    if ((attribute & kAttrBold) != 0 && !bold_by_colour_) return bold_cell_width_;
    if ((attribute & kAttrBlink) != 0 && !blink_by_colour_) return italic_cell_width_;
    return cell_width_;
}

int TermView::ColumnToPixel(int first_column, int column) const {
    const int line = screen_->cursor_ring_line();
    const int factor = CursorRowDouble() ? 2 : 1;
    int x = 0;
    for (int c = first_column; c < column; ++c)
        x += factor * CellWidthFor(screen_->attribute(line, c));
    return x;
}

void TermView::SetCaretPosition(int x, int y) {
    ime_position_ = {x, y};
    if (!caret_block_) y += cell_height_ - cell_height_ / 5;
    SetCaretPos(x, y);
}

// The cursor's row in the window: lower down by the lines the window shows above the live
// screen while it looks at the scroll-back.
int TermView::CursorWindowRow() const {
    const ScreenModel& s = *screen_;
    const int rows_above = (s.ring_full() ? s.full_history() : s.ring_top()) - s.history_count();
    return s.cursor_row() + rows_above - window_.vertical_offset;
}

// The caret marks the cursor's cell only where the window shows it: a cursor scrolled below
// the rows the window shows (into the blank band of a window taller than the screen, or out
// of a shorter one) or out of its columns gets no caret, parked where nothing of it is drawn.
void TermView::SetCaretInCell(int x, int window_row) {
    const int shown_rows = std::min(window_.visible_rows, screen_->rows());
    const int column = screen_->cursor_column() - window_.horizontal_offset;
    const bool shown = window_row >= 0 && window_row < shown_rows && column >= 0 &&
                       column < window_.visible_columns;
    if (!shown) {
        SetCaretPos(-2 * std::max(cell_width_, 1), -2 * std::max(cell_height_, 1));
        return;
    }
    SetCaretPosition(x, window_row * cell_height_);
}

void TermView::PlaceCaret() {
    if (screen_->mode_bit(ModeWord::second, mode2::kPrinterController) || !caret_wanted_) return;
    SetCaretInCell(ColumnToPixel(window_.horizontal_offset, screen_->cursor_column()),
                   CursorWindowRow());
}

void TermView::PlaceCaretScrolled() {
    if (screen_->mode_bit(ModeWord::second, mode2::kPrinterController) || !caret_wanted_) return;
    SetCaretInCell((screen_->cursor_column() - window_.horizontal_offset) * cell_width_,
                   CursorWindowRow());
}

// The host's output keeps the cursor in sight: back to the live screen, then the cursor's row,
// and (after a vertical scroll or at the end of a buffer) its column.
void TermView::KeepCursorVisible() {
    if (cell_height_ < 1 || cell_width_ < 1) return;
    ScreenModel& s = *screen_;
    const int live = s.ring_full() ? s.full_history() : s.ring_top();
    if (live - s.history_count() > window_.max_vertical_offset)
        ScrollView(kScrollToVertical, live + window_.max_vertical_offset, false);

    bool scrolled = false;
    const int row = s.cursor_row();
    const int shown_rows = std::min(window_.visible_rows, s.rows());
    if (row < window_.vertical_offset) {
        ScrollView(kScrollToVertical, s.history_count() + row, false);
        scrolled = true;
    } else if (row > window_.vertical_offset + shown_rows - 1) {
        ScrollView(kScrollToVertical, s.history_count() - shown_rows + row + 1, false);
        scrolled = true;
    }
    if (!scrolled && !last_byte_of_buffer_) return;

    const int column = s.cursor_column();
    const int shown_columns = std::min(window_.visible_columns, s.columns());
    const int last_visible = window_.horizontal_offset + shown_columns - 1;
    if (column < window_.horizontal_offset)
        ScrollView(kScrollToHorizontal, column - 1, false);
    else if (column > last_visible)
        ScrollView(kScrollToHorizontal, window_.horizontal_offset + column - last_visible, false);
}

bool TermView::SaveScreenToFile(const std::string& path, bool whole_buffer) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    SetFilePointer(file, 0, nullptr, FILE_END);
    ScreenModel& s = *screen_;
    const int total = s.total_lines();
    const int last = s.ring_line_of_row(s.rows() - 1);
    int line = whole_buffer ? (s.ring_full() ? (last + 1) % total : 0) : s.ring_line_of_row(0);
    s.set_direct_addressing(true);
    std::string text;
    for (int n = 0; n < total; ++n) {
        for (int c = 0; c < s.columns(); ++c)
            text.push_back(static_cast<char>(s.character(line, c)));
        text += "\r\n";
        if (line == last) break;
        line = (line + 1) % total;
    }
    s.set_direct_addressing(false);
    DWORD written = 0;
    const bool whole =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != FALSE &&
        written == text.size();
    // The reason outlives the close; a short write without one is a full disk.
    const DWORD error = whole ? 0 : GetLastError() != 0 ? GetLastError() : ERROR_DISK_FULL;
    CloseHandle(file);
    if (!whole) SetLastError(error);
    return whole;
}

// First show of a new view: the national set, the window fitted when it still has its
// creation rectangle, a cleared ring, the cursor homed and the window shown.
void TermView::ViewShowInitial(int national_set) {
    engine_->SetNationalSet(national_set);
    if (HasCreationRect()) FitWindow();
    ComputeVisibleArea();
    screen_->erase_lines(0, screen_->total_lines(), false);
    RepaintClient();
    engine_->Dispatch(Action::CUP, 'H');
    UpdateWindow(args_.main_window);
    HideCaret(args_.main_window);
    ShowWindow(args_.main_window, args_.show_command);
}

} // namespace trmvue32
