// The terminal's three mode words as the screen model keeps them, and the interface through which
// a change made by the engine is written back into the session profile that owns the originals.
#pragma once

#include <cstdint>

namespace trmvue32 {

struct ModeWords {
    std::uint16_t word1 = 0;
    std::uint16_t word2 = 0;
    std::uint16_t word3 = 0;

    friend bool operator==(const ModeWords&, const ModeWords&) = default;
};

enum class ModeWord { first, second, third };

// Mode bits that the screen model itself consults.
inline constexpr std::uint16_t kModeOrigin = 0x0020;            // word 1
inline constexpr std::uint16_t kModeAutowrap = 0x0040;          // word 1
inline constexpr std::uint16_t kModeLocal = 0x0800;             // word 1
inline constexpr std::uint16_t kModeMarginBell = 0x1000;        // word 1
inline constexpr std::uint16_t kModeInsert = 0x0008;            // word 2
inline constexpr std::uint16_t kModePrinterController = 0x0400; // word 2

// Implemented by the holder of the current profile: the screen calls it after every change of a
// mode word so that the setup dialogs and the state queries see what the host has switched.
class ModeWordStore {
  public:
    virtual void store_mode_words(const ModeWords& words) = 0;

  protected:
    ~ModeWordStore() = default;
};

} // namespace trmvue32
