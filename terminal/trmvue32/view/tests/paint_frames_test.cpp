// Paint coalescing: received data that comes within a display frame of the last paint is only
// marked, and painted by the frame timer; what the window then shows is what a full repaint
// from the model shows (no change lost between the marks and the paint).
#include "pixels.h"
#include "term_view_feed_fake_link.h"
#include "view_fixture.h"

#include "display/display_backend.h"
#include "gdi/region.h"
#include "testing/user_input.h"

#include <chrono>

namespace trmvue32::testing {
namespace {

class PaintFramesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rig.view->set_session_link(&link);
        rig.size_client(80, 24);
    }
    void receive(const std::string& data) {
        rig.view->FeedReceived(0, int(data.size()), bytes_of(data), false);
    }
    bool drew(const std::string& text) {
        for (const auto& run : rig.view->runs)
            if (run.text.find(text) != std::string::npos) return true;
        return false;
    }
    // Lets the program run until the frame timer has had its turn.
    void wait_frames(int frames) {
        const DWORD until = GetTickCount() + DWORD(frames) * TermView::kFrameMs + 5;
        while (GetTickCount() < until) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            kvt::testing::pump_messages();
        }
    }
    Pixels shown() {
        return client_pixels(rig.window, 80 * rig.view->cell_width(), 24 * rig.view->cell_height());
    }
    ViewRig<> rig;
    FakeLink link;
};

TEST_F(PaintFramesTest, DataWithinAFrameIsPaintedOnceByTheFrameTimer) {
    wait_frames(2);
    receive("first\r\n");
    EXPECT_TRUE(drew("first")) << "a feed long after the last paint is painted at once";
    EXPECT_FALSE(rig.view->paint_pending());

    rig.view->runs.clear();
    const DWORD start = GetTickCount();
    std::string stream;
    for (int i = 0; i < 60; ++i) stream += "line " + std::to_string(i) + "\r\n";
    // Scrolling, a scroll region, cursor addressing and erasing, in small buffers.
    stream += "\x1b[5;10r\x1b[10;1Hregion\n\n\x1b[r\x1b[2;30Haddressed\x1b[3;1H\x1b[K";
    for (std::size_t at = 0; at < stream.size(); at += 40) receive(stream.substr(at, 40));
    if (GetTickCount() - start < TermView::kFrameMs) {
        EXPECT_TRUE(rig.view->runs.empty()) << "nothing is painted within the frame";
        EXPECT_TRUE(rig.view->paint_pending());
    }
    wait_frames(2);
    EXPECT_FALSE(rig.view->paint_pending()) << "painted at the latest a frame after the data";
    EXPECT_TRUE(drew("addressed"));
    const Pixels after_frames = shown();
    rig.view->RepaintClient();
    EXPECT_TRUE(after_frames == shown()) << "the frame's paint shows the model as it is";
}

// What a frame sends to the display: the rows it changed and the caret, in one present (the
// caret's leaving its cell as the data starts may be one more, of that cell alone); never
// the whole window, nor the rows that did not change.
TEST_F(PaintFramesTest, AFrameIsOnePresentOfTheChangedRowsAndTheCaret) {
    using kvt::gdi::Region;
    kvt::testing::use_fake_clock();
    rig.view->SetFocusCaret();
    receive("\x1b[H\x1b[2J");
    kvt::testing::advance_clock(std::chrono::milliseconds(100));
    kvt::testing::pump_messages();
    kvt::display::take_headless_sends(rig.window);

    kvt::testing::advance_clock(std::chrono::milliseconds(100));
    receive("\x1b[3;5HAB\x1b[6;1HXYZ");
    const std::vector<kvt::user::HeadlessSend> sent = kvt::display::take_headless_sends(rig.window);
    ASSERT_FALSE(sent.empty()) << "the frame was painted at once";
    ASSERT_LE(sent.size(), 2u);

    // Client cells in the window's coordinates, where the display's rectangles are.
    RECT window{};
    GetWindowRect(rig.window, &window);
    POINT client{0, 0};
    ClientToScreen(rig.window, &client);
    const int cw = rig.view->cell_width(), ch = rig.view->cell_height();
    auto cells = [&](int row, int first, int last) {
        const LONG x = client.x - window.left, y = client.y - window.top;
        return Region(x + first * cw, y + row * ch, x + (last + 1) * cw, y + (row + 1) * ch);
    };
    const Region frame = Region::from_rects(sent.back().parts);
    EXPECT_TRUE(cells(2, 4, 5).subtracted(frame).empty()) << "row 3 changed";
    EXPECT_TRUE(cells(5, 0, 2).subtracted(frame).empty()) << "row 6 changed";
    EXPECT_FALSE(cells(5, 3, 3).intersected(frame).empty()) << "the caret's new cell";
    EXPECT_TRUE(cells(10, 0, 79).intersected(frame).empty()) << "an unchanged row was sent";
    if (sent.size() == 2) {
        const RECT caret = Region::from_rects(sent.front().parts).bounds();
        EXPECT_LE(caret.right - caret.left, cw);
        EXPECT_LE(caret.bottom - caret.top, ch);
    }
}

// A window narrower than the screen follows the cursor sideways; buffers that come within a
// frame move the cursor to and fro, but the window follows once, at the frame's paint, where
// the cursor then is (each scroll moves and repaints the window).
TEST_F(PaintFramesTest, TheWindowFollowsTheCursorOnceAFrame) {
    kvt::testing::use_fake_clock();
    rig.size_client(40, 24);
    rig.view->OnSize();
    auto scrolls = [&] {
        int n = 0;
        for (const auto& sent : kvt::display::take_headless_sends(rig.window)) n += sent.moved;
        return n;
    };
    kvt::testing::advance_clock(std::chrono::milliseconds(100));
    receive("\x1b[1;71Hright");
    kvt::testing::pump_messages();
    EXPECT_GT(rig.view->horizontal_offset(), 0) << "the first frame follows the cursor";
    scrolls();

    receive("\rleft");
    receive("\x1b[1;71Hagain");
    EXPECT_EQ(scrolls(), 0) << "within the frame the window stays";
    kvt::testing::advance_clock(std::chrono::milliseconds(100));
    kvt::testing::pump_messages();
    EXPECT_LE(scrolls(), 1) << "at the frame, at most one move";
    EXPECT_GT(rig.view->horizontal_offset(), 0);
    EXPECT_FALSE(rig.view->paint_pending());
}

} // namespace
} // namespace trmvue32::testing
