// Painting the screen model: runs of equal attribute and colour, the selection in reverse
// video, the line-drawing characters, the colours of a run, and jump scrolling that leaves the
// window as a full repaint would draw it.
#include "pixels.h"
#include "view_fixture.h"

namespace trmvue32::testing {
namespace {

class PaintTest : public ::testing::Test {
  protected:
    void SetUp() override { rig.size_client(80, 24); }
    // Matches the pixel top of the row exactly and keeps the drawing order, so index 0 is the run
    // that was drawn first on that row.
    std::vector<DrawnRun> runs_on_row(int row) {
        std::vector<DrawnRun> out;
        for (const DrawnRun& r : rig.view->runs)
            if (r.y == row * rig.view->cell_height()) out.push_back(r);
        return out;
    }
    // Feeding paints as well, so the record is emptied first and afterwards holds one full repaint
    // and nothing else.
    void repaint() {
        rig.view->clear();
        rig.view->RepaintClient();
    }
    ViewRig<> rig;
};

TEST_F(PaintTest, LineInOneAttributeIsOneTextOutput) {
    // Exactly as many characters as the screen has columns, so no blank tail can add a second run
    // to the row.
    rig.feed(std::string(80, 'A'));
    repaint();
    const auto row0 = runs_on_row(0);
    ASSERT_EQ(row0.size(), 1u);
    EXPECT_EQ(row0[0].text, std::string(80, 'A'));
    EXPECT_EQ(row0[0].x, 0);
    // One text output per row of the screen.
    EXPECT_EQ(rig.view->text_outputs.size(), 24u);
}

TEST_F(PaintTest, SelectionSplitsRunsAndShowsReversed) {
    // Fifteen plain and 65 bold characters fill the 80 columns.
    rig.feed(std::string(15, 'a') + "\x1b[1m" + std::string(65, 'b'));
    // Set directly, without a mouse or keys: the mode, then the anchor's column and row (10, 0)
    // and the end's (20, 0).
    rig.view->selection_ = {kSelectBlockMode, true, 10, 0, 20, 0};
    repaint();
    const auto row0 = runs_on_row(0);
    ASSERT_EQ(row0.size(), 4u);
    struct Expected {
        int length;
        std::uint8_t attribute;
    };
    // The attribute changes at column 15 and the selection at 10 and 20, so the row splits into 10
    // + 5 + 5 + 60 cells. The two middle runs are reversed, and the second of them keeps its bold.
    const Expected expected[] = {
        {10, 0}, {5, kAttrReverse}, {5, kAttrBold | kAttrReverse}, {60, kAttrBold}};
    int x = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(int(row0[i].text.size()), expected[i].length);
        // The low byte holds the attributes; the high byte, which carries colours, is masked off.
        EXPECT_EQ(row0[i].attribute_word & 0xFF, expected[i].attribute);
        EXPECT_EQ(row0[i].x, x);
        x += expected[i].length * rig.view->cell_width();
    }
}

TEST_F(PaintTest, LineSelectionStopsAtLastNonBlank) {
    rig.feed("hello");
    // The selection reaches column 40, but the text ends at 5. Only "hello" is reversed, and the
    // blanks after it form the second run.
    rig.view->selection_ = {kSelectLineMode, true, 0, 0, 40, 0};
    repaint();
    const auto row0 = runs_on_row(0);
    ASSERT_EQ(row0.size(), 2u);
    EXPECT_EQ(row0[0].text, "hello");
    EXPECT_EQ(row0[0].attribute_word & kAttrReverse, kAttrReverse);
    EXPECT_EQ(row0[1].attribute_word & kAttrReverse, 0);
}

TEST_F(PaintTest, SelectionOnLaterRowsOfLineMode) {
    rig.feed("first line\r\nsecond line\r\nthird line");
    // From column 6 of row 0 to column 5 of row 2. The first row is taken from its start column to
    // the end of its text, the middle row whole, and the last up to column 5, exclusive: "line",
    // "second line", "third".
    rig.view->selection_ = {kSelectLineMode, true, 6, 0, 5, 2};
    repaint();
    // Joins the reversed runs of a row, so the check doesn't depend on how the selected text is
    // split into runs.
    auto reversed = [&](int row) {
        std::string text;
        for (const DrawnRun& r : runs_on_row(row))
            if (r.attribute_word & kAttrReverse) text += r.text;
        return text;
    };
    EXPECT_EQ(reversed(0), "line");
    EXPECT_EQ(reversed(1), "second line");
    EXPECT_EQ(reversed(2), "third");
}

TEST_F(PaintTest, ScrolledHorizontallyDrawsFromTheOffset) {
    // Half of the 80 columns fit into the window, which leaves 40 to scroll.
    rig.size_client(40, 24);
    rig.feed(std::string(40, 'L') + std::string(40, 'R'));
    // The window shows columns 40-79: the run starts at the left edge.
    rig.view->OnSize();
    rig.view->ScrollView(kScrollToHorizontal, 40, true);
    ASSERT_EQ(rig.view->horizontal_offset(), 40);
    repaint();
    const auto row0 = runs_on_row(0);
    ASSERT_FALSE(row0.empty());
    EXPECT_EQ(row0[0].x, 0);
    EXPECT_EQ(row0[0].text.substr(0, 40), std::string(40, 'R'));
}

TEST_F(PaintTest, JumpScrollFollowsTheScrollRate) {
    rig.view->set_scroll_rate(5);
    // The cursor goes to the bottom row, so each line feed below scrolls the screen by one.
    rig.feed("\x1b[24;1H");
    std::vector<int> pending;
    for (int i = 0; i < 12; ++i) {
        // No carriage return is sent, so the columns add up: ten lines of 6 characters and two of
        // 7 make 74. That is short of 80, so no wrap adds a scroll of its own.
        const std::string line = "line " + std::to_string(i) + "\n";
        // Fed byte by byte with the last argument 0, unlike rig.feed, so the end of a batch is not
        // signalled and the scrolls stay pending.
        for (char c : line) rig.view->parser().Feed(static_cast<unsigned char>(c), 0);
        pending.push_back(rig.view->pending_scrolls());
    }
    // The fifth scroll reaches the rate of 5 and brings the count back to 0. Twelve lines are two
    // full rounds and 2 left over, which UpdateAfterFeed then settles.
    EXPECT_EQ(pending, (std::vector<int>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2}));
    rig.view->UpdateAfterFeed();
    EXPECT_EQ(rig.view->pending_scrolls(), 0);
}

