// What a window sends to its display: only the parts that were drawn, once for all the DCs
// open on it, nothing when nothing was drawn; a scroll moves what is shown and the parts
// still to be sent with it. Read from the headless presenter's log of sends.
#include "recorder.h"
#include "testing/user_input.h"

#include "display/display_backend.h"
#include "user/damage.h"
#include "win/gdi.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kvt::user::tests;
using kvt::user::HeadlessSend;

namespace {

// RECT has no comparison of its own; as text, two rectangles can be compared with EXPECT_EQ and a
// failure shows their coordinates.
std::string text(const RECT& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

// Parts are joined in their order, so comparing two texts checks count and order as well as
// coordinates. No parts give an empty string.
std::string text(const std::vector<RECT>& parts) {
    std::string s;
    for (const RECT& r : parts) s += text(r);
    return s;
}

class PresentDamage : public ::testing::Test {
  protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = recording_proc;
        wc.lpszClassName = "Damage";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        ASSERT_TRUE(RegisterClassA(&wc));
        // A popup without a frame: client and window coordinates are the same.
        hwnd = CreateWindowExA(0, "Damage", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400, nullptr,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        kvt::testing::pump_messages();
        // Taking the sends empties the log, so each test starts from nothing and counts only what
        // it caused itself.
        sends(); // the first paint
    }
    std::vector<HeadlessSend> sends() { return kvt::display::take_headless_sends(hwnd); }

    // One cell of text as the terminal draws it: opaque, clipped to the cell.
    void draw_cell(HDC dc, const RECT& cell) {
        // The opaque flag fills the whole cell behind the glyph, so the damage is the full cell
        // whatever the shape of the letter.
        ExtTextOutA(dc, int(cell.left), int(cell.top), ETO_OPAQUE | ETO_CLIPPED, &cell, "W", 1,
                    nullptr);
    }
    HWND hwnd = nullptr;
};

TEST_F(PresentDamage, OneCellChangedSendsThatCellOnly) {
    const RECT cell{80, 48, 88, 64};
    HDC dc = GetDC(hwnd);
    draw_cell(dc, cell);
    ReleaseDC(hwnd, dc);
    // The log is read after ReleaseDC because drawing is sent when the last DC on the window is
    // released, not at each call.
    std::vector<HeadlessSend> sent = sends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].moved);
    EXPECT_EQ(text(sent[0].parts), text(std::vector<RECT>{cell}));
}

TEST_F(PresentDamage, EachKindOfDrawingSendsWhereItDrew) {
    struct Case {
        const char* what;
        void (*draw)(HDC);
        RECT expected;
    };
    // Expected right and bottom edges are exclusive. PatBlt and BitBlt take a width and height, so
    // 100, 50, 4, 16 becomes {100, 50, 104, 66}. In the last row 630 + 40 and 390 + 40 pass the
    // surface and are cut to 640 and 400.
    const Case cases[] = {
        {"FillRect",
         [](HDC dc) {
             RECT r{10, 20, 30, 25};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         {10, 20, 30, 25}},
        {"PatBlt", [](HDC dc) { PatBlt(dc, 100, 50, 4, 16, DSTINVERT); }, {100, 50, 104, 66}},
        {"BitBlt inside the window",
         [](HDC dc) { BitBlt(dc, 0, 16, 64, 32, dc, 0, 0, SRCCOPY); },
         {0, 16, 64, 48}},
        {"InvertRect",
         [](HDC dc) {
             RECT r{5, 5, 9, 9};
             InvertRect(dc, &r);
         },
         {5, 5, 9, 9}},
        {"SetPixel", [](HDC dc) { SetPixel(dc, 300, 200, RGB(1, 2, 3)); }, {300, 200, 301, 201}},
        {"clipped to the window",
         [](HDC dc) { PatBlt(dc, 630, 390, 40, 40, BLACKNESS); },
         {630, 390, 640, 400}},
    };
    for (const Case& c : cases) {
        // A DC for each case makes each drawing a send of its own; under one shared DC they would
        // be gathered into a single send.
        HDC dc = GetDC(hwnd);
        c.draw(dc);
        ReleaseDC(hwnd, dc);
        std::vector<HeadlessSend> sent = sends();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(text(sent[0].parts), text(std::vector<RECT>{c.expected})) << c.what;
    }
}

// The exact box of a line is left open: it must contain the 50 by 10 span between the end points,
// but stay under 60 wide and 20 high, so that sending a much larger area fails.
TEST_F(PresentDamage, ALineDrawnSendsAtMostItsPensReach) {
    HDC dc = GetDC(hwnd);
    MoveToEx(dc, 100, 100, nullptr);
    LineTo(dc, 150, 110);
    ReleaseDC(hwnd, dc);
    std::vector<HeadlessSend> sent = sends();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].parts.size(), 1u);
    const RECT r = sent[0].parts[0];
    EXPECT_LE(r.left, 100);
    EXPECT_GE(r.right, 150);
    EXPECT_LE(r.top, 100);
    EXPECT_GE(r.bottom, 110);
    EXPECT_LT(r.right - r.left, 60);
    EXPECT_LT(r.bottom - r.top, 20);
}

