// The application's loop: init_instance decides whether it runs; idle work runs with counts
// 0, 1, 2, ... while no message waits, starts again at 0 after a message that matters (not a
// timer's tick or a repaint), and stops when on_idle says so, the loop then blocking.
#include "fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr UINT kick = WM_APP + 1;
constexpr UINT_PTR tick_timer = 7;

class LoopFrame : public afx::Mapped<LoopFrame, afx::FrameWindow> {
  public:
    static std::span<const afx::MapEntry<LoopFrame>> message_map() {
        static constexpr std::array map{
            afx::on_message(kick, &LoopFrame::on_kick),
            afx::on_message(WM_TIMER, &LoopFrame::on_tick),
        };
        return map;
    }
    LRESULT on_kick(WPARAM, LPARAM) {
        ++kicks;
        return 0;
    }
    LRESULT on_tick(WPARAM, LPARAM) {
        if (++ticks == 5) {
            KillTimer(hwnd(), tick_timer);
            PostMessageA(hwnd(), kick, 0, 0);
        }
        return 0;
    }
    int kicks = 0;
    int ticks = 0;
};

class LoopApp : public afx::App {
  public:
    bool init_instance() override {
        if (refuse) return false;
        auto frame = std::make_unique<LoopFrame>();
        LoopFrame* raw = frame.get();
        set_main_frame(std::move(frame));
        return raw->create_frame("Loop", nullptr, nullptr);
    }
    int exit_instance() override {
        exited = true;
        return refuse ? 3 : afx::App::exit_instance();
    }
    bool on_idle(long count) override {
        afx::App::on_idle(count);
        counts.push_back(count);
        auto* frame = static_cast<LoopFrame*>(main_frame());
        if (count < 2) return true;
        // The third call of each round: the first round starts a timer, whose ticks must not
        // restart the idle work; the second closes the frame.
        ++rounds;
        if (rounds == 1) SetTimer(frame->hwnd(), tick_timer, 5, nullptr);
        if (rounds == 2) PostMessageA(frame->hwnd(), WM_CLOSE, 0, 0);
        return false;
    }
    bool refuse = false;
    bool exited = false;
    int rounds = 0;
    std::vector<long> counts;
};

TEST(AppLoop, IdleCountsRestartAfterEachMessageThatMatters) {
    LoopApp app;
    EXPECT_EQ(afx::win_main(GetModuleHandleA(nullptr), const_cast<char*>("-x"), SW_SHOW), 0);
    EXPECT_TRUE(app.exited);
    EXPECT_EQ(app.command_line(), "-x");
    // Round one, then the five ticks and the kick: only the kick restarts the count; the
    // second round closes the frame, and WM_CLOSE, WM_DESTROY... end the loop without idle.
    EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2, 0, 1, 2}));
}

TEST(AppLoop, RefusedStartEndsWithExitInstance) {
    LoopApp app;
    app.refuse = true;
    EXPECT_EQ(afx::win_main(GetModuleHandleA(nullptr), nullptr, SW_SHOW), 3);
    EXPECT_TRUE(app.exited);
    EXPECT_TRUE(app.counts.empty());
}

} // namespace
