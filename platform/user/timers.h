// The thread's timers: WM_TIMER is made when a message is looked for, one per timer however
// many periods went by, and only when no other message is waiting.
#pragma once

#include "message_queue.h"

namespace kvt::user {

// A due timer's WM_TIMER passing the filter; with remove, the timer starts a new period.
bool take_timer_message(ThreadQueue& queue, HWND filter, UINT first, UINT last, bool remove,
                        MSG* msg);
// Milliseconds until the nearest timer falls due (0: one is due; -1: none, or the fake clock
// is in use and will wake the reactor when it moves).
int timer_wait_ms(ThreadQueue& queue);
bool timer_due(ThreadQueue& queue);
// Whether a WM_TIMER with this procedure in lParam came from a live timer of the window.
bool is_live_timer_proc(ThreadQueue& queue, HWND hwnd, UINT_PTR id, TIMERPROC proc);
// Drops every timer of a window (it is being destroyed).
void kill_window_timers(HWND hwnd);

} // namespace kvt::user
