// Paint coalescing: while received data is fed the rows it changes are only marked (a scroll
// marks the whole screen), and the marks are painted at most once a display frame, from a
// frame timer at the latest one frame after the data stops. A host that sends faster than the
// screen can be painted is then held back by parsing only, not by painting every run.
#include "term_view.h"

namespace trmvue32 {
namespace {

constexpr UINT_PTR kFrameTimerId = 0x7F31;

} // namespace

void TermView::PaintDeferred() {
    frame_timer_.stop();
    if (!marks_.begin_paint()) return;
    last_frame_paint_ = GetTickCount();
    // One DC for the whole frame: every row, the caret and the scroll bar in one present.
    const bool held = AcquireDC();
    const bool caret_shown = caret_exists_ && pending_buffers_ == 0 && !caret_show_owed_;
    if (caret_shown) HideCaret(args_.main_window);
    if (keep_cursor_owed_) {
        KeepCursorVisible();
        PlaceCaret();
    }
    keep_cursor_owed_ = false;
    if (marks_.all()) {
        RepaintClient();
    } else {
        for (std::size_t row = 0; row < marks_.row_count(); ++row)
            if (marks_.row_marked(row)) PaintScreenRow(int(row), false);
    }
    marks_.clear();
    if (caret_shown) ShowCaret(args_.main_window);
    if (caret_show_owed_) {
        caret_show_owed_ = false;
        ShowCursorAfterFeed();
    }
    if (held) ReleaseViewDC();
}

void TermView::HideCaretForFeed() {
    if (caret_show_owed_) return; // still hidden since the last buffer
    if (caret_exists_) HideCaret(args_.main_window);
}

void TermView::ShowCaretAfterFeed() {
    if (painting_deferred() && marks_.pending()) {
        caret_show_owed_ = true;
        return;
    }
    ShowCursorAfterFeed();
}

void TermView::EndDeferredFeed() {
    if (!marks_.pending()) return;
    if (GetTickCount() - last_frame_paint_ >= kFrameMs) {
        PaintDeferred();
        return;
    }
    if (frame_timer_.running() || args_.main_window == nullptr) return;
    frame_timer_.start(args_.main_window, kFrameTimerId, kFrameMs);
}

} // namespace trmvue32
