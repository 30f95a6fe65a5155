// SpinCtrl: an up/down spinner holding an integer within a range. A press on a half steps
// the value (1 with the left button, 5 with the right) and repeats every 150 ms while the
// button stays down; the parent hears of focus changes and of every value set.
#pragma once

#include "win/user.h"

namespace regwiz {

inline constexpr UINT SPM_SETRANGE = 0x400; // lParam: maximum << 16 | minimum
inline constexpr UINT SPM_GETRANGE = 0x401;
inline constexpr UINT SPM_SETVALUE = 0x402; // wParam: value; notifies the parent
inline constexpr UINT SPM_GETVALUE = 0x403;
inline constexpr UINT SPM_STEP = 0x5F4; // wParam: step, toward the half under the pointer

inline constexpr UINT spin_style_wrap = 0x0001;
inline constexpr UINT spin_style_jump = 0x0002; // a double click goes to an end

inline constexpr WORD spin_focus_gained = 1;
inline constexpr WORD spin_focus_lost = 2;
inline constexpr WORD spin_value_set = 3;

inline constexpr UINT spin_repeat_ms = 150;

// Registers "SpinCtrl" unless it is registered already; FALSE on failure.
BOOL RegisterSpinCtrlClass(HINSTANCE instance);

} // namespace regwiz
