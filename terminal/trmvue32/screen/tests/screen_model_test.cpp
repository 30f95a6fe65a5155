// Screen model: editing at the cursor, line moves, margins, the scroll-back ring, resizing,
// text copy and the mode words' write-back.
#include "screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trmvue32 {
namespace {

// Writes text at the cursor, advancing as a printer would within the row.
void type(ScreenModel& s, std::string_view text) {
    // Leaves the cursor on the last column once the row is full, so a longer text would keep
    // overwriting that one cell.
    for (const char c : text) {
        s.write_cell(static_cast<std::uint8_t>(c));
        if (s.cursor_column() < s.columns() - 1) s.set_column(s.cursor_column() + 1);
    }
}

// Labels screen row r with the letter 'A' + r in column 0.
void label_rows(ScreenModel& s) {
    for (int r = 0; r < s.rows(); ++r) {
        s.set_cursor(0, r);
        s.write_cell(static_cast<std::uint8_t>('A' + r));
    }
}

std::string column0(const ScreenModel& s) {
    std::string out;
    // Indexing the first character relies on row_text padding blank rows with spaces, so a blank
    // row adds ' ' and the result has one character per row.
    for (int r = 0; r < s.rows(); ++r) out += s.row_text(r)[0];
    return out;
}

std::string trimmed_row(const ScreenModel& s, int row) {
    std::string text = s.row_text(row);
    // On an all-blank row the search returns npos, and npos + 1 wraps to 0, so the whole string is
    // erased and the result is empty.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(ScreenConstruction, StartsAsAnEmpty24By80ScreenWithTheDefaultRendition) {
    ScreenModel s;
    EXPECT_EQ(s.rows(), 24);
    EXPECT_EQ(s.columns(), 80);
    EXPECT_EQ(s.total_lines(), kDefaultTotalLines);
    EXPECT_EQ(s.top_margin(), 0);
    EXPECT_EQ(s.bottom_margin(), 23);
    EXPECT_EQ(s.marked_row(), -1);
    EXPECT_EQ(s.current_colour(), kDefaultColour);
    EXPECT_EQ(s.colour(0, 0), 0) << "construction erases with colour 0";
    EXPECT_EQ(s.character(149, 131), ' ');
    EXPECT_TRUE(s.is_tab_stop(8));
    EXPECT_FALSE(s.is_tab_stop(7));
    // Column 128 lies beyond the 80 visible columns, so the default stops must cover the full
    // stored line width.
    EXPECT_TRUE(s.is_tab_stop(128));
    EXPECT_TRUE(s.at_live_position());
}

TEST(ScreenCursor, OutOfRangeStoresFoldToZeroAndMovesStayInTheRegion) {
    ScreenModel s;
    // Both values are one past the last valid position; they become 0 and are not clamped to 79
    // and 23.
    s.set_cursor(80, 24);
    EXPECT_EQ(s.cursor_column(), 0);
    EXPECT_EQ(s.cursor_row(), 0);
    s.set_cursor(-5, -1);
    EXPECT_EQ(s.cursor_column(), 0);
    EXPECT_EQ(s.cursor_row(), 0);

    ASSERT_TRUE(s.set_margins(5, 19));
    s.set_cursor(10, 7);
    // Five rows up from row 7 would be row 2, but the move halts at margin row 5.
    s.cursor_up(5);
    EXPECT_EQ(s.cursor_row(), 5) << "stops on the top margin";
    // set_row ignores the margins, which is how the test gets the cursor outside the region 5 to
    // 19.
    s.set_row(2);
    s.cursor_up(1);
    EXPECT_EQ(s.cursor_row(), 2) << "a cursor above the region does not move";
    s.set_row(21);
    s.cursor_down(1);
    EXPECT_EQ(s.cursor_row(), 21) << "a cursor below the region does not move down";
    s.set_row(18);
    // Row 18 plus 9 would be 27, past both the margin and the screen; the bottom margin at 19
    // wins.
    s.cursor_down(9);
    EXPECT_EQ(s.cursor_row(), 19);
    // Column 10 plus 200 clamps to 79, and arriving at the right edge this way also raises the
    // last-column flag.
    s.cursor_right(200);
    EXPECT_EQ(s.cursor_column(), 79);
    EXPECT_TRUE(s.last_column_flag());
    s.cursor_left(100);
    EXPECT_EQ(s.cursor_column(), 0);
    EXPECT_EQ(s.cursor_row(), 19);
}

TEST(ScreenCursor, RestoreAfterShrinkStaysOnTheScreen) {
    ScreenModel s;
    ASSERT_TRUE(s.set_size(24, 132));
    s.set_cursor(120, 23);
    s.save_cursor_position();
    // The saved position (120, 23) no longer fits. Restoring clamps it to the last column and row,
    // unlike set_cursor, which would fold both to 0.
    ASSERT_TRUE(s.set_size(10, 80));
    s.restore_cursor_position();
    EXPECT_EQ(s.cursor_column(), 79);
    EXPECT_EQ(s.cursor_row(), 9);
}

TEST(ScreenGeometry, RefusesSizesAndMarginsOutsideThePlanes) {
    ScreenModel s;
    EXPECT_FALSE(s.set_size(151, 80)) << "more rows than the ring holds";
    EXPECT_FALSE(s.set_size(24, 133));
    EXPECT_FALSE(s.set_size(0, 80));
    EXPECT_FALSE(s.set_margins(10, 5));
    EXPECT_FALSE(s.set_margins(0, 24));
    EXPECT_FALSE(s.set_margins(-1, 5));
    // The refused calls must leave the earlier margins untouched, so the bottom is still the last
    // row of 24.
    EXPECT_EQ(s.bottom_margin(), 23);
}

// The parameters count rows from 1, with 0 asking for the default, while top and bottom are the
// expected margins counted from 0. Refused cases expect the margins the test set beforehand.
struct RegionCase {
    int rows;
    int top_parameter;
    int bottom_parameter;
    bool accepted;
    int top;
    int bottom;
};

class ScrollRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(ScrollRegion, AcceptsRegionsThatFitTheScreen) {
    const auto& c = GetParam();
    ScreenModel s;
    s.resize(c.rows, 150);
    // Margins 2 and 3 match none of the accepted results, so a refused request shows up as these
    // values surviving.
    ASSERT_TRUE(s.set_margins(2, 3));
    // Moves the cursor away from home first; otherwise the homing check after an accepted region
    // would pass without any move.
    s.set_cursor(4, 3);
    EXPECT_EQ(s.set_scroll_region(c.top_parameter, c.bottom_parameter), c.accepted);
    EXPECT_EQ(s.top_margin(), c.top);
    EXPECT_EQ(s.bottom_margin(), c.bottom);
    if (c.accepted) {
        EXPECT_EQ(s.cursor_row(), 0);
        EXPECT_EQ(s.cursor_column(), 0);
    }
}

// Rows 5 to 20 become margins 4 to 19. A region of one row, 10 to 10, is refused, and so is a
// bottom one past the screen: 25 of 24 or 31 of 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollRegion,
    ::testing::Values(RegionCase{24, 0, 0, true, 0, 23}, RegionCase{24, 5, 20, true, 4, 19},
                      RegionCase{24, 5, 25, false, 2, 3}, RegionCase{24, 10, 10, false, 2, 3},
                      RegionCase{30, 5, 30, true, 4, 29}, RegionCase{30, 5, 10, true, 4, 9},
                      RegionCase{30, 0, 0, true, 0, 29}, RegionCase{30, 5, 31, false, 2, 3}));

