// SetTimer and KillTimer, and the WM_TIMER messages the queue makes from due timers.
#include "timers.h"

#include "clock.h"
#include "messages.h"
#include "window.h"

#include <algorithm>

namespace kvt::user {
namespace {

// Above zero, so that a timer just taken is not due again at once.
constexpr UINT minimum_elapse = 10;
// The largest value an int holds, so timer_wait_ms can cap its wait here before narrowing to int.
constexpr UINT maximum_elapse = 0x7FFFFFFF;

// The result points into the queue's own list; use it before timers are added or removed.
Timer* find_timer(ThreadQueue& queue, HWND hwnd, UINT_PTR id) {
    for (Timer& t : queue.timers)
        if (t.hwnd == hwnd && t.id == id) return &t;
    return nullptr;
}

UINT_PTR next_thread_timer_id(ThreadQueue& queue) {
    static UINT_PTR counter = 0x7000;
    UINT_PTR id;
    // Raised before use, so the first id tried is 0x7001; ids of live windowless timers in this
    // queue are skipped.
    do id = ++counter;
    while (find_timer(queue, nullptr, id));
    return id;
}

} // namespace

bool take_timer_message(ThreadQueue& queue, HWND filter, UINT first, UINT last, bool remove,
                        MSG* msg) {
    uint64_t now = now_ms();
    Timer* earliest = nullptr;
    for (Timer& t : queue.timers) {
        if (t.due > now || !passes_filter(t.hwnd, WM_TIMER, filter, first, last)) continue;
        // The strict comparison lets the timer listed first win a tie. With remove, a 100 ms timer
        // due at 1000 and taken at 1350 is next due at 1450.
        if (!earliest || t.due < earliest->due) earliest = &t;
    }
    if (!earliest) return false;
    *msg = MSG{};
    msg->hwnd = earliest->hwnd;
    msg->message = WM_TIMER;
    msg->wParam = earliest->id;
    // is_live_timer_proc later compares this value with the timer's current procedure.
    msg->lParam = reinterpret_cast<LPARAM>(earliest->proc);
    msg->time = DWORD(now);
    msg->pt = queue.message_pos;
    // However many periods went by, one message; the next period starts now.
    if (remove) earliest->due = now + earliest->elapse;
    return true;
}

int timer_wait_ms(ThreadQueue& queue) {
    if (queue.timers.empty()) return -1;
    uint64_t now = now_ms();
    uint64_t nearest = UINT64_MAX;
    for (const Timer& t : queue.timers) nearest = std::min(nearest, t.due);
    // Tested before the fake clock, so a timer already due gives 0 under either clock.
    if (nearest <= now) return 0;
    if (kvt::clock::fake_clock_active()) return -1;
    return int(std::min<uint64_t>(nearest - now, maximum_elapse));
}

// Applies no filter, so it can be true while take_timer_message finds nothing that passes.
bool timer_due(ThreadQueue& queue) {
    uint64_t now = now_ms();
    return std::any_of(queue.timers.begin(), queue.timers.end(),
                       [now](const Timer& t) { return t.due <= now; });
}

// False once the timer was killed, or set again with another procedure, after its message was
// made.
bool is_live_timer_proc(ThreadQueue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    Timer* t = find_timer(queue, hwnd, id);
    return t && t->proc == proc;
}

// Searches only the calling thread's queue, which suffices on the window's own thread because
// SetTimer refuses windows of other threads.
void kill_window_timers(HWND hwnd) {
    std::erase_if(current_queue().timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

} // namespace kvt::user

using namespace kvt::user;

extern "C" {

KVT_API UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse,
                                 TIMERPROC lpTimerFunc) {
    ThreadQueue& queue = current_queue();
    if (hWnd) {
        WindowPtr window = find_window(hWnd);
        if (!window) return 0;
        std::lock_guard lock(window_lock());
        if (window->thread != queue.thread_id) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    UINT elapse = std::clamp(uElapse, minimum_elapse, maximum_elapse);
    UINT_PTR id = nIDEvent;
    Timer* existing = find_timer(queue, hWnd, id);
    // A windowless timer keeps the caller's id only when it names a live one; otherwise a new id
    // replaces it.
    if (!hWnd && !existing) id = next_thread_timer_id(queue);
    if (!existing) {
        queue.timers.push_back(Timer{hWnd, id, 0, nullptr, 0});
        existing = &queue.timers.back();
    }
    // Setting an existing timer again replaces its period and procedure and restarts its wait.
    existing->elapse = elapse;
    existing->proc = lpTimerFunc;
    existing->due = now_ms() + elapse;
    // No wake: the timer is this thread's own, and its next wait reckons with it.
    if (hWnd) return id ? id : 1;
    return id;
}

KVT_API BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
    ThreadQueue& queue = current_queue();
    auto it = std::find_if(queue.timers.begin(), queue.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hWnd && t.id == uIDEvent; });
    if (it == queue.timers.end()) {
        SetLastError(hWnd && !peek_window(hWnd) ? ERROR_INVALID_WINDOW_HANDLE
                                                : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    queue.timers.erase(it);
    return TRUE;
}

} // extern "C"