TEST_F(PresentDamage, NothingDrawnSendsNothing) {
    HDC dc = GetDC(hwnd);
    // Reading a pixel through a DC must not count as drawing.
    GetPixel(dc, 1, 1);
    ReleaseDC(hwnd, dc);
    // FALSE keeps BeginPaint from erasing; an erase with the class's white brush would itself be
    // drawing and cause a send.
    InvalidateRect(hwnd, nullptr, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    EXPECT_TRUE(sends().empty());
}

TEST_F(PresentDamage, DcsOpenTogetherAreSentOnceWhenTheLastIsReleased) {
    HDC outer = GetDC(hwnd);
    draw_cell(outer, RECT{0, 0, 8, 16});
    HDC inner = GetDC(hwnd);
    draw_cell(inner, RECT{160, 320, 168, 336});
    ReleaseDC(hwnd, inner);
    // Releasing the inner DC leaves the outer one open, so even the inner cell has to wait.
    EXPECT_TRUE(sends().empty()) << "sent while another DC still draws";
    // This cell touches the first one, so {0, 0, 8, 16} and {8, 0, 16, 16} arrive as the single
    // part {0, 0, 16, 16}.
    draw_cell(outer, RECT{8, 0, 16, 16});
    ReleaseDC(hwnd, outer);
    std::vector<HeadlessSend> sent = sends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0].parts), text(std::vector<RECT>{{0, 0, 16, 16}, {160, 320, 168, 336}}));
}

TEST_F(PresentDamage, PaintSendsWhatItDrewNotItsWholeUpdateRegion) {
    // The whole window becomes the update region, without an erase, so the one cell drawn below is
    // the only damage.
    InvalidateRect(hwnd, nullptr, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    draw_cell(dc, RECT{40, 40, 48, 56});
    EndPaint(hwnd, &ps);
    std::vector<HeadlessSend> sent = sends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(text(sent[0].parts), text(std::vector<RECT>{{40, 40, 48, 56}}));
}

TEST_F(PresentDamage, ScrollMovesWhatIsShownAndWhatWaitsToBeSent) {
    HDC held = GetDC(hwnd);
    draw_cell(held, RECT{0, 32, 8, 48}); // drawn, not sent yet
    const RECT area{0, 0, 640, 384};
    // The flags are 0, so the scroll neither invalidates nor erases the uncovered rows, and no
    // paint adds to the log.
    ScrollWindowEx(hwnd, 0, -16, &area, &area, nullptr, nullptr, 0);
    // The move is sent at once, although the held DC is still open and its cell still waits.
    std::vector<HeadlessSend> sent = sends();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].moved);
    EXPECT_EQ(sent[0].dx, 0);
    EXPECT_EQ(sent[0].dy, -16);
    // The part is where the moved pixels land: 384 rows shifted up by 16 fill rows 0 to 368. The
    // last 16 rows of the area receive nothing from the scroll.
    EXPECT_EQ(text(sent[0].parts), text(std::vector<RECT>{{0, 0, 640, 368}}));
    ReleaseDC(hwnd, held);
    sent = sends();
    ASSERT_EQ(sent.size(), 1u);
    // The waiting cell was drawn at rows 32 to 48 and its pixels moved up by 16, so its damage has
    // to follow to rows 16 to 32. Sent at the old place, it would leave the new text off the
    // display.
    EXPECT_EQ(text(sent[0].parts), text(std::vector<RECT>{{0, 16, 8, 32}}));
}

TEST_F(PresentDamage, CaretBlinkSendsTheCaretOnly) {
    // With the clock under the test's control, the blink falls due when the clock is advanced by
    // one blink time, without a real wait.
    kvt::testing::use_fake_clock();
    ASSERT_TRUE(CreateCaret(hwnd, nullptr, 8, 16));
    ASSERT_TRUE(SetCaretPos(24, 32));
    ASSERT_TRUE(ShowCaret(hwnd));
    kvt::testing::advance_clock(std::chrono::milliseconds(GetCaretBlinkTime()));
    kvt::testing::pump_messages();
    std::vector<HeadlessSend> sent = sends();
    ASSERT_GE(sent.size(), 2u); // shown, then blinked off
    // A caret of 8x16 at (24, 32) covers {24, 32, 32, 48}, both when it appears and when it goes.
    for (const HeadlessSend& s : sent)
        EXPECT_EQ(text(s.parts), text(std::vector<RECT>{{24, 32, 32, 48}}));
    DestroyCaret();
}

// The plan of a present, checked by hand: the rectangles are the damage's own while few,
// the box once the damage covers half of the surface, at most eight covering it all when
// there are many.
TEST(PresentPlan, FewPartsStayManyMergeMostOfTheWindowIsOneBox) {
    const SIZE size{640, 400};
    using kvt::gdi::Region;
    EXPECT_TRUE(kvt::user::present_plan(Region(), size).empty());
    // Two small cells far apart: one box around them would send over a hundred times the pixels
    // that changed, so they stay separate.
    const std::vector<RECT> two{{0, 0, 8, 16}, {100, 200, 108, 216}};
    EXPECT_EQ(text(kvt::user::present_plan(Region::from_rects(two), size)), text(two));
    // Two bands of 640x150 cover 192000 of 256000 pixels, three quarters of the surface, so the
    // plan is one box that takes in the untouched middle too.
    EXPECT_EQ(
        text(kvt::user::present_plan(
            Region::from_rects(std::vector<RECT>{{0, 0, 640, 150}, {0, 250, 640, 400}}), size)),
        text(std::vector<RECT>{{0, 0, 640, 400}}));
    std::vector<RECT> scattered;
    // Forty rectangles of 8x5 that never touch, the last at {624, 390, 632, 395}, still inside the
    // surface. Together they cover only 1600 pixels, far below half, so it is their number that
    // forces merging.
    for (int i = 0; i < 40; ++i) scattered.push_back(RECT{i * 16, i * 10, i * 16 + 8, i * 10 + 5});
    const Region damage = Region::from_rects(scattered);
    std::vector<RECT> parts = kvt::user::present_plan(damage, size);
    EXPECT_LE(parts.size(), 8u);
    // What remains after subtracting the parts is damage that would not be sent. The parts may
    // cover more than the damage, but never less.
    EXPECT_TRUE(damage.subtracted(Region::from_rects(parts)).empty()) << "a part left out";
}

} // namespace
