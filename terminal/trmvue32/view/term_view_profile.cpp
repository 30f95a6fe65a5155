// Applying a changed session profile to the live view: the ring and screen size, scroll rate,
// tab stops, colours and palette, the font (refitting the window when the geometry changed),
// and the mode words, terminal ID and answerback of the screen.
#include "term_view.h"

#include "profile_modes.h"
#include "screen_engine.h"

#include <algorithm>

namespace trmvue32 {

namespace {

// A menu bar wraps onto a few lines at most; beyond that the window simply cannot show all
// the rows and the view scrolls.
constexpr int kMaxMenuLines = 4;

} // namespace

void TermView::ViewApplyProfile(SessionProfile& p, int national_set) {
    ScreenModel& s = *screen_;
    const int lines = std::clamp<int>(p.lines, 1, kMaxTotalLines);
    const int columns = std::clamp<int>(p.columns, 1, kLineWidth);
    const int buffer = std::clamp<int>(p.buffer_lines, lines, kMaxTotalLines);
    const int old_rows = s.rows();
    const int old_buffer = s.total_lines();
    const bool buffer_changed = buffer != old_buffer;
    const bool refit = lines != old_rows || columns != s.columns() ||
                       (buffer_changed && (old_buffer == old_rows || buffer == old_rows));

    if (buffer_changed) {
        s.resize(lines, buffer);
        window_.vertical_offset = 0;
        if (lines < buffer) {
            s.erase_lines(lines, buffer - lines, false);
            if (window_.visible_rows < buffer)
                SetScrollRange(args_.main_window, SB_VERT, 0,
                               buffer - lines + window_.max_vertical_offset, TRUE);
        }
    }
    const bool grows = lines > s.rows();
    const int grown_from = s.rows();
    const bool past_end = s.ring_top() + lines > s.total_lines();
    s.set_size(lines, columns);
    if (!buffer_changed && grows && (s.ring_full() || past_end)) {
        s.erase_rows(grown_from, lines - grown_from, false);
        live_rows_ = true;
    }

    scroll_rate_ = std::clamp<int>(p.scroll_rate, 1, lines);
    s.load_tab_ruler(std::span<const char, kLineWidth>(p.tab_ruler.data(), kLineWidth));
    ViewApplyColours(p);
    palette_ = p.colour_palette;

    const bool font_changed =
        SelectFonts(field_text(p.font_face), p.font_cell_size, p.font_charset);
    if (refit || font_changed) {
        FitWindow();
        ComputeVisibleArea();
        while (lines > window_.visible_rows && menu_lines_ < kMaxMenuLines &&
               OuterHeight(window_.visible_rows, menu_lines_) < GetSystemMetrics(SM_CYSCREEN)) {
            ++menu_lines_;
            FitWindow();
            ComputeVisibleArea();
        }
        RepaintClient();
    } else if (args_.main_window != nullptr) {
        InvalidateRect(args_.main_window, nullptr, FALSE);
    }
    KeepCursorVisible();

    AdjustModeWords(p);
    p.mode_word2 = static_cast<std::uint16_t>(p.mode_word2 & ~mode2::kKeyboardLocked);
    s.load_mode_words(mode_words_of(p));
    s.set_mode_word_store(&mode_store_);
    s.set_terminal_id(p.terminal_id);
    s.set_answerback(field_text(p.answerback));
    engine_->SetNationalSet(national_set);
}

} // namespace trmvue32
