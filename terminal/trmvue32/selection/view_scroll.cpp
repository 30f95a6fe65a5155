// The scroll arithmetic of the view's window onto the ring.
#include "view_scroll.h"

#include <algorithm>

namespace trmvue32 {

// The window's vertical place is kept in two parts, the screen model's history count and the
// window's own offset, and their sum is the bar position. Scrolls change one part or the other and
// report how far the contents moved. RecomputeBars sets the maximum offsets that the scrolls are
// held to, so it has to run whenever the visible area changes.
int VerticalBarPosition(const ScreenModel& screen, const ViewWindow& window) {
    return screen.history_count() + window.vertical_offset;
}

int VerticalBarLimit(const ScreenModel& screen, const ViewWindow& window) {
    const int history = std::max(screen.full_history(), 0);
    int limit = window.max_vertical_offset + history;
    // Until the ring is full only the lines already scrolled off can be reached. With 30 of them
    // and a maximum offset of 14 the limit is 44, not 126 + 14.
    if (!screen.ring_full())
        limit = std::min(limit, screen.ring_top() + window.max_vertical_offset);
    return std::max(limit, 0);
}

bool LiveBottomShown(const ScreenModel& screen, const ViewWindow& window) {
    return window.vertical_offset >= window.max_vertical_offset && screen.at_live_position();
}

namespace {

// The offset is used up before the history: from offset 14 and history 30, the first 14 steps
// lower the offset and the next 30 the history count.
ScrollMove line_up(ScreenModel& screen, ViewWindow& window) {
    if (window.vertical_offset > 0) {
        --window.vertical_offset;
        return {true, 1, 0};
    }
    if (screen.history_count() == 0) return {};
    screen.set_history_count(screen.history_count() - 1);
    return {true, 1, 0};
}

ScrollMove line_down(ScreenModel& screen, ViewWindow& window) {
    if (window.vertical_offset < window.max_vertical_offset) {
        ++window.vertical_offset;
        return {true, -1, 0};
    }
    if (screen.at_live_position()) return {};
    const int before = screen.history_count();
    screen.set_history_count(before + 1);
    // The count is read back, so a step the model did not take is not reported as movement.
    if (screen.history_count() == before) return {};
    return {true, -1, 0};
}

ScrollMove to_vertical(ScreenModel& screen, ViewWindow& window, int target) {
    const int old_position = VerticalBarPosition(screen, window);
    const int p = std::clamp(target, 0, VerticalBarLimit(screen, window));
    // The target is split so that both parts add up to it. With a maximum offset of 14, history 0
    // and target 40 give offset 14 and history 26; history 30 and target 35 keep the history and
    // give offset 5; history 30 and target 20 give offset 0 and history 20.
    if (window.max_vertical_offset + screen.history_count() < p) {
        window.vertical_offset = window.max_vertical_offset;
        screen.set_history_count(p - window.max_vertical_offset);
    } else if (p >= screen.history_count()) {
        window.vertical_offset = p - screen.history_count();
    } else {
        window.vertical_offset = 0;
        screen.set_history_count(p);
    }
    // Measured between the positions before and after, so moving towards older lines gives a
    // positive count.
    const int rows = old_position - VerticalBarPosition(screen, window);
    return {rows != 0, rows, 0};
}

ScrollMove to_horizontal(ViewWindow& window, int target) {
    const int p = std::clamp(target, 0, window.max_horizontal_offset);
    const int columns = window.horizontal_offset - p;
    window.horizontal_offset = p;
    return {columns != 0, 0, columns};
}

} // namespace

ScrollMove UserScroll(ScreenModel& screen, ViewWindow& window, int code, int target) {
    switch (code) {
    case kScrollLineUp:
        return line_up(screen, window);
    case kScrollLineDown:
        return line_down(screen, window);
    case kScrollColumnLeft:
        if (window.horizontal_offset <= 0) return {};
        --window.horizontal_offset;
        return {true, 0, 1};
    case kScrollColumnRight:
        if (window.horizontal_offset >= window.max_horizontal_offset) return {};
        ++window.horizontal_offset;
        return {true, 0, -1};
    case kScrollToVertical:
        return to_vertical(screen, window, target);
    case kScrollToHorizontal:
        return to_horizontal(window, target);
    default:
        return {};
    }
}

ScrollBars RecomputeBars(const ScreenModel& screen, ViewWindow& window, int client_height,
                         int cell_height) {
    ScrollBars bars;
    if (window.visible_columns < screen.columns()) {
        window.max_horizontal_offset = screen.columns() - window.visible_columns;
        window.horizontal_offset = std::min(window.horizontal_offset, window.max_horizontal_offset);
        bars.horizontal_max = window.max_horizontal_offset;
        bars.horizontal_position = window.horizontal_offset;
    } else {
        window.max_horizontal_offset = 0;
        window.horizontal_offset = 0;
    }
    if (window.visible_rows < screen.total_lines()) {
        // A cell height of 0 would divide by zero; the whole screen then counts as shown and the
        // maximum offset becomes 0.
        const int shown = cell_height > 0 ? client_height / cell_height : screen.rows();
        window.max_vertical_offset = std::max(screen.rows() - shown, 0);
        window.vertical_offset = window.max_vertical_offset;
        // The bar's range spans the full history even while the ring is filling; to_vertical holds
        // a drag to VerticalBarLimit.
        bars.vertical_max = window.max_vertical_offset + std::max(screen.full_history(), 0);
        bars.vertical_position = VerticalBarPosition(screen, window);
    } else {
        window.max_vertical_offset = 0;
        window.vertical_offset = 0;
    }
    return bars;
}

} // namespace trmvue32
