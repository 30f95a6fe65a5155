// Mode-word adjustment by emulation.
#include "profile_modes.h"

#include "screen_engine.h"

namespace trmvue32 {

namespace {

void set_bit(Le16& word, std::uint16_t bit, bool on) {
    const std::uint16_t value = word;
    word = static_cast<std::uint16_t>(on ? value | bit : value & ~bit);
}

} // namespace

void AdjustModeWords(SessionProfile& p) {
    switch (p.emulation.get()) {
    case kEmulationPcAnsi:
        set_bit(p.mode_word2, mode2::kVt220, true);
        set_bit(p.mode_word1, mode1::kVt52, false);
        set_bit(p.mode_word3, mode3::kSevenBitReplies, false);
        break;
    case kEmulationVt52:
        set_bit(p.mode_word1, mode1::kVt52, true);
        break;
    case kEmulationVt100:
        set_bit(p.mode_word1, mode1::kVt52, false);
        set_bit(p.mode_word2, mode2::kVt220, false);
        break;
    case kEmulationVt220Seven:
        set_bit(p.mode_word1, mode1::kVt52, false);
        set_bit(p.mode_word2, mode2::kVt220, true);
        set_bit(p.mode_word3, mode3::kSevenBitReplies, true);
        break;
    case kEmulationVt220Eight:
        set_bit(p.mode_word1, mode1::kVt52, false);
        set_bit(p.mode_word2, mode2::kVt220, true);
        set_bit(p.mode_word3, mode3::kSevenBitReplies, false);
        break;
    default:
        break;
    }
}

} // namespace trmvue32