TEST_F(PaintTest, IncrementalPaintingMatchesFullRepaint) {
    rig.view->set_scroll_rate(3);
    std::string text = "\x1b[1;1H";
    // Forty lines on 24 rows scroll many times, and every third has a reversed word, so a row left
    // in the wrong place or with stale attributes changes the pixels.
    for (int i = 0; i < 40; ++i)
        text += "row " + std::to_string(i) + (i % 3 == 0 ? " \x1b[7mrev\x1b[m" : "") + "\r\n";
    // Writes and erases at fixed positions after the scrolling, so that changes to single rows
    // meet rows that have just moved.
    text += "\x1b[5;10Hmid\x1b[20;1H\x1b[2Kcleared";
    rig.feed(text);
    rig.view->UpdateAfterFeed();
    const int w = rig.view->view_width();
    const int h = rig.view->view_height();
    // Must be captured before RepaintClient, which draws over whatever the step-by-step painting
    // left.
    const Pixels incremental = client_pixels(rig.window, w, h);
    rig.view->RepaintClient();
    EXPECT_TRUE(incremental == client_pixels(rig.window, w, h));
}

// A client area a part cell wider and taller than the screen: a repaint clears what lies
// right of the last column and below the last row as well as the cells, so that nothing
// drawn there before (a wider screen's columns) stays.
TEST_F(PaintTest, RepaintClearsWhatLiesBeyondTheCells) {
    const int cw = rig.view->cell_width(), ch = rig.view->cell_height();
    RECT window{};
    GetWindowRect(rig.window, &window);
    // The outer size grows by half a cell each way, and the frame stays as it was, so the client
    // area gains the same half cell.
    MoveWindow(rig.window, 0, 0, window.right - window.left + cw / 2,
               window.bottom - window.top + ch / 2, FALSE);
    rig.view->ComputeVisibleArea();
    RECT client{};
    GetClientRect(rig.window, &client);
    // Without a strip beyond the cells, the count at the end would be 0 for want of pixels to look
    // at.
    ASSERT_GT(client.right, 80 * cw);
    ASSERT_GT(client.bottom, 24 * ch);
    HDC dc = GetDC(rig.window);
    // Black stands for old content: a pixel that the repaint misses stays black.
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(rig.window, dc);
    repaint();
    const Pixels shown = client_pixels(rig.window, int(client.right), int(client.bottom));
    // Taken one pixel inside the last cell, row 23 and column 79. That it isn't black shows that
    // the repaint reached the cells and that the comparison below can tell the two apart.
    const COLORREF blank = shown.at(79 * cw + 1, 23 * ch + 1); // an empty cell
    EXPECT_NE(blank, RGB(0, 0, 0));
    int stale = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            if ((x >= 80 * cw || y >= 24 * ch) && shown.at(x, y) != blank) ++stale;
    EXPECT_EQ(stale, 0);
}

