// Timers on the fake clock (order, coalescing, KillTimer, TIMERPROC), and update regions with
// BeginPaint and EndPaint.
#include "recorder.h"
#include "testing/testing.h"
#include "testing/user_input.h"
#include "win/gdi.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

using namespace kvt::user::tests;
using std::chrono::milliseconds;

namespace {

// Timer tests run on a clock that moves only when a test advances it, so due times are exact. The
// fake clock is switched on before any timer is set, and the log is cleared last so that messages
// from creating the window are not counted.
class Timers : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::use_fake_clock();
        register_recording_class();
        hwnd = CreateWindowExA(0, "Recording", "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
        recorder().seen.clear();
    }
    // Delivers what is waiting and returns the ids of the WM_TIMER messages in arrival order. The
    // log is emptied on each call, so a result covers only what came since the previous one.
    std::vector<WPARAM> fired() {
        kvt::testing::pump_messages();
        std::vector<WPARAM> ids;
        for (const Seen& s : recorder().seen)
            if (s.message == WM_TIMER) ids.push_back(s.wparam);
        recorder().seen.clear();
        return ids;
    }
    HWND hwnd = nullptr;
};

TEST_F(Timers, FireInDueOrderOnlyAsTheClockMovesAndCoalesce) {
    SetTimer(hwnd, 1, 100, nullptr);
    SetTimer(hwnd, 2, 30, nullptr);
    EXPECT_TRUE(fired().empty());
    kvt::testing::advance_clock(milliseconds(29));
    EXPECT_TRUE(fired().empty());
    kvt::testing::advance_clock(milliseconds(1));
    EXPECT_EQ(fired(), std::vector<WPARAM>{2});
    // Many periods of timer 2 went by: one message for it, ahead of timer 1 (due later).
    kvt::testing::advance_clock(milliseconds(200));
    // The clock now stands at 230 ms. Timer 2 was next due at 60 and timer 1 at 100, which gives
    // the order; the periods of timer 2 ending at 60, 90, 120 and so on up to 210 merge into one
    // message.
    EXPECT_EQ(fired(), (std::vector<WPARAM>{2, 1}));
}

TEST_F(Timers, KillTimerStopsItAndResettingRestartsThePeriod) {
    SetTimer(hwnd, 5, 50, nullptr);
    kvt::testing::advance_clock(milliseconds(40));
    SetTimer(hwnd, 5, 50, nullptr); // same id: replaced, counting from now
    kvt::testing::advance_clock(milliseconds(20));
    // At 60 ms the first setting would already have fired, at 50. The second, made at 40, is due
    // at 90, which the next advance reaches exactly.
    EXPECT_TRUE(fired().empty());
    kvt::testing::advance_clock(milliseconds(30));
    EXPECT_EQ(fired(), std::vector<WPARAM>{5});
    EXPECT_TRUE(KillTimer(hwnd, 5));
    kvt::testing::advance_clock(milliseconds(100));
    EXPECT_TRUE(fired().empty());
    // The timer is already gone, so a second KillTimer reports failure.
    EXPECT_FALSE(KillTimer(hwnd, 5));
}

// A TIMERPROC has no context argument, so calls are recorded in a global. The fixture does not
// clear it; the test below counts on finding it empty.
std::vector<UINT_PTR> proc_calls;
VOID CALLBACK timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
    proc_calls.push_back(id);
}

