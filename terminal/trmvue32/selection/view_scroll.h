// Where the view's window onto the screen model's ring stands (the scroll-back position, the
// vertical and horizontal offsets) and how each scroll request moves it. The window itself is
// scrolled by the view; this says by how much.
#pragma once

#include "screen_model.h"

namespace trmvue32 {

// The scroll codes of the view's one scroll operation.
inline constexpr int kScrollLineUp = 0;
inline constexpr int kScrollLineDown = 1;
inline constexpr int kScrollColumnLeft = 2;
inline constexpr int kScrollColumnRight = 3;
inline constexpr int kScrollToVertical = 10;
inline constexpr int kScrollToHorizontal = 11;
inline constexpr int kScrollRecompute = 20;

struct ViewWindow {
    int visible_rows = 24;
    int visible_columns = 80;
    int vertical_offset = 0;
    int max_vertical_offset = 0;
    int horizontal_offset = 0;
    int max_horizontal_offset = 0;
};

// The movement a scroll request made: the window's contents move down by rows and right by
// columns (negative: up, left); moved is false when nothing changed.
struct ScrollMove {
    bool moved = false;
    int rows = 0;
    int columns = 0;
};

// The vertical bar's position: history count plus vertical offset.
int VerticalBarPosition(const ScreenModel& screen, const ViewWindow& window);
// The highest bar position the live screen allows.
int VerticalBarLimit(const ScreenModel& screen, const ViewWindow& window);
// The live screen's bottom is shown and no further line lies below.
bool LiveBottomShown(const ScreenModel& screen, const ViewWindow& window);

// The user's line, column and position scrolls (codes 0, 1, 2, 3, 10 and 11); the history
// count lives in the screen model.
ScrollMove UserScroll(ScreenModel& screen, ViewWindow& window, int code, int target);

// Code 20: the maximum offsets follow the visible area; the vertical offset goes to its maximum.
struct ScrollBars {
    int vertical_max = 0; // 0: hidden
    int vertical_position = 0;
    int horizontal_max = 0; // 0: hidden
    int horizontal_position = 0;
};
ScrollBars RecomputeBars(const ScreenModel& screen, ViewWindow& window, int client_height,
                         int cell_height);

} // namespace trmvue32
