// Which ring lines and columns a print area means: the whole buffer, the screen, or the
// selection (its view rows turned into ring lines through the scroll-back position).
#pragma once

#include "screen_model.h"

namespace trmvue32 {

inline constexpr int kPrintBuffer = 0;
inline constexpr int kPrintScreen = 1;
inline constexpr int kPrintSelection = 2;
inline constexpr int kPrintContinuous = 3;

struct PrintRange {
    int area = kPrintScreen;
    bool block = false;
    int first_line = 0; // ring lines, both inclusive; the walk goes on at line 0 after the last
    int last_line = 0;
    int start_column = 0; // selection only
    int end_column = 0;
};

// The selection's corners in view coordinates and the window's offsets.
struct PrintSelection {
    bool block = false;
    int anchor_column = 0;
    int anchor_row = 0;
    int end_column = 0;
    int end_row = 0;
    int vertical_offset = 0;
    int horizontal_offset = 0;
};

PrintRange BufferRange(const ScreenModel& screen);
PrintRange ScreenRange(const ScreenModel& screen);
PrintRange SelectionRange(const ScreenModel& screen, const PrintSelection& selection);

} // namespace trmvue32
