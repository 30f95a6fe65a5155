// The view's window timers: ticks reach the timer started with that window and id, and none
// reaches one that was stopped, restarted elsewhere or destroyed (a tick calling a timer that
// went would call a view that went).
#include "view_fixture.h"

#include "view_timer.h"

#include "testing/user_input.h"

#include <functional>
#include <memory>
#include <vector>

namespace trmvue32::testing {
namespace {

constexpr UINT_PTR kTimerId = 0x51;
constexpr UINT_PTR kClockId = 0x52;
constexpr UINT kPeriodMs = 5;

class ViewTimerTest : public ::testing::Test {
  protected:
    void TearDown() override {
        clock.stop();
        for (HWND window : windows) DestroyWindow(window);
    }
    HWND window(int index) {
        while (int(windows.size()) <= index) windows.push_back(make_main_window());
        return windows[std::size_t(index)];
    }
    // Runs the message loop until the clock timer has ticked `ticks` more times (bounded), so
    // that any tick the other timers were due has been delivered too.
    bool run_clock(int ticks) {
        const int until = clock_ticks + ticks;
        if (!clock.start(window(0), kClockId, kPeriodMs)) return false;
        const DWORD deadline = GetTickCount() + 5000;
        while (clock_ticks < until && GetTickCount() < deadline) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            kvt::testing::pump_messages();
        }
        return clock_ticks >= until;
    }

    std::vector<HWND> windows;
    int clock_ticks = 0;
    ViewTimer clock{[this] { ++clock_ticks; }};
};

TEST_F(ViewTimerTest, TicksReachOnlyTheRunningTimerOfTheirWindowAndId) {
    int ticks = 0;
    auto timer = std::make_unique<ViewTimer>([&] { ++ticks; });
    ASSERT_TRUE(timer->start(window(1), kTimerId, kPeriodMs));
    ASSERT_TRUE(run_clock(4));
    EXPECT_GT(ticks, 0);

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"stopped", [&] { timer->stop(); }},
        // Moved to another window: the first window's timer is killed.
        {"moved",
         [&] {
             ASSERT_TRUE(timer->start(window(2), kTimerId, kPeriodMs));
             timer->stop();
         }},
        {"destroyed",
         [&] {
             ASSERT_TRUE(timer->start(window(1), kTimerId, kPeriodMs));
             timer.reset();
         }},
    };
    for (const Step& step : steps) {
        step.act();
        const int before = ticks;
        ASSERT_TRUE(run_clock(4));
        EXPECT_EQ(ticks, before) << step.what;
        EXPECT_FALSE(timer && timer->running()) << step.what;
    }
}

} // namespace
} // namespace trmvue32::testing
