// The view's window side: fitting the main window, the visible area, the caret, and saving the
// screen or buffer to a file.
#include "view_fixture.h"

#include "win/kernel.h"

#include "testing/testing.h"

namespace trmvue32::testing {
namespace {

TEST(ViewWindow, FitForWideScreenTakesScreenWidthAndHorizontalBar) {
    ViewRig<> rig;
    rig.view->SelectFonts("Host Termora", cell_size_of(32, 16), 0);
    rig.view->screen().set_size(24, 132);
    ASSERT_GT(rig.view->cell_width() * 132, GetSystemMetrics(SM_CXSCREEN));
    rig.view->FitWindow();
    RECT rect{};
    GetWindowRect(rig.window, &rect);
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXSCREEN));
    const int expected = std::min(GetSystemMetrics(SM_CYSCREEN), rig.view->OuterHeight(24, 1)) +
                         GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(rect.bottom - rect.top,
              std::min(expected, GetSystemMetrics(SM_CYSCREEN) + GetSystemMetrics(SM_CYHSCROLL)));
}

TEST(ViewWindow, VisibleAreaFollowsTheClientAndScreen) {
    ViewRig<> rig;
    rig.size_client(40, 10);
    EXPECT_EQ(rig.view->visible_columns(), 40);
    EXPECT_EQ(rig.view->visible_rows(), 10);
    EXPECT_EQ(rig.view->view_width(), 40 * rig.view->cell_width());
    rig.size_client(200, 60);
    EXPECT_EQ(rig.view->visible_columns(), 80);
    EXPECT_EQ(rig.view->visible_rows(), 24);
}

TEST(ViewWindow, ResizedToTenRowsShowsTheBottomOfTheScreen) {
    ViewRig<> rig;
    rig.size_client(80, 10);
    rig.view->OnSize();
    EXPECT_EQ(rig.view->max_vertical_offset(), 14);
    EXPECT_EQ(rig.view->vertical_offset(), 14);
}

TEST(ViewWindow, UnderlineCaretSitsInTheCellsLastFifth) {
    ViewRig<> rig;
    rig.view->SelectFonts("Host Termora", cell_size_of(16, 8), 0);
    ASSERT_EQ(rig.view->cell_height(), 16);
    SetFocus(rig.window);
    rig.view->set_caret_wanted(true);
    rig.view->CreateCursorCaret(false);
    rig.feed("\x1b[3;5H");
    rig.view->PlaceCaret();
    POINT at{};
    GetCaretPos(&at);
    EXPECT_EQ(at.x, 4 * rig.view->cell_width());
    EXPECT_EQ(at.y, 2 * 16 + 13);
    rig.view->CreateCursorCaret(true);
    rig.view->PlaceCaret();
    GetCaretPos(&at);
    EXPECT_EQ(at.y, 2 * 16);
}

// A window taller than the screen shows at most the screen's rows, also while it looks at the
// scroll-back; below them lies a blank band. Scrolled back (before or after the window grew),
// the cursor's row falls into that band or beyond the window: the caret is then drawn nowhere on
// the client area, and back at the live screen it marks the cursor's cell again.
TEST(ViewWindow, NoCaretOutsideTheShownCellsWhileScrolledBack) {
    const struct {
        int lines_up_before, rows_after, lines_up_after, page_ups;
    } cases[] = {{5, 60, 0, 0}, {0, 60, 5, 0}, {0, 30, 3, 0},
                 {3, 40, 2, 0}, {0, 60, 0, 1}, {10, 24, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "up " << c.lines_up_before << ", " << c.rows_after << " rows, up "
                     << c.lines_up_after << ", pages " << c.page_ups);
        ViewRig<> rig;
        SetFocus(rig.window);
        rig.view->set_caret_wanted(true);
        rig.view->CreateCursorCaret(false);
        std::string lines = "\x1b[H\x1b[2J";
        for (int i = 1; i <= 60; ++i) lines += std::to_string(i) + "\r\n";
        rig.feed(lines + "a_b__c $ ");
        rig.view->UpdateAfterFeed();
        rig.size_client(80, 24);
        rig.view->OnSize();
        auto scroll = [&](int code, int times) {
            for (int i = 0; i < times; ++i) rig.view->OnVScroll(code, 0);
        };
        scroll(SB_LINEUP, c.lines_up_before);
        rig.size_client(80, c.rows_after);
        rig.view->OnSize();
        scroll(SB_LINEUP, c.lines_up_after);
        scroll(SB_PAGEUP, c.page_ups);
        const int w = rig.view->cell_width(), h = rig.view->cell_height();
        RECT client{};
        GetClientRect(rig.window, &client);
        POINT at{};
        GetCaretPos(&at);
        // The underline caret: the cell's last fifth, one cell wide.
        const bool on_client =
            at.x + w > 0 && at.y + h / 5 > 0 && at.x < client.right && at.y < client.bottom;
        EXPECT_FALSE(on_client) << "the caret at " << at.x << "," << at.y << " of a "
                                << client.right << "x" << client.bottom << " client";
        scroll(SB_LINEDOWN, 200);
        GetCaretPos(&at);
        EXPECT_EQ(at.x, 9 * w);
        EXPECT_EQ(at.y, 23 * h + h - h / 5);
    }
}

TEST(ViewWindow, ColumnToPixelCountsBoldAndDoubleCells) {
    ViewRig<> rig;
    rig.feed("ab\x1b[1mcd\x1b[m");
    const int w = rig.view->cell_width();
    const int bold = rig.view->bold_cell_width();
    EXPECT_EQ(rig.view->ColumnToPixel(0, 4), 2 * w + 2 * bold);
    rig.feed("\x1b#6");
    EXPECT_EQ(rig.view->ColumnToPixel(0, 2), 4 * w);
}

TEST(ViewWindow, SaveAppendsScreenOrWholeBuffer) {
    ViewRig<> rig;
    rig.feed("one\r\ntwo");
    ASSERT_TRUE(rig.view->SaveScreenToFile("C:\\SAVED.TXT", false));
    const std::string once = kvt::testing::read_file(kvt::testing::root_dir() + "/c/SAVED.TXT");
    const std::size_t line = 80 + 2;
    ASSERT_EQ(once.size(), 24 * line);
    EXPECT_EQ(once.substr(0, 5), "one  ");
    EXPECT_EQ(once.substr(line, 3), "two");
    EXPECT_EQ(once.substr(line - 2, 2), "\r\n");
    ASSERT_TRUE(rig.view->SaveScreenToFile("C:\\SAVED.TXT", false));
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/SAVED.TXT"), once + once);

    // The whole buffer before the ring is full: from line 0 to the last screen line.
    rig.feed("\x1b[24;1H\n\n\n");
    ASSERT_TRUE(rig.view->SaveScreenToFile("C:\\BUFFER.TXT", true));
    const std::string buffer = kvt::testing::read_file(kvt::testing::root_dir() + "/c/BUFFER.TXT");
    EXPECT_EQ(buffer.size(), (24 + 3) * line);
    EXPECT_EQ(buffer.substr(0, 3), "one");
    EXPECT_FALSE(rig.view->screen().direct_addressing());
}

TEST(ViewWindow, SaveToAnUnopenableFileWritesNothing) {
    ViewRig<> rig;
    EXPECT_FALSE(rig.view->SaveScreenToFile("C:\\NO\\SUCH\\DIR\\X.TXT", false));
}

} // namespace
} // namespace trmvue32::testing
