// The view's scrolling against a headless window: the scroll-bar messages move the window into
// the scroll-back and paint it from there, Page Down at the end changes nothing, and clearing
// the buffer forgets the history.
#include "view_fixture.h"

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

} // namespace
} // namespace trmvue32::testing
