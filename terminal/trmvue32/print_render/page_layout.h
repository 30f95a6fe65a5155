// The page layout of a print: for every ring line of a print range, which columns it prints and
// on which page and printer line each piece goes. A line longer than the page is wide goes on
// over as many printer lines as it needs, each piece starting where the previous one ended.
#pragma once

#include "print_range.h"
#include "screen_model.h"

#include <vector>

namespace trmvue32 {

inline constexpr int kPrintGraphics = 0;
inline constexpr int kPrintText = 1;

struct PrintPiece {
    int page = 0;      // 0-based
    int page_line = 1; // 1-based: the first line sits one cell height below the page's top
    int ring_line = 0;
    int first_column = 0;
    int count = 0; // characters of the piece; 0 for a line with nothing to print
};

struct PageSize {
    int lines_per_page = 1;
    int chars_per_line = 1;
};

// Printer lines that fit a page of the given height, the first one cell height down.
PageSize PageSizeFor(int page_width, int page_height, int cell_width, int cell_height);

// The pieces in print order. Text mode prints each line up to its last non-blank character (or
// the selection's end); graphics mode prints the line to its end, the text's extent deciding
// only where it breaks.
std::vector<PrintPiece> LayOutPrint(const ScreenModel& screen, const PrintRange& range,
                                    const PageSize& page, int mode);

} // namespace trmvue32
