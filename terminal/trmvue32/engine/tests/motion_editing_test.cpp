// Engine actions on the screen: cursor motion, printing and wrap, line feeds and scrolling,
// erase, insert and delete, regions, tabs and line sizes, for the VT and PC ANSI families.
#include "engine_fixture.h"

namespace trmvue32::testing {
namespace {

// Feeds byte strings to the fixture's engine and compares what the screen holds afterwards:
// cursor, row text, cell attributes, margins and history. The sequences count rows and columns
// from 1 while the checks count from 0, so ESC [ 5;20 r is the region of rows 4 to 19. Tests that
// do not call start() expect VT behaviour; start() selects a family and gives each looped case a
// fresh screen. Motion and region acceptance run from tables, and the rest are single scenarios
// whose label_rows() letters A to X show which lines moved.
struct MotionCase {
    const char* name;
    Family family;
    std::string bytes;
    // The expected position, counted from 0 with the row first, to match the pair that cursor()
    // returns.
    int row, column;
};

class CursorMotion : public EngineTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(CursorMotion, EndsWhereExpected) {
    const MotionCase& c = GetParam();
    start(c.family);
    feed_bytes(c.bytes);
    // The name is printed on failure because the generated test names carry only the case index.
    EXPECT_EQ(cursor(), std::make_pair(c.row, c.column)) << c.name;
}

// Worked cases: with rows 4 to 19 as the region, CUU 5 from row 6 would reach row 1 but stops on
// 4. A line feed inside ESC [ 2 B moves to row 1 first, then the sequence completes and adds 2,
// giving row 3. The CR case drops from column 8 to 0 before CUF 3 ends on 3. VT52 addresses carry
// an offset of 0x20: '$' is 0x24, so row 4, and ')' is 0x29, so column 9. The "A" literal stands
// apart because \x1bA would be read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Table, CursorMotion,
    ::testing::Values(
        MotionCase{"CUU stops on the top margin", Family::vt, "\x1b[5;20r\x1b[7;1H\x1b[5A", 4, 0},
        MotionCase{"CUU above the top margin stays", Family::vt, "\x1b[5;20r\x1b[2;3H\x1b[5A", 1,
                   2},
        MotionCase{"CUD stops on the bottom margin", Family::vt, "\x1b[5;20r\x1b[18;1H\x1b[9B", 19,
                   0},
        MotionCase{"CUD 0 means 1", Family::vt, "\x1b[0B", 1, 0},
        MotionCase{"CUF stops on the last column", Family::vt, "\x1b[200C", 0, 79},
        MotionCase{"CUB stops on column 0", Family::vt, "\x1b[1;5H\x1b[9D", 0, 0},
        MotionCase{"BS moves one left", Family::vt, "abc\b", 0, 2},
        MotionCase{"BS in column 0 stays", Family::vt, "\b", 0, 0},
        MotionCase{"CUP clamps beyond the screen", Family::vt, "\x1b[30;90H", 23, 79},
        MotionCase{"CUP defaults home", Family::vt, "\x1b[5;5H\x1b[H", 0, 0},
        MotionCase{"HVP is CUP", Family::vt, "\x1b[3;4f", 2, 3},
        MotionCase{"origin mode CUP 1;1 is the top margin", Family::vt,
                   "\x1b[5;20r\x1b[?6h\x1b[1;1H", 4, 0},
        MotionCase{"origin mode CUP clamps to the bottom margin", Family::vt,
                   "\x1b[5;20r\x1b[?6h\x1b[30H", 19, 0},
        // The second ESC abandons ESC [ 5: the new sequence moves up one line (as libvterm).
        MotionCase{"ESC [ 5 ESC [ A moves up one", Family::vt, "\x1b[10H\x1b[5\x1b[A", 8, 0},
        // A control inside a control sequence acts, and the sequence goes on with what it holds.
        MotionCase{"LF inside CSI", Family::vt, "\x1b[2\nB", 3, 0},
        MotionCase{"VT inside CSI", Family::vt, "\x1b[2\vB", 3, 0},
        MotionCase{"FF inside CSI", Family::vt, "\x1b[2\fB", 3, 0},
        MotionCase{"LF between parameters", Family::vt, "\x1b[3;\n4H", 2, 3},
        MotionCase{"CR inside CSI", Family::vt, "\x1b[1;9H\x1b[3\rC", 0, 3},
        MotionCase{"PC ANSI LF inside CSI", Family::ansi, "\x1b[2\nB", 3, 0},
        MotionCase{"VT52 cursor address", Family::vt, "\x1b[?2l\x1bY$)", 4, 9},
        MotionCase{"VT52 cursor up", Family::vt,
                   "\x1b[?2l\x1bY%!\x1b"
                   "A",
                   4, 1},
        MotionCase{"PC ANSI CHA beyond the screen folds to column 1", Family::ansi,
                   "\x1b[1;9H\x1b[90G", 0, 0},
        MotionCase{"PC ANSI CHA", Family::ansi, "\x1b[10G", 0, 9},
        MotionCase{"PC ANSI VPA", Family::ansi, "\x1b[1;7H\x1b[12d", 11, 6},
        MotionCase{"PC ANSI CNL", Family::ansi, "\x1b[3;7H\x1b[2E", 4, 0},
        MotionCase{"PC ANSI CPL", Family::ansi, "\x1b[3;7H\x1b[2F", 0, 0},
        MotionCase{"PC ANSI CSI a is CUF", Family::ansi, "\x1b[4a", 0, 4},
        MotionCase{"PC ANSI CSI e is CUD", Family::ansi, "\x1b[4e", 4, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- printing and wrap ---------------------------------------------------------------------

TEST_F(EngineTest, VtDefersTheWrapUntilTheNextCharacter) {
    feed_bytes(std::string(80, 'x'));
    // The 80th character fills column 79 and the cursor stays on it; only the next printable
    // character moves to row 1, so a line of exactly 80 characters causes no blank line.
    EXPECT_EQ(cursor(), std::make_pair(0, 79));
    EXPECT_EQ(row(0), std::string(80, 'x'));
    feed_bytes("y");
    EXPECT_EQ(row(1), "y");
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(EngineTest, VtWithoutAutowrapOverwritesTheLastColumn) {
    feed_bytes("\x1b[?7l");
    // The 79 characters fill columns 0 to 78, then a, b and c each land on column 79, so only c
    // remains.
    feed_bytes(std::string(79, 'x') + "abc");
    EXPECT_EQ(cell(0, 79), 'c');
    EXPECT_EQ(row(1), "");
    EXPECT_EQ(cursor(), std::make_pair(0, 79));
}

TEST_F(EngineTest, VtCursorPositionedOnTheLastColumnWritesThereThenWraps) {
    // ESC [ 1;80 H addresses column 79 directly. The first character must be written there and not
    // wrap; the second one wraps.
    feed_bytes("\x1b[1;80Hab");
    EXPECT_EQ(cell(0, 79), 'a');
    EXPECT_EQ(row(1), "b");
}

TEST_F(EngineTest, PcAnsiWrapsWithTheLastColumnsCharacter) {
    start(Family::ansi);
    feed_bytes(std::string(80, 'x'));
    // Here nothing is deferred: the 80th character itself takes the cursor to the start of row 1.
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
    EXPECT_EQ(row(0), std::string(80, 'x'));
}

TEST_F(EngineTest, InsertModeShiftsTheRow) {
    // X goes in at column 0 and pushes the text to "Xabc". With insert mode off again, Y replaces
    // the a in column 1.
    feed_bytes("abc\x1b[1;1H\x1b[4hX\x1b[4lY");
    EXPECT_EQ(row(0), "XYbc");
}

TEST_F(EngineTest, MarginBellBeepsOnReachingColumn72) {
    feed_bytes("\x1b[c"); // any reply; then clear it
    site.sent.clear();
    screen.change_mode_bits(ModeWord::first, mode1::kMarginBell, true);
    // After 71 characters the cursor is in column 71, one short of the bell column. The next
    // character takes it to 72, eight columns before the right edge, and must beep exactly once.
    feed_bytes(std::string(71, 'x'));
    EXPECT_EQ(site.beeps, 0);
    feed_bytes("x");
    EXPECT_EQ(site.beeps, 1);
}

// ---- line feed and scrolling ---------------------------------------------------------------

TEST_F(EngineTest, LineFeedAtTheBottomOfTheFullScreenGrowsTheHistory) {
    label_rows();
    feed_bytes("\x1b[24H\n");
    EXPECT_EQ(screen.history_count(), 1);
    EXPECT_EQ(site.scrolls, 1);
    // The A line has left the screen for the history, every other line has moved up one, and the
    // bottom row is blank.
    EXPECT_EQ(column0(), std::string("BCDEFGHIJKLMNOPQRSTUVWX "));
}

TEST_F(EngineTest, LineFeedAtTheBottomOfARegionScrollsOnlyTheRegion) {
    label_rows();
    // The region is rows 9 to 19, labelled J to T. The feed on row 19 drops J, blanks row 19 and
    // leaves U to X in place; the lost line does not go into the history.
    feed_bytes("\x1b[10;20r\x1b[20H\n");
    EXPECT_EQ(screen.history_count(), 0);
    EXPECT_EQ(column0(), std::string("ABCDEFGHIKLMNOPQRST UVWX"));
}

TEST_F(EngineTest, LineFeedOnTheLastRowBelowARegionScrollsNothing) {
    label_rows();
    // Row 23 is the last row but lies below the bottom margin on row 19, so the feed can neither
    // scroll nor move down.
    feed_bytes("\x1b[10;20r\x1b[24H\n");
    EXPECT_EQ(column0(), std::string("ABCDEFGHIJKLMNOPQRSTUVWX"));
    EXPECT_EQ(cursor(), std::make_pair(23, 0));
}

TEST_F(EngineTest, NewLineModeReturnsToColumn0) {
    feed_bytes("ab\n");
    EXPECT_EQ(cursor(), std::make_pair(1, 2));
    // The text continues at column 2 of row 1; mode 20 then makes the feed return to column 0 as
    // well as move down.
    feed_bytes("\x1b[20hcd\n");
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
}

TEST_F(EngineTest, LineFeedWithoutTheLineFeedOnlyBitShowsItAndReturns) {
    start(Family::vt, {0x0040, 0x0001, 0});
    feed_bytes("ab\n");
    // The feed's own code is stored as a visible cell right after "ab", and the cursor still goes
    // to the start of the next row.
    EXPECT_EQ(cell(0, 2), 0x0A);
    EXPECT_EQ(cursor(), std::make_pair(1, 0));
}

TEST_F(EngineTest, ReverseIndexOnTheTopMarginScrollsTheRegionDown) {
    label_rows();
    // The region is rows 2 to 5, labelled C to F. Reverse index on its top row blanks row 2, moves
    // C, D and E down and pushes F out; G and H stay.
    feed_bytes("\x1b[3;6r\x1b[3H\x1bM");
    EXPECT_EQ(column0().substr(0, 8), "AB CDEGH");
    feed_bytes("\x1b[1H\x1bM"); // row 0 above the region: no change
    EXPECT_EQ(column0().substr(0, 8), "AB CDEGH");
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

// On a fresh full screen the lines move down inside the screen: the ring top stays, so no
// blank line of the never-filled history comes into view and the history stays empty.
TEST_F(EngineTest, ReverseIndexAtTheTopOfAFreshScreenKeepsTheHistoryEmpty) {
    label_rows();
    feed_bytes("\x1b[H\x1bM");
    EXPECT_EQ(column0().substr(0, 4), " ABC");
    EXPECT_EQ(screen.ring_top(), 0);
    EXPECT_EQ(screen.history_count(), 0);
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(EngineTest, PcAnsiScrollUpAndDownRepeat) {
    start(Family::ansi);
    label_rows();
    screen.set_margins(1, 4); // the PC ANSI tables have no DECSTBM
    // Rows 1 to 4 hold B, C, D and E. Scrolling up by 2 drops B and C, leaving D, E and two
    // blanks; the later ESC [ T has no count and scrolls down by 1.
    feed_bytes("\x1b[2S");
    EXPECT_EQ(column0().substr(0, 6), "ADE  F");
    feed_bytes("\x1b[T");
    EXPECT_EQ(column0().substr(0, 6), "A DE F");
}

// ---- regions -------------------------------------------------------------------------------

struct RegionCase {
    // The screen height set before the bytes are fed, since the highest bottom margin accepted
    // depends on it.
    int rows;
    std::string bytes;
    int top, bottom;
};

class ScrollRegion : public EngineTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(ScrollRegion, AcceptsOnlyRegionsOnTheScreen) {
    const RegionCase& c = GetParam();
    ASSERT_TRUE(screen.set_size(c.rows, 80));
    // The region of rows 2 and 3 goes in first, so a refused sequence shows up as margins still at
    // 2 and 3.
    feed_bytes("\x1b[3;4r\x1b[5;6H" + c.bytes);
    EXPECT_EQ(screen.top_margin(), c.top) << c.bytes;
    EXPECT_EQ(screen.bottom_margin(), c.bottom) << c.bytes;
}

// A region needs its top above its bottom and its bottom on the screen: 5;5 and 10;5 are refused,
// and 5;25 is refused on 24 rows. With no parameters the region is the full height, 0 to 23 or 0
// to 29.
INSTANTIATE_TEST_SUITE_P(
    Table, ScrollRegion,
    ::testing::Values(RegionCase{24, "\x1b[r", 0, 23}, RegionCase{24, "\x1b[5;10r", 4, 9},
                      RegionCase{24, "\x1b[10;5r", 2, 3}, RegionCase{24, "\x1b[5;5r", 2, 3},
                      RegionCase{24, "\x1b[5;25r", 2, 3}, RegionCase{30, "\x1b[r", 0, 29},
                      RegionCase{30, "\x1b[5;10r", 4, 9}, RegionCase{30, "\x1b[5;30r", 4, 29},
                      RegionCase{30, "\x1b[5;31r", 2, 3}));

TEST_F(EngineTest, AcceptedRegionHomesTheCursor) {
    // Home is the screen's corner while origin mode is off, even though the new region starts on
    // row 4. With origin mode on, the second region's home is its own top margin, row 5.
    feed_bytes("\x1b[5;5H\x1b[5;10r");
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    feed_bytes("\x1b[?6h\x1b[5;5H\x1b[6;12r");
    EXPECT_EQ(cursor(), std::make_pair(5, 0));
}

// ---- erase ---------------------------------------------------------------------------------

class EraseTest : public EngineTest {
  protected:
    // Leaves "abcdef" on rows 0 to 2 and the cursor on the c of row 1, so erases before and after
    // the cursor give different text.
    void SetUp() override {
        EngineTest::SetUp();
        for (int r = 0; r < 3; ++r) feed_bytes("\x1b[" + std::to_string(r + 1) + "Habcdef");
        feed_bytes("\x1b[2;3H");
    }
};

TEST_F(EraseTest, EraseInDisplayModes) {
    struct Case {
        std::string bytes;
        std::string row0, row1, row2;
    };
    // Mode 1 erases up to and including the cursor cell, hence three blanks before "def". Mode 5
    // does not exist and must change nothing; no mode moves the cursor.
    const Case cases[] = {
        {"\x1b[J", "abcdef", "ab", ""},
        {"\x1b[0J", "abcdef", "ab", ""},
        {"\x1b[1J", "", "   def", "abcdef"},
        {"\x1b[2J", "", "", ""},
        {"\x1b[5J", "abcdef", "abcdef", "abcdef"},
    };
    for (const Case& c : cases) {
        // Rebuilds the three rows and the cursor, because the previous case has erased them.
        SetUp();
        feed_bytes(c.bytes);
        EXPECT_EQ(row(0), c.row0) << c.bytes;
        EXPECT_EQ(row(1), c.row1) << c.bytes;
        EXPECT_EQ(row(2), c.row2) << c.bytes;
        EXPECT_EQ(cursor(), std::make_pair(1, 2)) << c.bytes;
    }
}

TEST_F(EraseTest, EraseInLineModes) {
    // In the last case both parameters act in turn: 1 clears columns 0 to 2, then 0 clears from
    // the cursor to the end, so the row is empty.
    const std::pair<std::string, std::string> cases[] = {
        {"\x1b[K", "ab"}, {"\x1b[1K", "   def"}, {"\x1b[2K", ""}, {"\x1b[1;0K", ""}};
    for (const auto& [bytes, expected] : cases) {
        SetUp();
        feed_bytes(bytes);
        EXPECT_EQ(row(1), expected) << bytes;
        EXPECT_EQ(row(0), "abcdef") << bytes;
    }
}

TEST_F(EraseTest, EraseInLineUsesTheCurrentAttributeAndSparesCellsBeyondTheColumns) {
    // Plants a character in column 100, outside the 80 columns, to prove that the erase stops at
    // column 79.
    screen.fill_cells(screen.ring_line_of_row(1), 100, 1, 'Z', 0, 0x70);
    feed_bytes("\x1b[4m\x1b[K");
    EXPECT_EQ(cell_attribute(1, 2), kAttrUnderline);
    EXPECT_EQ(cell_attribute(1, 79), kAttrUnderline);
    EXPECT_EQ(cell(1, 100), 'Z');
}

TEST_F(EraseTest, EraseDisplayResetsLineSizesAndAttributes) {
    // Bold is on when the screen is erased, yet the cells get attribute 0, unlike the line erase,
    // which leaves the current attribute in them.
    feed_bytes("\x1b#6\x1b[1m\x1b[2J");
    EXPECT_EQ(screen.line_attribute(screen.ring_line_of_row(1)), kLineSingle);
    EXPECT_EQ(cell_attribute(1, 0), 0);
}

TEST_F(EraseTest, SelectiveEraseKeepsProtectedCells) {
    // P and Q are written protected, R and S are not. The selective erase takes RS and the old
    // "ef" but leaves PQ; the plain erase after it ignores the protection.
    feed_bytes("\x1b[3;1H\x1b[1\"qPQ\x1b[0\"qRS\x1b[3;1H\x1b[?2K");
    EXPECT_EQ(row(2), "PQ");
    feed_bytes("\x1b[2K");
    EXPECT_EQ(row(2), "");
    feed_bytes("\x1b[1;1H\x1b[1\"qXY\x1b[0\"q\x1b[?2J");
    EXPECT_EQ(row(0), "XY");
    EXPECT_EQ(row(1), "");
}

// ---- insert and delete ---------------------------------------------------------------------

TEST_F(EngineTest, VtLineMovesReturnToColumn0AndPcAnsiKeepsTheColumn) {
    for (const Family family : {Family::vt, Family::ansi}) {
        start(family);
        label_rows();
        // Two blanks go in at row 1, pushing W and X off the bottom. Deleting 3 lines then removes
        // both blanks and B, so V ends on row 20 with three blank rows under it.
        feed_bytes("\x1b[2;4H\x1b[2L");
        EXPECT_EQ(column0().substr(0, 6), "A  BCD");
        EXPECT_EQ(screen.cursor_column(), family == Family::vt ? 0 : 3);
        feed_bytes("\x1b[3M");
        EXPECT_EQ(column0().substr(0, 6), "ACDEFG");
        EXPECT_EQ(column0().substr(20), "V   ");
    }
}

TEST_F(EngineTest, DeleteLinesBeyondTheRegionErasesToTheBottomMargin) {
    label_rows();
    feed_bytes("\x1b[5;10r\x1b[8H\x1b[20M");
    EXPECT_EQ(column0().substr(0, 12), "ABCDEFG   KL");
}

TEST_F(EngineTest, CharacterEditsWorkAtTheCursorAndClipAtTheRightEdge) {
    struct Case {
        int filled;
        std::string bytes;
        std::string row0;
        int column;
    };
    // Counts are cut at the edge: inserting 5 at column 77 blanks just the last 3 cells, and
    // erasing 9 at column 78 blanks 2. Insert and delete shift the rest of the row, whereas ESC [
    // 3 X blanks cells in place.
    const Case cases[] = {
        {80, "\x1b[1;78H\x1b[5@", std::string(77, 'x'), 77},
        {10, "\x1b[1;2H\x1b[3@", "x   xxxxxxxxx", 1},
        {10, "\x1b[1;2H\x1b[3P", "xxxxxxx", 1},
        {10, "\x1b[1;2H\x1b[P", "xxxxxxxxx", 1},
        {10, "\x1b[1;2H\x1b[3X", "x   xxxxxx", 1},
        {80, "\x1b[1;79H\x1b[9X", std::string(78, 'x'), 78},
    };
    for (const Case& c : cases) {
        start(Family::vt);
        feed_bytes("\x1b[?7l" + std::string(static_cast<std::size_t>(c.filled), 'x'));
        feed_bytes(c.bytes);
        // Leaves out the leading ESC so that the failure message stays printable.
        EXPECT_EQ(row(0), c.row0) << c.bytes.substr(1);
        EXPECT_EQ(screen.cursor_column(), c.column) << c.bytes.substr(1);
    }
}

// ---- alignment, line sizes, tabs -----------------------------------------------------------

TEST_F(EngineTest, AlignmentFillsTheScreenAndHomesTheCursor) {
    // The region and origin mode are set to show that the fill ignores the margins, covering rows
    // 0 and 23, while the cursor goes to the region's home on row 4 and the margins stay.
    feed_bytes("\x1b[4m\x1b[12;5Hq\x1b[5;10r\x1b[?6h\x1b#8");
    EXPECT_EQ(row(0), std::string(80, 'E'));
    EXPECT_EQ(row(23), std::string(80, 'E'));
    EXPECT_EQ(cell_attribute(11, 4), kAttrUnderline);
    EXPECT_EQ(cursor(), std::make_pair(4, 0));
    EXPECT_EQ(screen.top_margin(), 4);
}

TEST_F(EngineTest, LineSizesSetTheCursorLineAndReportTheOldSize) {
    feed_bytes("\x1b[3H\x1b#3\x1b#6\x1b[4H\x1b#4\x1b#5");
    EXPECT_EQ(screen.line_attribute(screen.ring_line_of_row(2)), kLineDoubleWidth);
    EXPECT_EQ(screen.line_attribute(screen.ring_line_of_row(3)), kLineSingle);
    // Each of the four size sequences reports once. This has to stop the test on failure, since
    // the checks below index the list.
    ASSERT_EQ(site.size_changes.size(), 4u);
    EXPECT_EQ(site.size_changes[1].old_size, kLineDoubleTop);
    EXPECT_EQ(site.size_changes[1].new_size, kLineDoubleWidth);
    EXPECT_EQ(site.size_changes[3].old_size, kLineDoubleBottom);
}

TEST_F(EngineTest, TabsFollowTheRulerAndTheLineWidth) {
    struct Case {
        std::string bytes;
        int column;
    };
    // With all stops cleared, a tab runs to column 79. Setting a stop at column 4 makes it the
    // first one reached, and clearing the one at 8 sends the tab on to 16. A double-width line has
    // 40 columns, so tabs from column 32 stop at 39.
    const Case cases[] = {
        {"\t", 8},
        {"\t\t", 16},
        {"\x1b[3g\t", 79},
        {"\x1b[1;5H\x1bH\x1b[1;1H\t", 4},
        {"\x1b[1;9H\x1b[0g\x1b[1;1H\t", 16},
        {"\x1b#6\x1b[1;33H\t\t", 39},
    };
    for (const Case& c : cases) {
        start(Family::vt);
        feed_bytes(c.bytes);
        EXPECT_EQ(screen.cursor_column(), c.column) << c.bytes.substr(1);
    }
}

TEST_F(EngineTest, TabToTheLastColumnLeavesTheNextCharacterThere) {
    feed_bytes("\x1b[3g\tZ");
    EXPECT_EQ(cell(0, 79), 'Z');
    EXPECT_EQ(cursor(), std::make_pair(0, 79));
}

TEST_F(EngineTest, LockedUserFeaturesRefuseTabChanges) {
    start(Family::vt, {0x0040, 0x3001, 0});
    // If the changes were obeyed, the tab would stop at column 3; ending on 8 shows that both the
    // clear and the set were refused.
    feed_bytes("\x1b[3g\x1b[1;4H\x1bH\x1b[1;1H\t");
    EXPECT_EQ(screen.cursor_column(), 8);
}

TEST_F(EngineTest, PcAnsiBackTabCountsStops) {
    start(Family::ansi);
    screen.clear_all_tab_stops();
    for (const int c : {7, 15, 23}) {
        // set_cursor takes the column first, the reverse of the pair returned by cursor().
        screen.set_cursor(c, 0);
        screen.set_tab_stop();
    }
    // Each case starts in column 30, with stops at 7, 15 and 23. One step back reaches 23 and two
    // reach 15; nine run out of stops and end in column 0.
    const std::pair<std::string, int> cases[] = {
        {"\x1b[1;31H\x1b[2Z", 15}, {"\x1b[1;31H\x1b[Z", 23}, {"\x1b[1;31H\x1b[9Z", 0}};
    for (const auto& [bytes, column] : cases) {
        feed_bytes(bytes);
        EXPECT_EQ(screen.cursor_column(), column) << bytes.substr(1);
    }
}

TEST_F(EngineTest, PcAnsiCharacterByCodeIsShownUnmapped) {
    start(Family::ansi);
    feed_bytes("\x1b[12m\x1b[65g\x1b[g");
    EXPECT_EQ(cell(0, 0), 'A');
    EXPECT_EQ(cell(0, 1), ' ');
    // Typed normally under the same SGR 12, A is 0x41 and shows as 0xC1, with the high bit set.
    // The character by code above skipped that mapping.
    feed_bytes("A");
    EXPECT_EQ(cell(0, 2), 0xC1);
}

} // namespace
} // namespace trmvue32::testing
