// New-profile values of the session profile record and its file image.
#include "session_profile.h"

#include <algorithm>
#include <cstring>

namespace trmvue32 {

namespace {

// The telnet service names the caller's terminal-type list in its block, in memory only.
constexpr std::size_t kControlsVersion = 0;
constexpr std::size_t kControlsName = 2;
constexpr std::size_t kControlsTermTypeAddress = 16;
constexpr std::int16_t kCurrentControlsVersion = 41;

// Needs at least 10 bytes: two for the version and eight for the name. The name is compared up to
// its first NUL, so bytes behind the NUL do not matter.
bool holds_telnet_controls(std::span<const std::uint8_t> controls) {
    const auto version = static_cast<std::int16_t>(controls[kControlsVersion] |
                                                   (controls[kControlsVersion + 1] << 8));
    const std::string_view name(reinterpret_cast<const char*>(controls.data()) + kControlsName, 8);
    return version == kCurrentControlsVersion && name.substr(0, name.find('\0')) == "Telnet";
}

} // namespace

std::string_view field_text(std::span<const char> field) {
    const std::string_view all(field.data(), field.size());
    // Without a NUL, find gives npos and substr then returns the whole field, so the view never
    // runs past the array.
    return all.substr(0, all.find('\0'));
}

void set_field_text(std::span<char> field, std::string_view text) {
    // An empty field has no room for the NUL, and size() - 1 below would wrap around.
    if (field.empty()) return;
    // One byte is kept for the NUL: 40 characters for a 32-byte field are cut to 31. Text behind
    // an embedded NUL is dropped.
    text = text.substr(0, std::min(text.find('\0'), field.size() - 1));
    std::copy(text.begin(), text.end(), field.begin());
    field[text.size()] = '\0';
}

// Empty texts write just one NUL, so the caller must start from a zeroed record to get a
// predictable image; old bytes would otherwise remain behind the texts and in the unassigned
// fields.
void ProfileSetDefaults(SessionProfile& p) {
    p.signature = kProfileSignature;
    set_field_text(p.host_name, "");
    set_field_text(p.session_name, "");
    set_field_text(p.reserved_name, "");
    set_field_text(p.logon_script, "");
    p.lines = 24;
    p.columns = 80;
    p.buffer_lines = 120;
    // Marks index 7, 15 and so on up to 127, which gives 16 stops in 132 columns.
    for (std::size_t i = 0; i < p.tab_ruler.size(); ++i)
        p.tab_ruler[i] = (i + 1) % 8 == 0 ? 'T' : ' ';
    set_field_text(p.answerback, "");
    p.mode_word1 = 0x8040;
    p.mode_word2 = 0x1001;
    p.mode_word3 = 0x0017;
    set_field_text(p.font_face, "Host Termora");
    p.font_cell_size = 0x0C08;
    p.font_charset = 0;
    set_field_text(p.keyboard_map, "US101.KQV");
    set_field_text(p.keypad_map, "STD.DQV");
    p.bold_in_colour = 0;
    p.bold_colour = 0;
    p.system_colours = 1;
    p.text_colour = 0;
    p.background_colour = 0x00FFFFFF;
    p.reserved_853 = 1;
    for (auto& script : p.old_alt_scripts) set_field_text(script, "");
    p.terminal_id = 0;
    p.backspace_code = 1;
    p.transport_service = 0xFFFF;
    p.transport_controls.fill(0);
    set_field_text(p.transport_name, "");
    p.scroll_rate = 2;
    p.blink_colour = 0;
    p.emulation = 2;
    p.colour_palette = 0;
    p.scan_code_mode = 0;
    set_field_text(p.terminal_type, "");
    p.remote_charset = 0;
}

std::array<std::uint8_t, kProfileSize> profile_file_image(const SessionProfile& profile) {
    std::array<std::uint8_t, kProfileSize> image{};
    std::memcpy(image.data(), &profile, kProfileSize);
    // The span covers the copy in image, so clearing the address leaves the caller's record
    // usable.
    const std::span controls(image.data() + offsetof(SessionProfile, transport_controls),
                             profile.transport_controls.size());
    // Bytes 16 to 19 are an address only in a telnet block; another service's block may hold
    // settings there and must be stored unchanged.
    if (holds_telnet_controls(controls))
        std::fill_n(controls.begin() + kControlsTermTypeAddress, 4, std::uint8_t{0});
    return image;
}

std::optional<SessionProfile> profile_from_file_image(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != kProfileSize) return std::nullopt;
    SessionProfile profile{};
    // A plain byte copy is enough because the record is trivially copyable, has no padding and
    // keeps its numbers little-endian.
    std::memcpy(&profile, bytes.data(), kProfileSize);
    if (profile.signature.get() != kProfileSignature) return std::nullopt;
    return profile;
}

} // namespace trmvue32
