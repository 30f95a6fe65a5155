// Mode-word adjustment by emulation.
#include "profile_modes.h"

#include "screen_engine.h"

namespace trmvue32 {

// Brings the VT52, VT220 and 7-bit-reply bits of a profile's mode words in line with its
// emulation, changing the profile in place. Bits that a case does not name keep their values, and
// an unknown emulation changes nothing.
void AdjustModeWords(SessionProfile& p) {
    switch (p.emulation.get()) {
    case kEmulationPcAnsi:
        SetModeBit(p.mode_word2, mode2::kVt220, true);
        SetModeBit(p.mode_word1, mode1::kVt52, false);
        SetModeBit(p.mode_word3, mode3::kSevenBitReplies, false);
        break;
    case kEmulationVt52:
        // The VT220 and reply bits stay as the former emulation left them.
        SetModeBit(p.mode_word1, mode1::kVt52, true);
        break;
    case kEmulationVt100:
        // The reply bit is left alone.
        SetModeBit(p.mode_word1, mode1::kVt52, false);
        SetModeBit(p.mode_word2, mode2::kVt220, false);
        break;
    case kEmulationVt220Seven:
        SetModeBit(p.mode_word1, mode1::kVt52, false);
        SetModeBit(p.mode_word2, mode2::kVt220, true);
        SetModeBit(p.mode_word3, mode3::kSevenBitReplies, true);
        break;
    case kEmulationVt220Eight:
        SetModeBit(p.mode_word1, mode1::kVt52, false);
        SetModeBit(p.mode_word2, mode2::kVt220, true);
        SetModeBit(p.mode_word3, mode3::kSevenBitReplies, false);
        break;
    default:
        break;
    }
}

} // namespace trmvue32