TEST_F(PaintTest, DoubleWidthLineDrawsEachCharacterOverTwoCells) {
    rig.feed("\x1b#6wide");
    repaint();
    const auto row0 = runs_on_row(0);
    ASSERT_FALSE(row0.empty());
    EXPECT_EQ(row0[0].text.substr(0, 4), "wide");
    // A double line has half as many characters as the screen has columns.
    std::size_t characters = 0;
    for (const DrawnRun& r : row0) characters += r.text.size();
    EXPECT_EQ(characters, 40u);
}

TEST_F(PaintTest, BottomHalfOnTheFirstRowBecomesSingle) {
    // Its top half has scrolled away.
    ScreenModel& screen = rig.view->screen();
    // Set in the model directly. Painting corrects the model and not just the picture, since the
    // attribute read back after the repaint has become single.
    screen.set_line_attribute(screen.ring_line_of_row(0), kLineDoubleBottom);
    repaint();
    EXPECT_EQ(rig.view->screen().line_attribute(rig.view->screen().ring_line_of_row(0)),
              kLineSingle);
}

// The word's high byte holds the colours, text in the upper four bits and background in the lower:
// 0x1E is text 1, blue, on background 14, yellow. The low byte holds the attributes.
struct ColourCase {
    int palette;
    bool bold_by_colour;
    bool blink_by_colour;
    std::uint16_t word;
    COLORREF text;
    COLORREF background;
};

TEST(RunColours, FollowPaletteReverseAndColourOptions) {
    const COLORREF bold = RGB(200, 0, 0);
    const COLORREF blink = RGB(0, 0, 200);
    const COLORREF profile_background = RGB(10, 20, 30);
    // With both options on, 0x0005 takes the bold colour, but 0x0007, which adds bit 0x0002, takes
    // the blink colour. In the last case the option is off, so the bold bit leaves the text white.
    const ColourCase cases[] = {
        {2, false, false, 0x1E00, RGB(0, 0, 255), RGB(255, 255, 0)},       // blue on yellow
        {1, false, false, 0x7900, RGB(255, 255, 255), profile_background}, // index 9 -> 0
        {0, false, false, 0x0010, profile_background, RGB(255, 255, 255)}, // reversed
        {0, true, true, 0x0005, bold, profile_background},                 // bold and blink
        {0, true, true, 0x0007, blink, profile_background},
        {0, true, false, 0x0001, bold, profile_background},
        {0, false, true, 0x0004, blink, profile_background},
        {0, false, false, 0x0001, RGB(255, 255, 255), profile_background},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.word);
        // A new rig for each case, so no palette or option carries over from the one before.
        ViewRig<> rig;
        rig.profile.system_colours = 0;
        rig.profile.text_colour = RGB(255, 255, 255);
        rig.profile.background_colour = profile_background;
        rig.profile.bold_in_colour = c.bold_by_colour;
        rig.profile.bold_colour = bold;
        rig.profile.blink_in_colour = c.blink_by_colour;
        rig.profile.blink_colour = blink;
        // The changed profile is handed to the view before the palette is set, and SetRunColours
        // comes last because it works from both.
        rig.view->ViewApplyColours(rig.profile);
        rig.view->set_palette(c.palette);
        rig.view->SetRunColours(c.word);
        EXPECT_EQ(rig.view->run_text_colour(), c.text);
        EXPECT_EQ(rig.view->run_background_colour(), c.background);
    }
}