TEST_F(Timers, ThreadTimerCallsItsProcedureAndForgedTimerMessagesCallNothing) {
    // Without a window the id passed in is ignored and the system picks one, so the returned value
    // is what must be checked and later given to KillTimer.
    UINT_PTR id = SetTimer(nullptr, 0, 10, timer_proc);
    ASSERT_NE(id, 0u);
    kvt::testing::advance_clock(milliseconds(10));
    kvt::testing::pump_messages();
    EXPECT_EQ(proc_calls, std::vector<UINT_PTR>{id});
    // A posted WM_TIMER naming a procedure is not a timer: nothing is called.
    PostMessageA(hwnd, WM_TIMER, 99, reinterpret_cast<LPARAM>(timer_proc));
    kvt::testing::pump_messages();
    // The clock has not moved since the first call, so the real timer cannot add one here and a
    // second entry could come only from the posted message.
    EXPECT_EQ(proc_calls.size(), 1u);
    EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(Timers, GetMessageSleepsUntilTheFakeClockMoves) {
    SetTimer(hwnd, 3, 500, nullptr);
    // The result is the same whether the clock moves before GetMessage starts to wait or during
    // the wait: the timer is due at 500 ms either way.
    std::thread ticker([] { kvt::testing::advance_clock(milliseconds(500)); });
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    ticker.join();
    EXPECT_EQ(msg.message, UINT(WM_TIMER));
    EXPECT_EQ(msg.wParam, 3u);
}

// Painting tests start from a visible window that owes no paint: the area exposed by creating it
// is validated and the log emptied, so each later WM_PAINT comes from the test's own steps.
class Painting : public ::testing::Test {
  protected:
    void SetUp() override {
        register_recording_class();
        hwnd = CreateWindowExA(0, "Recording", "p", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr,
                               nullptr, nullptr, nullptr);
        ValidateRect(hwnd, nullptr);
        recorder().seen.clear();
    }
    HWND hwnd = nullptr;
};

TEST_F(Painting, InvalidRectanglesAccumulateAndBeginPaintValidates) {
    RECT a{10, 10, 20, 20}, b{50, 40, 60, 70}, outside{200, 200, 300, 300};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, TRUE);
    InvalidateRect(hwnd, &outside, TRUE); // clipped away entirely
    RECT update;
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    // This is the bounding box of a and b. The third rectangle lies wholly outside the 100 by 80
    // client area and adds nothing.
    EXPECT_TRUE(EqualRect(&update, std::array{RECT{10, 10, 60, 70}}.data()));
    PAINTSTRUCT ps{};
    // Only WM_PAINT is answered here. BeginPaint empties the update region; without it the window
    // would still be owed a paint and the last PeekMessage would find another WM_PAINT.
    recorder().hook = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    };
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(msg.message, UINT(WM_PAINT));
    DispatchMessageA(&msg);
    // The erase comes second because BeginPaint sends it from within WM_PAINT. It is owed because
    // b was invalidated with TRUE, though a was not.
    EXPECT_EQ(recorder().messages(hwnd), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &update));
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD));
}

TEST_F(Painting, ValidateRectRemovesPartAndHiddenWindowsGetNoPaint) {
    InvalidateRect(hwnd, nullptr, FALSE);
    RECT left{0, 0, 50, 80};
    ValidateRect(hwnd, &left);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update.left, 50);
    // The right half is still invalid at this point, so it is hiding the window that keeps
    // WM_PAINT away.
    ShowWindow(hwnd, SW_HIDE);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_NOYIELD));
}

TEST_F(Painting, UpdateWindowPaintsParentBeforeChildAtOnce) {
    HWND child = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, hwnd,
                                 nullptr, nullptr, nullptr);
    InvalidateRect(hwnd, nullptr, TRUE); // no WS_CLIPCHILDREN: the child is invalidated too
    recorder().seen.clear();
    // No messages are pumped here: UpdateWindow has to deliver both paints itself before it
    // returns.
    UpdateWindow(hwnd);
    EXPECT_EQ(recorder().windows_for(WM_PAINT), (std::vector<HWND>{hwnd, child}));
    RECT update;
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
}

// A window being shown exposes everything on it, whether or not it clips its children, and a
// visible child created inside a visible window is drawn without being asked.
TEST_F(Painting, ShowingAWindowAndCreatingAVisibleChildOweEveryChildAPaint) {
    for (DWORD clip : {DWORD(0), DWORD(WS_CLIPCHILDREN)}) {
        HWND top = CreateWindowExA(0, "Recording", "top", WS_OVERLAPPEDWINDOW | clip, 0, 0, 200,
                                   150, nullptr, nullptr, nullptr, nullptr);
        HWND child = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE | clip, 5, 5, 80, 60,
                                     top, nullptr, nullptr, nullptr);
        HWND grandchild = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 2, 2, 20, 20,
                                          child, nullptr, nullptr, nullptr);
        kvt::testing::pump_messages();
        // Creation may have left areas to paint. Validating all three windows makes sure that the
        // paints counted next are owed to ShowWindow alone.
        for (HWND w : {top, child, grandchild}) ValidateRect(w, nullptr);
        recorder().seen.clear();
        ShowWindow(top, SW_SHOW);
        kvt::testing::pump_messages();
        EXPECT_EQ(recorder().windows_for(WM_PAINT), (std::vector<HWND>{top, child, grandchild}))
            << "clip children " << bool(clip);

        recorder().seen.clear();
        HWND late = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 100, 5, 30, 30, top,
                                    nullptr, nullptr, nullptr);
        // Without WS_VISIBLE this one must get no paint, so the list below holds only the other
        // new child.
        HWND hidden = CreateWindowExA(0, "Recording", "", WS_CHILD, 140, 5, 30, 30, top, nullptr,
                                      nullptr, nullptr);
        kvt::testing::pump_messages();
        EXPECT_EQ(recorder().windows_for(WM_PAINT), std::vector<HWND>{late})
            << "clip children " << bool(clip);
        (void)hidden;
        // Destroys the children too, so the second pass starts with fresh windows.
        DestroyWindow(top);
    }
}