// The parameterized tests are registered under Cases/ScrollRegion, so a plain test can share the
// suite name without a clash.
TEST(ScrollRegion, OriginModeHomesToTheTopMargin) {
    ScreenModel s;
    s.load_mode_words({kModeOrigin, 0, 0});
    ASSERT_TRUE(s.set_scroll_region(5, 20));
    // Row 5 counted from 1 is row 4 counted from 0; without origin mode the cursor would go to row
    // 0.
    EXPECT_EQ(s.cursor_row(), 4);
}

// The edit is a plain function pointer, so the lambdas in the case list cannot capture anything.
// row_after needs all ten characters, trailing blanks included, because it is compared with the
// untrimmed row.
struct EditCase {
    const char* name;
    int column;
    void (*edit)(ScreenModel&);
    const char* row_after;
};

class LineEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEdit, ChangesTheCursorRowOnly) {
    const auto& c = GetParam();
    ScreenModel s;
    // Ten columns are exactly filled by the ten letters, so each shift must push letters off the
    // edge or leave blanks there.
    ASSERT_TRUE(s.set_size(24, 10));
    type(s, "abcdefghij");
    s.set_cursor(c.column, 0);
    c.edit(s);
    EXPECT_EQ(s.row_text(0), c.row_after);
    EXPECT_EQ(s.cursor_column(), c.column) << "editing does not move the cursor";
    EXPECT_EQ(trimmed_row(s, 1), "");
}