TEST(RunColours, ReverseScreenTwiceRestoresColours) {
    ViewRig<> rig;
    const COLORREF text = rig.view->text_colour();
    const COLORREF background = rig.view->background_colour();
    // This sequence turns the reversed screen on and the one ending in "l" turns it off; the pair
    // must leave text and background as they began.
    rig.feed("\x1b[?5h");
    EXPECT_EQ(rig.view->text_colour(), background);
    rig.feed("\x1b[?5l");
    EXPECT_EQ(rig.view->text_colour(), text);
    EXPECT_EQ(rig.view->background_colour(), background);
    // Windows erases with the class brush, so it has to follow the view's background or newly
    // exposed areas would show another colour.
    EXPECT_EQ(GetClassLongPtrA(rig.window, GCLP_HBRBACKGROUND),
              reinterpret_cast<LONG_PTR>(rig.view->background_brush()));
}

// Line-drawing characters in a face without them are drawn with a pen.
class LineGlyphTest : public ::testing::Test {
  protected:
    // The face goes into both the profile and the view. The record is cleared last, so anything
    // drawn while the fonts change is not counted.
    void use_face(const char* face, std::uint16_t size) {
        set_field_text(rig.profile.font_face, face);
        rig.profile.font_cell_size = size;
        rig.view->SelectFonts(face, size, 0);
        rig.view->clear();
    }
    ViewRig<> rig;
};

TEST_F(LineGlyphTest, CrossingInSevenByThirteenCell) {
    use_face("Terminal", 0x0D07);
    // The pixel positions below hold for a cell of 7 by 13 only, so any other size ends the test
    // here.
    ASSERT_EQ(rig.view->cell_width(), 7);
    ASSERT_EQ(rig.view->cell_height(), 13);
    ASSERT_TRUE(rig.view->AcquireDC());
    const std::uint8_t cross = 145;
    // Drawing starts one pixel in from the edge, so the strokes cross at x = 1 + 7/2 = 4 and y = 1
    // + 13/2 = 7.
    rig.view->DrawRunAt(&cross, 0, 1, 0, 0, kLineSingle);
    HDC dc = rig.view->dc();
    // Read after the draw, when the run's colours have been set. The DC is held until the last
    // GetPixel is done.
    const COLORREF ink = rig.view->run_text_colour();
    for (int y = 2; y <= 10; ++y) EXPECT_EQ(GetPixel(dc, 4, y), ink) << "y " << y;
    for (int x = 2; x <= 5; ++x) EXPECT_EQ(GetPixel(dc, x, 7), ink) << "x " << x;
    // A point away from both strokes, which a filled cell would fail.
    EXPECT_NE(GetPixel(dc, 1, 2), ink);
    rig.view->ReleaseViewDC();
    // Only the cell-clearing space went out as text.
    EXPECT_EQ(rig.view->text_outputs, std::vector<std::string>{" "});
}

