// Profile setters of the DDE setting commands.
#include "profile_setters.h"

namespace trmvue32 {

namespace {

// Lets a caller change one setting of the working profile and answers from the current profile, so
// the answer shows the state in force and not the change just made. The mode switches, the charset
// and the telnet mode take a number where 0 only asks and an out-of-range number comes back
// unchanged. The column setter answers with the current width whatever it is given, and the two
// text setters return a status instead of a state.
constexpr std::int32_t kQuery = 0;
constexpr std::int32_t kLastCharset = 16;

// The three-way switches: 0 asks, 1 sets the bit, 2 clears it; anything else is echoed back.
std::int32_t switch_mode1_bit(ProfileCopies profiles, std::int32_t n, std::uint16_t bit) {
    if (n < kQuery || n > 2) return n;
    const std::uint16_t word = profiles.working.mode_word1;
    if (n == 1) profiles.working.mode_word1 = static_cast<std::uint16_t>(word | bit);
    if (n == 2) profiles.working.mode_word1 = static_cast<std::uint16_t>(word & ~bit);
    // The answer uses the same numbers as the request, 1 for set and 2 for clear, so it can be
    // passed back later to restore the state.
    return (profiles.current.mode_word1 & bit) ? 1 : 2;
}

} // namespace

std::int32_t ProfileSetSessionName(ProfileCopies profiles, std::string_view name) {
    set_field_text(profiles.working.session_name, name);
    return 0;
}

std::int32_t ProfileSetLogonScript(ProfileCopies profiles, std::string_view path,
                                   FileExistsTest file_exists) {
    // A cut path would name another file, so a path too long for the field is refused.
    if (path.size() >= profiles.working.logon_script.size()) return -1;
    // A null test refuses the path too, and must be checked first because it is called next.
    if (!file_exists || !file_exists(path)) return -1;
    set_field_text(profiles.working.logon_script, path);
    return 0;
}

std::int32_t ProfileSetCharset(ProfileCopies profiles, std::int32_t n) {
    if (n < kQuery || n > kLastCharset + 1) return n;
    // Requests are one above the stored value, since 0 is taken by the query: 1 stores 0 and 17
    // stores 16.
    if (n != kQuery) profiles.working.national_charset = static_cast<std::uint8_t>(n - 1);
    const std::int32_t set = profiles.current.national_charset;
    return set <= kLastCharset ? set + 1 : set;
}

std::int32_t ProfileSetCursorStyle(ProfileCopies profiles, std::int32_t n) {
    return switch_mode1_bit(profiles, n, kMode1BlockCursor);
}

std::int32_t ProfileSetAutoMargin(ProfileCopies profiles, std::int32_t n) {
    return switch_mode1_bit(profiles, n, kMode1Autowrap);
}

std::int32_t ProfileSetCursorKeys(ProfileCopies profiles, std::int32_t n) {
    return switch_mode1_bit(profiles, n, kMode1CursorApplication);
}

std::int32_t ProfileSetColumns(ProfileCopies profiles, std::int32_t n) {
    if (n == 80 || n == 132) profiles.working.columns = static_cast<std::int16_t>(n);
    return profiles.current.columns;
}

std::int32_t ProfileSetTelnetMode(ProfileCopies profiles, std::int32_t n) {
    if (n < kQuery || n > 3) return n;
    constexpr std::uint16_t both = kTelnetLineMode | kTelnetLocalEcho;
    std::uint16_t word = profiles.working.telnet_word;
    if (n == 1) word = static_cast<std::uint16_t>(word | both);
    // Bits outside the pair survive: 0x0600 becomes 0x0200, and 0x0601 would become 0x0201.
    if (n == 2) word = static_cast<std::uint16_t>((word & ~kTelnetLineMode) | kTelnetLocalEcho);
    if (n == 3) word = static_cast<std::uint16_t>(word & ~both);
    profiles.working.telnet_word = word;
    const std::uint16_t current = profiles.current.telnet_word;
    // Line mode without local echo (0x0400) has no number of its own and answers 3, like both bits
    // clear.
    if ((current & both) == both) return 1;
    if ((current & both) == kTelnetLocalEcho) return 2;
    return 3;
}

} // namespace trmvue32
