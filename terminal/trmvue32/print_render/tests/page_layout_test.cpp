// Print ranges and their page layout: the buffer before and after the ring fills, the screen,
// a selection in line and block mode, long lines over several printer lines from the right
// column, and page breaks.
#include "page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trmvue32 {
namespace {

// Checks which ring lines and columns each print area covers and how they break over printer lines
// and pages. The tests fill a ScreenModel through put_line, build a range from it and compare the
// pieces from lay_out with literal lists. Each test has its own screen, so they share no state.
// Expected values rely on the model's default size and ring length unless a test sets the size.
void put_line(ScreenModel& screen, int ring_line, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        screen.fill_cells(ring_line, int(i), 1, std::uint8_t(text[i]), 0, kDefaultColour);
}

// A comparable, printable copy of PrintPiece, so a failed expectation shows the numbers of each
// piece.
struct Printed {
    int page, page_line, ring_line, first_column, count;
    friend bool operator==(const Printed&, const Printed&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Printed& p) {
        return os << "{" << p.page << "," << p.page_line << "," << p.ring_line << ","
                  << p.first_column << "," << p.count << "}";
    }
};

std::vector<Printed> lay_out(const ScreenModel& screen, const PrintRange& range, PageSize page,
                             int mode) {
    std::vector<Printed> out;
    for (const PrintPiece& p : LayOutPrint(screen, range, page, mode))
        out.push_back({p.page, p.page_line, p.ring_line, p.first_column, p.count});
    return out;
}

TEST(PrintRange, BufferAndScreen) {
    ScreenModel screen; // 24 rows in a ring of 150 lines
    for (int i = 0; i < 10; ++i) screen.scroll_screen_up();
    PrintRange buffer = BufferRange(screen);
    EXPECT_EQ(buffer.first_line, 0);
    EXPECT_EQ(buffer.last_line, 33);
    PrintRange shown = ScreenRange(screen);
    EXPECT_EQ(shown.first_line, 10);
    EXPECT_EQ(shown.last_line, 33);
    EXPECT_EQ(LayOutPrint(screen, shown, {100, 80}, kPrintText).size(), 24u);

    // More scrolls than the ring has lines, so it is certainly full and the buffer's start is no
    // longer 0.
    for (int i = 0; i < 200; ++i) screen.scroll_screen_up();
    buffer = BufferRange(screen);
    EXPECT_EQ(buffer.first_line, (buffer.last_line + 1) % 150) << "the oldest line first";
    // 1000 lines a page keeps page breaks out of it; the 150 pieces are one for each ring line.
    const auto pieces = LayOutPrint(screen, buffer, {1000, 80}, kPrintText);
    ASSERT_EQ(pieces.size(), 150u);
    EXPECT_EQ(pieces.front().ring_line, buffer.first_line);
    EXPECT_EQ(pieces.back().ring_line, buffer.last_line);
}

TEST(PrintRange, SelectionInLineAndBlockMode) {
    ScreenModel screen;
    // Each row holds 30 letters, so its text ends at column 29, well short of the screen's width.
    for (int row = 0; row < 24; ++row) put_line(screen, row, std::string(30, 'a' + row % 26));
    const PrintSelection line{false, 10, 3, 4, 5, 0, 0};
    const PrintRange range = SelectionRange(screen, line);
    // The first row runs from column 10 to 29, which is 20 characters; the last ends at column 4
    // inclusive, which is 5.
    EXPECT_EQ(lay_out(screen, range, {60, 80}, kPrintText),
              (std::vector<Printed>{{0, 1, 3, 10, 20}, {0, 2, 4, 0, 30}, {0, 3, 5, 0, 5}}));
    // The same selection over 80 columns: the first line still starts at 10 and has 70 left, and
    // the end column no longer cuts the last line.
    EXPECT_EQ(lay_out(screen, range, {60, 80}, kPrintGraphics),
              (std::vector<Printed>{{0, 1, 3, 10, 70}, {0, 2, 4, 0, 80}, {0, 3, 5, 0, 80}}))
        << "graphics prints the lines to their ends";

    // The anchor is the lower right corner, so both rows and columns must be put in order; columns
    // 2 to 11 make 10 characters.
    const PrintSelection block{true, 12, 7, 2, 6, 0, 0};
    EXPECT_EQ(lay_out(screen, SelectionRange(screen, block), {60, 80}, kPrintText),
              (std::vector<Printed>{{0, 1, 6, 2, 10}, {0, 2, 7, 2, 10}}));

    // Rows count from the scroll-back position.
    for (int i = 0; i < 5; ++i) screen.scroll_screen_up();
    screen.set_history_count(2);
    const PrintSelection scrolled{false, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(SelectionRange(screen, scrolled).first_line, 2);
}

TEST(PageLayout, LongLinesGoOnFromWhereTheyBroke) {
    ScreenModel screen;
    screen.set_size(24, 132);
    std::string digits;
    // Digits leave no blanks, so the text's extent is the full 132 columns.
    for (int i = 0; i < 132; ++i) digits += char('0' + i % 10);
    put_line(screen, 0, digits);
    PrintRange one_line = ScreenRange(screen);
    one_line.last_line = 0;
    EXPECT_EQ(lay_out(screen, one_line, {60, 80}, kPrintText),
              (std::vector<Printed>{{0, 1, 0, 0, 80}, {0, 2, 0, 80, 52}}));

    // A selection starting at column 10: the second piece starts at column 90.
    const PrintRange from_ten = SelectionRange(screen, {false, 10, 0, 132, 0, 0, 0});
    // The end column 132 is cut to the last column, 131, leaving 122 characters: 80 and then 42.
    EXPECT_EQ(lay_out(screen, from_ten, {60, 80}, kPrintText),
              (std::vector<Printed>{{0, 1, 0, 10, 80}, {0, 2, 0, 90, 42}}));
    // A narrow page takes as many printer lines as the line needs.
    EXPECT_EQ(lay_out(screen, one_line, {60, 50}, kPrintText),
              (std::vector<Printed>{{0, 1, 0, 0, 50}, {0, 2, 0, 50, 50}, {0, 3, 0, 100, 32}}));
    // Fits exactly: one printer line.
    const PrintRange fits = SelectionRange(screen, {false, 52, 0, 132, 0, 0, 0});
    // Columns 52 to 131 are exactly 80 characters, the limit at which a line is not yet split.
    EXPECT_EQ(lay_out(screen, fits, {60, 80}, kPrintText),
              (std::vector<Printed>{{0, 1, 0, 52, 80}}));
}

TEST(PageLayout, PagesBreakAfterTheirLastLine) {
    ScreenModel screen;
    PrintRange range = ScreenRange(screen);
    const auto pieces = lay_out(screen, range, {10, 80}, kPrintText);
    ASSERT_EQ(pieces.size(), 24u);
    // With ten lines a page, index 9 is the last line of page 0 and index 10 opens page 1.
    EXPECT_EQ(pieces[9], (Printed{0, 10, 9, 0, 1}));
    EXPECT_EQ(pieces[10], (Printed{1, 1, 10, 0, 1})) << "a blank line prints one blank";
    // Two full pages take 20 lines, and the remaining 4 fall on page 2.
    EXPECT_EQ(pieces[23].page, 2);

    const PageSize size = PageSizeFor(2400, 3000, 25, 50);
    EXPECT_EQ(size.chars_per_line, 96);
    // 3000 / 50 is 60 cell heights, less the one left free at the top.
    EXPECT_EQ(size.lines_per_page, 59) << "line n starts n cells down; the last ends on the page";
}

} // namespace
} // namespace trmvue32
