// Profile files of the two earlier layouts ("VQ", 2039 bytes; "QI", 2350 bytes) converted into
// the current record, and the upgrade of their old keyboard maps and Alt-key scripts.
#pragma once

#include "session_profile.h"

#include "win/user.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace trmvue32 {

inline constexpr std::uint16_t kFirstLayoutSignature = 0x5156;  // "VQ"
inline constexpr std::uint16_t kSecondLayoutSignature = 0x4951; // "QI"
inline constexpr std::size_t kFirstLayoutSize = 2039;
inline constexpr std::size_t kSecondLayoutSize = 2350;

struct ConvertedProfile {
    SessionProfile record{};
    std::string old_map_path; // the old layout's keyboard-map file
    int alt_scripts = 0;      // Alt-key script slots carried over
};

// The record of an old layout; nothing for any other signature or size.
std::optional<ConvertedProfile> ProfileConvertOld(std::span<const std::uint8_t> bytes);
// The map entry an old function code (1..85) stands for; 0 for none.
std::uint16_t OldFunctionEntry(int code);
// The key map index an old key position stands for; 0 for none.
int OldKeyPosition(int position);
// Converts an old map's 256 position bytes into key map entries (index, entry).
void ConvertOldKeyMap(std::span<const std::uint8_t, 256> positions, std::span<std::uint16_t> map);
// "NAME.EXT" -> "NAME.KQV"; a name without "." gets ".KQV".
std::string SetFileExtension(std::string_view name, std::string_view extension);

// After a converted record was bound: the map upgrade question, the offer to save in the new
// layout, and the Alt-key scripts moved into the keyboard map.
void OfferConvertedProfile(HWND owner, SessionProfile& record, const ConvertedProfile& converted);

} // namespace trmvue32
