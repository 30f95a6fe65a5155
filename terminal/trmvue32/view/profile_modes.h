// The mode-word bits that follow the emulation field of a profile: VT52 mode, VT220 operation
// and 7-bit replies, set for each of the five emulations before the words reach the screen.
#pragma once

#include "session_profile.h"

namespace trmvue32 {

inline constexpr int kEmulationPcAnsi = 4;

void AdjustModeWords(SessionProfile& profile);

} // namespace trmvue32