// The cursor cell belongs to both erase directions: at column 3, erasing to the end keeps abc and
// erasing to the cursor clears a to d. Counts are cut to the cells left in the row, so 50 erased
// at column 7 means 3. Inserting 2 blanks at column 2 pushes i and j off the edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEdit,
    ::testing::Values(
        EditCase{"EraseToEnd", 3,
                 [](ScreenModel& s) { s.erase_in_line(LineExtent::cursor_to_end, 0, false); },
                 "abc       "},
        EditCase{"EraseToCursor", 3,
                 [](ScreenModel& s) { s.erase_in_line(LineExtent::start_to_cursor, 0, false); },
                 "    efghij"},
        EditCase{"EraseCharsClamped", 7, [](ScreenModel& s) { s.erase_characters(50, 0); },
                 "abcdefg   "},
        EditCase{"DeleteChars", 2, [](ScreenModel& s) { s.delete_characters(3); }, "abfghij   "},
        EditCase{"DeleteCharsClamped", 8, [](ScreenModel& s) { s.delete_characters(9); },
                 "abcdefgh  "},
        EditCase{"InsertBlanks", 2, [](ScreenModel& s) { s.insert_blanks(2); }, "ab  cdefgh"},
        EditCase{"InsertBlanksNearEdge", 7, [](ScreenModel& s) { s.insert_blanks(5); },
                 "abcdefg   "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineEdit, AlignmentFillReachesEveryRowAndKeepsTheRendition) {
    ScreenModel s;
    s.set_current_attribute(kAttrBold);
    s.write_cell('x');
    s.fill_screen_characters('E');
    EXPECT_EQ(trimmed_row(s, 0), std::string(80, 'E'));
    EXPECT_EQ(trimmed_row(s, 23), std::string(80, 'E'));
    // Attributes are addressed by ring line, not screen row, hence the conversion. The cell was
    // written in bold, and the fill must change only its character.
    EXPECT_EQ(s.attribute(s.ring_line_of_row(0), 0), kAttrBold);
}

TEST(LineEdit, EraseKeepsCellsBeyondTheColumnCountAndUsesTheGivenRendition) {
    ScreenModel s;
    const int line = s.cursor_ring_line();
    // Fills the full stored width, not just the 80 visible columns, so that the check at column 80
    // can tell a kept cell from an erased one.
    s.fill_cells(line, 0, kLineWidth, 'x', 0, 0);
    s.set_current_colour(0x42);
    s.set_column(10);
    // The blanks take their attribute from the argument but their colour from the current colour,
    // 0x42; the cells at columns 10 to 79 change.
    s.erase_in_line(LineExtent::cursor_to_end, kAttrUnderline, false);
    EXPECT_EQ(s.character(line, 79), ' ');
    EXPECT_EQ(s.attribute(line, 79), kAttrUnderline);
    EXPECT_EQ(s.colour(line, 79), 0x42);
    EXPECT_EQ(s.character(line, 80), 'x') << "cells beyond the column count are kept";
    EXPECT_EQ(s.character(line, 9), 'x');
}

TEST(LineEdit, SelectiveEraseKeepsProtectedCells) {
    ScreenModel s;
    type(s, "ab");
    // Protection is stored with each cell as it is written, so only c and d carry it even after
    // the current attribute goes back to 0.
    s.set_current_attribute(kAttrProtected);
    type(s, "cd");
    s.set_current_attribute(0);
    type(s, "ef");
    s.set_column(0);
    // The last argument makes the erase selective: a, b, e and f turn blank while c and d stay in
    // columns 2 and 3.
    s.erase_in_line(LineExtent::cursor_to_end, 0, true);
    EXPECT_EQ(trimmed_row(s, 0), "  cd");
}

TEST(LineEdit, InsertModeShiftsTheWholeStoredLine) {
    ScreenModel s;
    const int line = s.cursor_ring_line();
    // Neighbouring cells get different letters, so a shift by one column is visible at each
    // position.
    for (int c = 0; c < kLineWidth; ++c) s.fill_cells(line, c, 1, 'a' + c % 26, 0, 0);
    s.load_mode_words({0, kModeInsert, 0});
    s.set_column(1);
    s.write_cell('#');
    EXPECT_EQ(s.character(line, 0), 'a');
    EXPECT_EQ(s.character(line, 1), '#');
    EXPECT_EQ(s.character(line, 2), 'b');
    // 79 % 26 is 1, so the 'b' from column 79 is now in column 80: the shift runs to the end of
    // the stored line, not to the screen edge.
    EXPECT_EQ(s.character(line, 80), 'a' + 79 % 26) << "column 79 moved beyond the screen";
    EXPECT_EQ(s.character(line, 131), 'a' + 130 % 26) << "column 131 is lost";
}

// The margins and the cursor row count from 0, and both margins belong to the region. erased is
// the expected return value, which is smaller than n when fewer lines lie between the cursor and
// the bottom margin.
struct LineMoveCase {
    const char* name;
    int top, bottom, row, n;
    bool insert;
    int erased;
    const char* column0_after; // rows 0..9 of a 10-row screen, '.' for a blank row
};

class LineMoves : public ::testing::TestWithParam<LineMoveCase> {};

TEST_P(LineMoves, MoveWithinTheRegionAndEraseTheFreedRows) {
    const auto& c = GetParam();
    ScreenModel s;
    s.resize(10, 150);
    label_rows(s);
    ASSERT_TRUE(s.set_margins(c.top, c.bottom));
    // Must follow set_margins only in effect, not in range: set_cursor accepts rows outside the
    // region, which the BelowRegion and AboveRegion cases need.
    s.set_cursor(3, c.row);
    const int erased = c.insert ? s.insert_lines(c.n) : s.delete_lines(c.n);
    EXPECT_EQ(erased, c.erased);
    std::string rows = column0(s);
    // Blank rows become dots so that the expected strings in the case list stay readable.
    for (auto& ch : rows) ch = ch == ' ' ? '.' : ch;
    EXPECT_EQ(rows, c.column0_after);
}

// With the cursor on row 4 and the bottom margin at 6, deleting 9 lines is cut to 3, and rows H to
// J stay put. With the cursor outside the region nothing moves and 0 is returned.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineMoves,
    ::testing::Values(LineMoveCase{"Delete", 0, 9, 2, 3, false, 3, "ABFGHIJ..."},
                      LineMoveCase{"DeleteInRegion", 1, 6, 2, 2, false, 2, "ABEFG..HIJ"},
                      LineMoveCase{"DeleteBeyondRegion", 1, 6, 4, 9, false, 3, "ABCD...HIJ"},
                      LineMoveCase{"Insert", 0, 9, 2, 3, true, 3, "AB...CDEFG"},
                      LineMoveCase{"InsertInRegion", 1, 6, 2, 2, true, 2, "AB..CDEHIJ"},
                      LineMoveCase{"InsertBeyondRegion", 1, 6, 5, 5, true, 2, "ABCDE..HIJ"},
                      LineMoveCase{"BelowRegion", 1, 6, 8, 1, false, 0, "ABCDEFGHIJ"},
                      LineMoveCase{"AboveRegion", 3, 6, 1, 1, true, 0, "ABCDEFGHIJ"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegionScroll, MovesOnlyTheRegionAndLeavesTheHistoryAlone) {
    ScreenModel s;
    s.resize(10, 150);
    label_rows(s);
    ASSERT_TRUE(s.set_margins(2, 5));
    s.scroll_region_up();
    EXPECT_EQ(column0(s), "ABDEF GHIJ");
    // The first step down refills row 2 with a blank and restores D, E and F to rows 3 to 5; the
    // second pushes F out at the bottom margin, where it is lost.
    s.scroll_region_down();
    s.scroll_region_down();
    EXPECT_EQ(column0(s), "AB  DEGHIJ");
    s.scroll_screen_up(); // a partial region never feeds the history
    EXPECT_EQ(column0(s), "AB DE GHIJ");
    EXPECT_EQ(s.history_count(), 0);
    EXPECT_EQ(s.ring_top(), 0);
}

TEST(RegionScroll, RegionCrossingTheRingEndKeepsItsOrder) {
    ScreenModel s;
    s.resize(10, 12);
    for (int i = 0; i < 7; ++i) s.scroll_screen_up(); // screen now spans ring lines 7..4
    label_rows(s);
    ASSERT_TRUE(s.set_margins(1, 8));
    s.scroll_region_up();
    EXPECT_EQ(column0(s), "ACDEFGHI J");
    // Scrolling back down pushes out the blank row just added above J and opens a new one under A;
    // B does not return.
    s.scroll_region_down();
    EXPECT_EQ(column0(s), "A CDEFGHIJ");
}

TEST(ScrollBack, FullScreenLineFeedsFillTheHistoryThenWrap) {
    ScreenModel s;
    s.resize(4, 6); // two lines of history
    label_rows(s);  // A B C D
    s.scroll_screen_up();
    EXPECT_EQ(s.history_count(), 1);
    EXPECT_FALSE(s.ring_full());
    EXPECT_EQ(column0(s), "BCD ");
    s.scroll_screen_up();
    EXPECT_EQ(s.history_count(), 2);
    EXPECT_FALSE(s.ring_full());
    EXPECT_TRUE(s.at_live_position());
    s.scroll_screen_up();
    EXPECT_TRUE(s.ring_full());
    EXPECT_EQ(s.history_count(), 2) << "history is capped at total - rows";
    EXPECT_EQ(s.ring_top(), 3);
    EXPECT_TRUE(s.at_live_position());
    // Oldest first: B and C are history (A was overwritten by the wrap), then the screen.
    EXPECT_EQ(s.copy_text(false, 0, -2, 80, 3), "B\r\nC\r\nD\r\n \r\n \r\n ");
    // copy_text counts rows from the history count, so with the count at 0, row 0 means the oldest
    // line kept, B. A count below the available history also means the view is no longer live.
    s.set_history_count(0);
    EXPECT_FALSE(s.at_live_position());
    EXPECT_EQ(s.copy_text(false, 0, 0, 80, 0), "B");
}

TEST(ScrollBack, ReverseIndexAtTheTopOfAFreshScreenInventsNoHistory) {
    ScreenModel s;
    label_rows(s);
    s.scroll_region_down();
    EXPECT_EQ(s.row_text(0)[0], ' ');
    EXPECT_EQ(s.row_text(1)[0], 'A');
    // X was on row 23 and is dropped, since the lines below the new blank row each move down by
    // one.
    EXPECT_EQ(s.row_text(23)[0], 'W');
    EXPECT_EQ(s.ring_top(), 0);
    EXPECT_EQ(s.history_count(), 0);
    EXPECT_FALSE(s.ring_full());
    // The count is held between 0 and the history that exists. Nothing has scrolled off here, so
    // both -5 and 10 end up as 0.
    s.set_history_count(-5);
    EXPECT_EQ(s.history_count(), 0);
    s.set_history_count(10);
    EXPECT_EQ(s.history_count(), 0) << "there is nothing above a fresh screen to scroll back to";
}

TEST(ScrollBack, ReverseIndexKeepsExistingHistory) {
    ScreenModel s;
    s.resize(3, 5);
    label_rows(s); // A B C
    s.scroll_screen_up();
    s.scroll_screen_up(); // history A B, screen C . .
    // Only the three screen rows shift: a blank goes in above C and the blank bottom row falls
    // off. A and B stay above the screen.
    s.scroll_region_down();
    EXPECT_EQ(s.copy_text(false, 0, -2, 80, 2), "A\r\nB\r\n \r\nC\r\n ");
}

TEST(ScrollBack, ClearBufferForgetsEverything) {
    ScreenModel s;
    s.resize(3, 5);
    label_rows(s);
    // The ring has room for two history lines, so four scrolls wrap it and set the full flag;
    // clearing then has all of that state to undo.
    for (int i = 0; i < 4; ++i) s.scroll_screen_up();
    s.clear_buffer();
    EXPECT_EQ(s.ring_top(), 0);
    EXPECT_EQ(s.history_count(), 0);
    EXPECT_FALSE(s.ring_full());
    // Walks the ring lines rather than the screen rows, so leftovers in the history are caught
    // too.
    for (int line = 0; line < 5; ++line) EXPECT_EQ(s.character(line, 0), ' ');
}

TEST(Resize, KeepsTheScreenLinesAndDropsTheHistory) {
    ScreenModel s;
    label_rows(s);
    for (int i = 0; i < 3; ++i) s.scroll_screen_up(); // screen: D..X and three blanks
    // The screen's lines move to the start of the new ring. X, labelled on row 23 and scrolled up
    // three times, is therefore found on row 20, with blank rows after it.
    s.resize(30, 200);
    EXPECT_EQ(s.rows(), 30);
    EXPECT_EQ(s.total_lines(), 200);
    EXPECT_EQ(s.ring_top(), 0);
    EXPECT_EQ(s.history_count(), 0);
    EXPECT_EQ(s.row_text(0)[0], 'D');
    EXPECT_EQ(s.row_text(20)[0], 'X');
    EXPECT_EQ(s.row_text(29)[0], ' ');
    // The margins are reset to the full new screen; the old bottom of 23 would leave the added
    // rows outside the region.
    EXPECT_EQ(s.bottom_margin(), 29);
    EXPECT_EQ(s.character(199, 0), ' ');
}

TEST(Resize, BoundsTheRingTo240LinesAndAtLeastTheScreen) {
    ScreenModel s;
    s.resize(24, 1000);
    EXPECT_EQ(s.total_lines(), kMaxTotalLines);
    // When more rows are asked for than ring lines, the row count is cut to 30; the ring is not
    // enlarged to 50.
    s.resize(50, 30);
    EXPECT_EQ(s.total_lines(), 30);
    EXPECT_EQ(s.rows(), 30);
}

TEST(CopyText, LineAndBlockSelections) {
    ScreenModel s;
    s.set_cursor(0, 0);
    type(s, "first line   ");
    s.set_cursor(0, 1);
    type(s, "second");
    s.set_cursor(0, 2);
    type(s, "third one");
    // In line mode the start column applies to the first row and the exclusive end column to the
    // last, while the row between is taken whole. Trailing blanks go, so the first piece is
    // "line".
    EXPECT_EQ(s.copy_text(false, 6, 0, 5, 2), "line\r\nsecond\r\nthird");
    EXPECT_EQ(s.copy_text(false, 0, 1, 200, 1), "second");
    // Block mode applies columns 1 to 3 to each row, with the end column 4 excluded.
    EXPECT_EQ(s.copy_text(true, 1, 0, 4, 2), "irs\r\neco\r\nhir");
    EXPECT_EQ(s.copy_text(false, 0, 3, 80, 3), " ") << "a blank line counts one space";
}

TEST(CopyText, SelectionAcrossTheRingEndComesOutInScreenOrder) {
    ScreenModel s;
    s.resize(4, 6);
    for (int i = 0; i < 5; ++i) s.scroll_screen_up(); // ring top 5: rows on lines 5, 0, 1, 2
    label_rows(s);
    // Row 0 is on the ring's last line and row 1 on its first, so the copy has to wrap after A.
    EXPECT_EQ(s.copy_text(false, 0, 0, 80, 3), "A\r\nB\r\nC\r\nD");
}

bool high_bit_lead(std::uint8_t b) {
    return b >= 0x81;
}

TEST(CopyText, NeverSplitsADoubleBytePair) {
    // The hex escape stops at x, which is no hex digit, so the text is four bytes with the pair at
    // 1 and 2. Passing 1 asks whether a character starts at the index, passing 2 whether one ends
    // there.
    EXPECT_TRUE(ScreenModel::double_byte_boundary("a\x81xb", 0, 1, high_bit_lead));
    EXPECT_FALSE(ScreenModel::double_byte_boundary("a\x81xb", 2, 1, high_bit_lead));
    EXPECT_TRUE(ScreenModel::double_byte_boundary("a\x81xb", 3, 1, high_bit_lead));
    EXPECT_FALSE(ScreenModel::double_byte_boundary("a\x81xb", 1, 2, high_bit_lead));
    EXPECT_TRUE(ScreenModel::double_byte_boundary("a\x81xb", 2, 2, high_bit_lead));
    ScreenModel s;
    type(s, "a\x81xb");
    // Columns 2 to 2 would be empty and fall inside the pair; with a lead-byte test the range
    // widens to both of its bytes.
    EXPECT_EQ(s.copy_text(false, 2, 0, 2, 0, high_bit_lead), "\x81x");
}

TEST(BlockOperations, RequestsOutsideTheRingChangeNothing) {
    ScreenModel s;
    s.fill_lines(0, 1, 'q', 0, 0);
    EXPECT_FALSE(s.copy_lines(0, 149, 2));
    EXPECT_FALSE(s.copy_lines(-1, 0, 1));
    EXPECT_FALSE(s.move_cells(0, 100, 0, 40));
    EXPECT_FALSE(s.move_cells(150, 0, 1, 1));
    s.fill_cells(0, 130, 10, 'z', 0, 0); // clipped at the line's end
    s.erase_lines(149, 5, false);
    EXPECT_EQ(s.character(0, 131), 'z');
    EXPECT_EQ(s.character(0, 0), 'q');
    EXPECT_EQ(s.character(149, 0), ' ');
    EXPECT_TRUE(s.copy_lines(0, 1, 1));
    EXPECT_EQ(s.character(1, 0), 'q');
}

TEST(LineSize, EraseOfWholeRowsResetsTheLineSize) {
    ScreenModel s;
    s.set_row(2);
    // The size belongs to the ring line, so it is set through the cursor's ring line and read back
    // while the cursor stays on row 2.
    s.set_line_attribute(s.cursor_ring_line(), kLineDoubleWidth);
    EXPECT_EQ(s.cursor_width_factor(), 2);
    s.erase_in_line(LineExtent::cursor_to_end, 0, false);
    EXPECT_EQ(s.cursor_width_factor(), 2) << "erase in line keeps the line size";
    s.erase_rows(0, s.rows(), false);
    EXPECT_EQ(s.cursor_width_factor(), 1);
}

// Keeps a copy of each write-back, so the test can check how many happened as well as what they
// held.
class RecordingStore final : public ModeWordStore {
  public:
    void store_mode_words(const ModeWords& words) override { stored.push_back(words); }
    std::vector<ModeWords> stored;
};

TEST(ModeWords, ChangesAreWrittenBackLoadsAreNot) {
    ScreenModel s;
    RecordingStore store;
    s.set_mode_word_store(&store);
    s.load_mode_words({0x8040, 0x1001, 0x0017});
    EXPECT_TRUE(store.stored.empty());
    s.change_mode_bits(ModeWord::second, kModeInsert, true);
    s.change_mode_bits(ModeWord::first, kModeAutowrap, false);
    ASSERT_EQ(store.stored.size(), 2u);
    // The last write carries both changes: 0x1001 with insert set is 0x1009, 0x8040 with autowrap
    // cleared is 0x8000, and the third word is as loaded.
    EXPECT_EQ(store.stored.back(), (ModeWords{0x8000, 0x1009, 0x0017}));
    EXPECT_TRUE(s.mode_bit(ModeWord::second, kModeInsert));
}

class RecordingListener final : public ScreenListener {
  public:
    void repaint_row(int row) override { rows.push_back(row); }
    std::vector<int> rows;
};

TEST(CellWrites, RepaintTheMarkedRowLazily) {
    ScreenModel s;
    RecordingListener view;
    s.set_listener(&view);
    // Starts from a clean row so that the write's clearing of the flag can be seen.
    s.set_row_clean(true);
    s.set_row(3);
    s.write_cell('a');
    EXPECT_TRUE(view.rows.empty()) << "nothing was marked before";
    EXPECT_EQ(s.marked_row(), 3);
    EXPECT_FALSE(s.row_clean());
    s.set_row(5);
    // Writing on row 5 while row 3 is marked repaints row 3 and moves the mark to 5; row 5 itself
    // is not painted yet.
    s.write_cell('b');
    EXPECT_EQ(view.rows, std::vector<int>{3});
    // With this set, a further write on the marked row repaints it without waiting for a write on
    // another row.
    s.set_repaint_now(true);
    s.write_cell('c');
    EXPECT_EQ(view.rows, (std::vector<int>{3, 5}));
    EXPECT_EQ(s.colour(s.cursor_ring_line(), 0), kDefaultColour);
}

TEST(Answerback, KeepsAtMost31Bytes) {
    ScreenModel s;
    // An overlong answerback is cut to its first 31 bytes, not refused.
    s.set_answerback(std::string(40, 'x'));
    EXPECT_EQ(s.answerback(), std::string(31, 'x'));
}

} // namespace
} // namespace trmvue32