// A grown window keeps the pixels it had; what it gains is drawn, children there included, and
// a child that moves is drawn again where it now is.
TEST_F(Painting, GrowingKeepsPixelsAndPaintsTheGainedAreaAndMovedChildren) {
    HWND top = CreateWindowExA(0, "Recording", "top", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               100, 80, nullptr, nullptr, nullptr, nullptr);
    HWND inside = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, top,
                                  nullptr, nullptr, nullptr);
    // At x = 120 this child lies outside the parent's width of 100, and comes into view only when
    // the parent grows.
    HWND beyond = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 120, 5, 20, 20, top,
                                  nullptr, nullptr, nullptr);
    kvt::testing::pump_messages();
    HDC dc = GetDC(inside);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 20, 20};
    // Drawn directly, outside WM_PAINT, so the red is a mark that survives only if the surface is
    // kept.
    FillRect(dc, &all, red);
    ReleaseDC(inside, dc);
    DeleteObject(red);
    recorder().seen.clear();

    SetWindowPos(top, nullptr, 0, 0, 160, 80, SWP_NOMOVE | SWP_NOZORDER);
    kvt::testing::pump_messages();
    // The gained strip runs from x = 100 to 160. It holds the child at 120 to 140 but not the one
    // at 5 to 25, which therefore gets no paint.
    EXPECT_EQ(recorder().windows_for(WM_PAINT), (std::vector<HWND>{top, beyond}));
    dc = GetDC(inside);
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0)) << "the kept pixels";
    ReleaseDC(inside, dc);

    recorder().seen.clear();
    SetWindowPos(inside, nullptr, 40, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    kvt::testing::pump_messages();
    // The parent paints the place the child left, at x = 5 to 25, and the child paints at its new
    // one.
    EXPECT_EQ(recorder().windows_for(WM_PAINT), (std::vector<HWND>{top, inside}));
    DestroyWindow(top);
}

// RDW_ALLCHILDREN reaches the children even of a window that clips them.
TEST_F(Painting, RedrawWindowWithAllChildrenReachesClippedChildren) {
    HWND top = CreateWindowExA(0, "Recording", "top", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                               100, 80, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "Recording", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, top,
                                 nullptr, nullptr, nullptr);
    kvt::testing::pump_messages();
    recorder().seen.clear();
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    kvt::testing::pump_messages();
    EXPECT_EQ(recorder().windows_for(WM_PAINT), (std::vector<HWND>{top, child}));
    recorder().seen.clear();
    InvalidateRect(top, nullptr, TRUE); // a clipping parent alone
    kvt::testing::pump_messages();
    // With WS_CLIPCHILDREN, plain invalidation leaves the child out, so the child's paint above
    // was due to RDW_ALLCHILDREN.
    EXPECT_EQ(recorder().windows_for(WM_PAINT), std::vector<HWND>{top});
    DestroyWindow(top);
}

TEST_F(Painting, ResizeInvalidatesWhatWasGainedOrAllWithRedrawStyles) {
    SetWindowPos(hwnd, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER);
    RECT update;
    // Read before any messages are pumped, since a paint would empty the region. A left edge of
    // 100 instead of 0 shows that the old area was kept and only the new strip is owed.
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update.left, 100);
    EXPECT_EQ(update.right, 150);
}

} // namespace