// The special graphics diamond is drawn in every face, the line-drawing one included.
TEST_F(LineGlyphTest, DiamondIsDrawnAsADiamond) {
    for (const char* face : {"Terminal", "Host Termora"}) {
        use_face(face, 0x0D07);
        rig.view->text_outputs.clear();
        ASSERT_TRUE(rig.view->AcquireDC());
        const std::uint8_t diamond = kDiamondGlyph;
        rig.view->DrawRunAt(&diamond, 0, 1, 0, 0, kLineSingle);
        HDC dc = rig.view->dc();
        const COLORREF ink = rig.view->run_text_colour();
        const int w = rig.view->cell_width();
        const int h = rig.view->cell_height();
        // The middle of the cell with its one-pixel offset; an even size has no middle pixel, so
        // it takes the one before. Widths 7 and 8 both give 4, and height 13 gives 7.
        const int cx = 1 + w / 2 - (w % 2 == 0 ? 1 : 0);
        const int cy = 1 + h / 2 - (h % 2 == 0 ? 1 : 0);
        // The middle, the pixel above it and the one to its right are all inked, so the shape has
        // some extent both ways.
        EXPECT_EQ(GetPixel(dc, cx, cy), ink) << face;
        EXPECT_EQ(GetPixel(dc, cx, cy - 1), ink) << face;
        EXPECT_EQ(GetPixel(dc, cx + 1, cy), ink) << face;
        // Not a line: the cell's top and bottom rows and its corners stay clear.
        for (const auto& [x, y] : {std::pair{1, 1}, {w - 1, 1}, {1, h - 2}, {cx, 1}, {1, cy - 2}})
            EXPECT_NE(GetPixel(dc, x, y), ink) << face << " " << x << "," << y;
        rig.view->ReleaseViewDC();
        EXPECT_EQ(rig.view->text_outputs, std::vector<std::string>{" "}) << face;
    }
}

TEST_F(LineGlyphTest, BoxDrawnWithPensOrAsText) {
    // Upper-left, horizontal, upper-right / vertical, blank, vertical / lower-left, lower-right.
    const std::uint8_t box[3][3] = {{143, 148, 142}, {155, ' ', 155}, {144, 148, 141}};
    ScreenModel& screen = rig.view->screen();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // The cursor is set for each cell, so the position doesn't depend on where a write
            // leaves it.
            screen.set_cursor(column, row);
            screen.write_cell(box[row][column]);
        }
    use_face("Terminal", 0x0C08);
    rig.view->clear();
    rig.view->RepaintClient();
    // Every glyph was drawn by a pen after a one-space clear; "x x" keeps its blank.
    int spaces = 0;
    for (const std::string& t : rig.view->text_outputs)
        if (t == " ") ++spaces;
    // Nine cells less the blank one in the middle make eight glyphs, each with its own clearing
    // space.
    EXPECT_GE(spaces, 8);

    use_face("Host Termora", 0x0C08);
    rig.view->RepaintClient();
    ASSERT_GE(rig.view->text_outputs.size(), 3u);
    // In this face the top row goes out as text, with its codes unchanged: 0x8F, 0x94 and 0x8E are
    // 143, 148 and 142.
    EXPECT_EQ(rig.view->text_outputs[0].substr(0, 3), "\x8f\x94\x8e");
}

TEST(PrintRun, LineDrawingBecomesPlainCharacters) {
    // Corners, crossings and junctions become "+", horizontals "-", the vertical "|" and the
    // diamond "*"; an ordinary letter passes through.
    const std::uint8_t codes[] = {141, 145, 146, 150, 151, 154, 155, 'a', kDiamondGlyph};
    EXPECT_EQ(VtView::PrintableText(codes, false), "++--++|a*");
    // With the double-byte flag set, the low codes 1, 6 and 15 are the line-drawing ones, and 141
    // is left alone, since a high byte can be half of a two-byte character there.
    const std::uint8_t double_byte_codes[] = {1, 6, 15, 141};
    EXPECT_EQ(VtView::PrintableText(double_byte_codes, true), "+-|\x8d");
}

} // namespace
} // namespace trmvue32::testing
