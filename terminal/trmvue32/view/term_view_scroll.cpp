// Scrolling the view's window onto the ring: the one scroll operation for the host, the scroll
// bars, the keyboard and the mouse, the scroll-bar messages, and clearing the buffer.
#include "term_view.h"

#include "screen_engine.h"

#include <algorithm>

namespace trmvue32 {

void TermView::SetVerticalBarPosition(bool redraw) {
    SetScrollPos(args_.main_window, SB_VERT, VerticalBarPosition(*screen_, window_),
                 redraw ? TRUE : FALSE);
}

// The window's cells move by whole cells; the uncovered cells are painted at once. Only the
// cells move: in a client area larger than the screen (a window dragged larger, or
// maximised) the blank band right of or below them would otherwise move into them, and what
// the move uncovered would lie in the band, where nothing is painted.
void TermView::ApplyScroll(int rows, int columns, bool by_user) {
    HWND window = args_.main_window;
    if (rows != 0 || columns != 0) {
        const RECT cells{
            0, 0,
            std::min(client_width_, (screen_->columns() - window_.horizontal_offset) * cell_width_),
            std::min(client_height_, (screen_->rows() - window_.vertical_offset) * cell_height_)};
        ScrollWindowEx(window, columns * cell_width_, rows * cell_height_, &cells, &cells, nullptr,
                       nullptr, SW_INVALIDATE);
        UpdateWindow(window);
    }
    if (rows != 0) SetVerticalBarPosition(true);
    if (columns != 0) SetScrollPos(window, SB_HORZ, window_.horizontal_offset, TRUE);
    if (by_user)
        PlaceCaretScrolled();
    else
        PlaceCaret();
}

void TermView::ScrollView(int code, int target, bool by_user) {
    FlushScroll();
    paint_from_scrollback_ = by_user;
    user_scroll_ = by_user;
    ScreenModel& s = *screen_;

    if (code == kScrollRecompute) {
        const ScrollBars bars = RecomputeBars(s, window_, client_height_, cell_height_);
        HWND window = args_.main_window;
        if (bars.horizontal_max > 0) {
            SetScrollRange(window, SB_HORZ, 0, bars.horizontal_max, FALSE);
            SetScrollPos(window, SB_HORZ, bars.horizontal_position, FALSE);
        } else {
            SetScrollRange(window, SB_HORZ, 0, 0, FALSE);
        }
        if (window_.visible_rows < s.total_lines()) {
            SetScrollRange(window, SB_VERT, 0, bars.vertical_max, FALSE);
            SetScrollPos(window, SB_VERT, bars.vertical_position, FALSE);
        } else {
            SetScrollRange(window, SB_VERT, 0, 0, FALSE);
        }
        PlaceCaretScrolled();
        return;
    }

    if (!by_user && (code == kScrollLineUp || code == kScrollLineDown)) {
        // The host's whole-screen scrolls: the screen model has already moved its ring; the
        // window follows by one row.
        ApplyScroll(code == kScrollLineUp ? 1 : -1, 0, false);
        return;
    }

    const ScrollMove move = UserScroll(s, window_, code, target);
    if (!move.moved) return;
    ApplyScroll(move.rows, move.columns, by_user);
}

void TermView::OnVScroll(int code, int position) {
    if (selection_.mode != 0) EndSelection(true);
    const int bar = VerticalBarPosition(*screen_, window_);
    const int page = window_.visible_rows;
    switch (code) {
    case SB_LINEUP:
        ScrollView(kScrollLineUp, 0, true);
        break;
    case SB_LINEDOWN:
        ScrollView(kScrollLineDown, 0, true);
        break;
    case SB_PAGEUP:
        ScrollView(kScrollToVertical, bar - page + 1, true);
        break;
    case SB_PAGEDOWN:
        ScrollView(kScrollToVertical, bar + page - 1, true);
        break;
    case SB_THUMBPOSITION:
        ScrollView(kScrollToVertical, position, true);
        break;
    default:
        break;
    }
}

void TermView::OnHScroll(int code, int position) {
    if (selection_.mode != 0) EndSelection(true);
    const int bar = window_.horizontal_offset;
    const int page = window_.visible_columns;
    switch (code) {
    case SB_LINELEFT:
        ScrollView(kScrollColumnLeft, 0, true);
        break;
    case SB_LINERIGHT:
        ScrollView(kScrollColumnRight, 0, true);
        break;
    case SB_PAGELEFT:
        ScrollView(kScrollToHorizontal, bar - page, true);
        break;
    case SB_PAGERIGHT:
        ScrollView(kScrollToHorizontal, bar + page, true);
        break;
    case SB_THUMBPOSITION:
        ScrollView(kScrollToHorizontal, position, true);
        break;
    default:
        break;
    }
}

void TermView::ClearBuffer() {
    if (caret_exists_) HideCaret(args_.main_window);
    screen_->clear_buffer();
    RepaintClient();
    engine().Dispatch(Action::CUP, 'H');
    SetScrollPos(args_.main_window, SB_VERT, 0, TRUE);
    ShowCursorAfterFeed();
}

} // namespace trmvue32
