// The soft-timer service: eight slots of 100 ms ticks on one real window timer, each firing
// posted to its owner as WM_TIMER with the slot number.
#pragma once

#include "win/user.h"

namespace talk {

inline constexpr int soft_timer_slots = 8;
inline constexpr UINT soft_timer_one_shot = 1;

// The hidden service window (class TK_TIMER, child 3 of the main window); null on failure.
HWND create_soft_timer_window(HWND parent, HINSTANCE instance);
// Slot 1 to 8, or 0 when all are in use.
int start_soft_timer(HWND owner, int period_ticks, UINT flags);
void stop_soft_timer(int slot);

} // namespace talk
