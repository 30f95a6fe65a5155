// The scroll arithmetic of the view's window: line, column and position scrolls against the
// live screen, the history limits, the ring-full case and the recomputed bars.
#include "screen_rig.h"
#include "view_scroll.h"

#include <gtest/gtest.h>

#include <vector>

namespace trmvue32 {
namespace {

using testing::scroll_lines;

// A table of scroll requests, each run on a fresh screen and window, checks both the reported
// movement and the state left behind. RecomputeBars is called first in each run because it sets
// the maximum offsets that UserScroll obeys. Separate tests walk back down to the live screen and
// check the bar values themselves.
struct ScrollCase {
    const char* name;
    int scrolled; // lines the host scrolled into the history (total 150, 24 rows)
    int visible_rows;
    int code;
    int target;
    bool moved;
    int rows;
    int columns;
    int history_after;
    int vertical_offset_after;
};

TEST(UserScroll, MovesTheWindowWithinTheHistory) {
    // With 10 of 24 rows visible the window starts at offset 14, so 30 lines of history put the
    // bar at 44 and a scroll to 0 moves 44 rows. After 200 scrolled lines the history stays at 150
    // - 24 = 126. The widest column offset is 132 - 80 = 52.
    const std::vector<ScrollCase> cases = {
        {"line up from the live screen", 30, 24, kScrollLineUp, 0, true, 1, 0, 29, 0},
        {"line down at the live bottom", 30, 24, kScrollLineDown, 0, false, 0, 0, 30, 0},
        {"line up without history", 0, 24, kScrollLineUp, 0, false, 0, 0, 0, 0},
        {"to the oldest line", 30, 24, kScrollToVertical, 0, true, 30, 0, 0, 0},
        {"past the live screen stops there", 30, 24, kScrollToVertical, 999, false, 0, 0, 30, 0},
        {"ring full: to the end", 200, 24, kScrollToVertical, 999, false, 0, 0, 126, 0},
        {"ring full: back 10", 200, 24, kScrollToVertical, 116, true, 10, 0, 116, 0},
        {"short window: the offset goes first", 30, 10, kScrollLineUp, 0, true, 1, 0, 30, 13},
        {"short window: to the top", 30, 10, kScrollToVertical, 0, true, 44, 0, 0, 0},
        {"short window: down at the bottom", 30, 10, kScrollLineDown, 0, false, 0, 0, 30, 14},
        {"column left at 0", 0, 24, kScrollColumnLeft, 0, false, 0, 0, 0, 0},
        {"column right", 0, 24, kScrollColumnRight, 0, true, 0, -1, 0, 0},
        {"to a column past the maximum", 0, 24, kScrollToHorizontal, 500, true, 0, -52, 0, 0},
    };
    for (const ScrollCase& c : cases) {
        ScreenModel screen;
        screen.set_size(24, 132);
        scroll_lines(screen, c.scrolled);
        ViewWindow window;
        window.visible_rows = c.visible_rows;
        window.visible_columns = 80;
        // The height is an exact multiple of the 16-pixel cell, so the rows that fit equal
        // visible_rows.
        RecomputeBars(screen, window, c.visible_rows * 16, 16);
        const ScrollMove move = UserScroll(screen, window, c.code, c.target);
        EXPECT_EQ(move.moved, c.moved) << c.name;
        EXPECT_EQ(move.rows, c.rows) << c.name;
        EXPECT_EQ(move.columns, c.columns) << c.name;
        EXPECT_EQ(screen.history_count(), c.history_after) << c.name;
        EXPECT_EQ(window.vertical_offset, c.vertical_offset_after) << c.name;
    }
}

TEST(UserScroll, LineDownReturnsToTheLiveScreenAndStops) {
    ScreenModel screen;
    scroll_lines(screen, 3);
    ViewWindow window;
    // This window keeps its maximum offset of 0, so the way back runs through the history count
    // alone: three lines, three moves, and then the loop's call reports no movement.
    UserScroll(screen, window, kScrollToVertical, 0);
    int moves = 0;
    while (UserScroll(screen, window, kScrollLineDown, 0).moved) ++moves;
    EXPECT_EQ(moves, 3);
    EXPECT_TRUE(LiveBottomShown(screen, window));
}

TEST(RecomputeBars, FollowTheVisibleArea) {
    ScreenModel screen;
    screen.set_size(24, 132);
    scroll_lines(screen, 200);
    ViewWindow window;
    window.visible_rows = 10;
    window.visible_columns = 80;
    window.horizontal_offset = 70;
    // 167 pixels hold 10 whole cells of 16; the 7 left over do not count as a row, which gives 24
    // - 10 = 14.
    const ScrollBars bars = RecomputeBars(screen, window, 10 * 16 + 7, 16);
    EXPECT_EQ(window.max_vertical_offset, 14) << "a window of 10 rows shows rows 14-23";
    EXPECT_EQ(window.vertical_offset, 14);
    EXPECT_EQ(bars.vertical_max, 14 + 126);
    EXPECT_EQ(bars.vertical_position, 126 + 14);
    EXPECT_EQ(window.max_horizontal_offset, 52);
    EXPECT_EQ(window.horizontal_offset, 52) << "held to the new maximum";

    ScreenModel small;
    small.resize(24, 24);
    ViewWindow all;
    // The default window of 24 by 80 leaves nothing to scroll on this screen, so both maxima are 0
    // and both bars stay hidden.
    const ScrollBars none = RecomputeBars(small, all, 24 * 16, 16);
    EXPECT_EQ(none.vertical_max, 0);
    EXPECT_EQ(none.horizontal_max, 0);
}

} // namespace
} // namespace trmvue32
