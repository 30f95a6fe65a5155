// The view's scrolling against a headless window: the scroll-bar messages move the window into
// the scroll-back and paint it from there, Page Down at the end changes nothing, every change
// of size or scroll position leaves what a full repaint shows, and clearing the buffer
// forgets the history.
#include "pixels.h"
#include "view_fixture.h"

#include <functional>
#include <string>

namespace trmvue32::testing {
namespace {

class ScrollTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ShowWindow(rig.window, SW_SHOW);
        rig.size_client(80, 24);
        for (int i = 0; i < 54; ++i) rig.feed("line " + std::to_string(i) + "\r\n");
        rig.view->FlushScroll();
        rig.view->ScrollView(kScrollRecompute, 0, true);
    }
    int bar() { return GetScrollPos(rig.window, SB_VERT); }
    std::string painted_row(int row) {
        for (const DrawnRun& r : rig.view->runs)
            if (r.y == row * rig.view->cell_height() && r.x == 0)
                return r.text.substr(0, r.text.find_last_not_of(' ') + 1);
        return "<none>";
    }
    ViewRig<> rig;
};

TEST_F(ScrollTest, ScrollBarMovesIntoTheScrollBackAndPaintsFromIt) {
    ScreenModel& s = rig.view->screen();
    ASSERT_EQ(s.history_count(), 31);
    EXPECT_EQ(bar(), 31);

    rig.view->clear();
    rig.view->OnVScroll(SB_THUMBPOSITION, 0);
    EXPECT_EQ(s.history_count(), 0);
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(painted_row(0), "line 0") << "the oldest line is painted at the top";

    rig.view->OnVScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(s.history_count(), 1);
    rig.view->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(bar(), 24);
    rig.view->OnVScroll(SB_PAGEDOWN, 0);
    rig.view->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(bar(), 31) << "held at the live screen";
    rig.view->OnVScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(bar(), 31);
    EXPECT_EQ(s.history_count(), 31);
    rig.view->OnVScroll(SB_PAGEUP, 0);
    EXPECT_EQ(bar(), 8);
}

TEST_F(ScrollTest, ClearBufferForgetsTheHistory) {
    rig.view->OnVScroll(SB_THUMBPOSITION, 5);
    rig.view->ClearBuffer();
    ScreenModel& s = rig.view->screen();
    EXPECT_EQ(s.history_count(), 0);
    EXPECT_EQ(s.ring_top(), 0);
    EXPECT_FALSE(s.ring_full());
    EXPECT_EQ(s.cursor_row(), 0);
    EXPECT_EQ(s.cursor_column(), 0);
    EXPECT_EQ(bar(), 0);
    for (int line = 0; line < s.total_lines(); ++line) ASSERT_EQ(s.character(line, 0), ' ') << line;
}

// After every change of size or scroll position the window shows what a full repaint from
// the model shows, also while its client area is taller than the screen's rows (a window
// dragged larger, or maximised): the blank band below the cells never moves into them.
TEST(ScrollAndResize, EveryChangeLeavesWhatAFullRepaintShows) {
    ViewRig<> rig;
    ShowWindow(rig.window, SW_SHOW);
    TermView& view = *rig.view;
    // The program's window class redraws the whole window when its size changes.
    auto resize = [&](int columns, int rows) {
        rig.size_client(columns, rows);
        view.OnSize();
        InvalidateRect(rig.window, nullptr, FALSE);
    };
    auto click = [&](int code, int times) {
        for (int i = 0; i < times; ++i) view.OnVScroll(code, 0);
    };
    auto host = [&](const std::string& bytes) {
        rig.feed(bytes);
        view.UpdateAfterFeed();
    };
    resize(80, 30);
    for (int i = 1; i <= 60; ++i) host(std::to_string(i) + "\r\n");
    host("$ ");
    const struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"five clicks up", [&] { click(SB_LINEUP, 5); }},
        {"maximised", [&] { resize(100, 40); }},
        {"five clicks down", [&] { click(SB_LINEDOWN, 5); }},
        {"a page up", [&] { click(SB_PAGEUP, 1); }},
        {"restored", [&] { resize(80, 30); }},
        {"three clicks down", [&] { click(SB_LINEDOWN, 3); }},
        {"the host's next line", [&] { host("61\r\n$ "); }},
        {"dragged to the screen's height", [&] { resize(80, 24); }},
        {"two clicks up and two down", [&] { click(SB_LINEUP, 2), click(SB_LINEDOWN, 2); }},
    };
    for (const Step& step : steps) {
        step.act();
        UpdateWindow(rig.window);
        RECT client{};
        GetClientRect(rig.window, &client);
        const Pixels shown = client_pixels(rig.window, client.right, client.bottom);
        InvalidateRect(rig.window, nullptr, FALSE);
        UpdateWindow(rig.window);
        EXPECT_TRUE(shown == client_pixels(rig.window, client.right, client.bottom))
            << "after " << step.name << " the window differs from a full repaint";
    }
    EXPECT_EQ(view.screen().row_text(view.screen().cursor_row()).substr(0, 2), "$ ");
}

