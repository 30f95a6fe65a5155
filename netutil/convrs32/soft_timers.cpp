// The soft-timer table and its 100 ms tick.
#include "soft_timers.h"
#include "hidden_child_window.h"

#include <array>

namespace talk {

namespace {

// Runs several soft timers on one real timer. Creating the hidden window empties the table and
// starts the real timer; each tick then counts the used slots down and posts WM_TIMER to the owner
// of one that runs out. Slots are numbered from 1 outside and from 0 in the array, which leaves 0
// to mean that none was free.
struct SoftTimer {
    HWND owner = nullptr; // none: the slot is free
    int period = 0;
    int countdown = 0;
    UINT flags = 0;
};

struct TimerTable {
    std::array<SoftTimer, soft_timer_slots> slots{};
};

TimerTable& table() {
    static TimerTable timers;
    return timers;
}

void tick() {
    TimerTable& timers = table();
    for (size_t i = 0; i < timers.slots.size(); ++i) {
        SoftTimer& slot = timers.slots[i];
        if (!slot.owner) continue;
        // An owner that was destroyed without stopping its timer gives the slot back here.
        if (!IsWindow(slot.owner)) {
            slot = {};
            continue;
        }
        // A period of 20 fires on the 20th tick, after about 2 seconds; a period of 1 or less
        // fires on each tick.
        if (--slot.countdown > 0) continue;
        PostMessageA(slot.owner, WM_TIMER, WPARAM(i + 1), 0);
        if (slot.flags & soft_timer_one_shot) {
            slot = {};
        } else {
            slot.countdown = slot.period;
        }
    }
}

} // namespace

int start_soft_timer(HWND owner, int period_ticks, UINT flags) {
    TimerTable& timers = table();
    for (size_t i = 0; i < timers.slots.size(); ++i) {
        if (timers.slots[i].owner) continue;
        timers.slots[i] = {owner, period_ticks, period_ticks, flags};
        return int(i + 1);
    }
    return 0;
}

void stop_soft_timer(int slot) {
    TimerTable& timers = table();
    if (slot < 1 || slot > soft_timer_slots || !timers.slots[size_t(slot - 1)].owner) return;
    timers.slots[size_t(slot - 1)] = {};
}

} // namespace talk

extern "C" LRESULT CALLBACK TalkTimerWP(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_CREATE:
        talk::table() = {};
        // Returning -1 makes the window's creation fail, so the creator gets null instead of a
        // service that never ticks.
        return SetTimer(window, 1, 100, nullptr) ? 0 : -1;
    case WM_TIMER:
        if (wparam == 1) talk::tick();
        return 0;
    case WM_DESTROY:
        KillTimer(window, 1);
        return 0;
    default:
        return DefWindowProcA(window, msg, wparam, lparam);
    }
}

namespace talk {

HWND create_soft_timer_window(HWND parent, HINSTANCE instance) {
    return create_hidden_child_window(parent, instance, "TK_TIMER", TalkTimerWP, 3);
}

} // namespace talk