// A scrolling region moves its rows as pixels: a line feed at the region's bottom paints only
// the row the cursor left and fills the line that came in. After every step the window shows
// what a full repaint from the model shows: with colours erasing in the current background,
// text left on the cursor's row before the line feed, reverse indexes at the region's top and
// at the whole screen's, a window taller than the screen, one shorter (the region partly out
// of it) and one scrolled back (where every row of the region is painted from the model).
TEST(ViewRegionScroll, EveryStepLeavesWhatAFullRepaintShows) {
    ViewRig<> rig;
    ShowWindow(rig.window, SW_SHOW);
    rig.profile.colour_palette = 1;
    rig.view->ViewApplyProfile(rig.profile, 0);
    TermView& view = *rig.view;
    auto resize = [&](int columns, int rows) {
        rig.size_client(columns, rows);
        view.OnSize();
        InvalidateRect(rig.window, nullptr, FALSE);
    };
    auto host = [&](const std::string& bytes) {
        rig.feed(bytes);
        view.UpdateAfterFeed();
    };
    resize(80, 24);
    for (int i = 1; i <= 40; ++i) host(std::to_string(i) + "\r\n");
    host("\x1b[H\x1b[2Jtop\x1b[24;1Hbottom\x1b[3;22r\x1b[22;1H");
    const auto lines = [](int first, int count, const std::string& sgr) {
        std::string out;
        for (int i = first; i < first + count; ++i)
            out += sgr + "line " + std::to_string(i) + "\x1b[0m\r\n";
        return out;
    };
    const struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"lines through the region", [&] { host(lines(1, 30, "")); }},
        {"coloured lines and a coloured erase",
         [&] { host(lines(31, 5, "\x1b[33;44m") + "\x1b[44m\n\x1b[0m"); }},
        {"text on the cursor's row, then a line feed", [&] { host("unfinished\n"); }},
        {"reverse indexes at the top", [&] { host("\x1b[3;1H\x1bM\x1bMpushed\x1b[22;1H"); }},
        {"a reverse index at the top of the whole screen",
         [&] { host("\x1b[r\x1b[H\x1bMnew top\x1b[3;22r\x1b[22;1H"); }},
        {"a window taller than the screen",
         [&] {
             resize(80, 40);
             host(lines(36, 8, "\x1b[1m"));
         }},
        {"a window shorter than the screen",
         [&] {
             resize(80, 12);
             host(lines(44, 6, ""));
         }},
        {"scrolled back",
         [&] {
             resize(80, 24);
             view.OnVScroll(SB_LINEUP, 0);
             view.OnVScroll(SB_LINEUP, 0);
             host(lines(50, 4, "\x1b[7m"));
         }},
    };
    for (const Step& step : steps) {
        step.act();
        UpdateWindow(rig.window);
        RECT client{};
        GetClientRect(rig.window, &client);
        const Pixels shown = client_pixels(rig.window, client.right, client.bottom);
        InvalidateRect(rig.window, nullptr, FALSE);
        UpdateWindow(rig.window);
        EXPECT_TRUE(shown == client_pixels(rig.window, client.right, client.bottom))
            << "after " << step.name << " the window differs from a full repaint";
    }

    // At the live screen one line feed at the region's bottom paints the one row it left.
    resize(80, 24);
    view.OnVScroll(SB_BOTTOM, 0);
    host("\x1b[22;1Hlast");
    rig.view->clear();
    host("\n");
    EXPECT_LE(rig.view->text_outputs.size(), 1u)
        << ::testing::PrintToString(rig.view->text_outputs);
}

} // namespace
} // namespace trmvue32::testing
