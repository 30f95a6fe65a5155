// The terminal's 3000-byte session profile record, declared so that its bytes are the stored
// profile file: every number little-endian whatever the host, no padding, fixed text fields.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace trmvue32 {

// A little-endian number stored as its bytes, so the record has no alignment and no padding.
template <typename T> class LittleEndian {
  public:
    T get() const {
        std::make_unsigned_t<T> value = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            value = static_cast<std::make_unsigned_t<T>>((value << 8) | bytes_[i]);
        return static_cast<T>(value);
    }
    void set(T value) {
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (auto& byte : bytes_) {
            byte = static_cast<std::uint8_t>(bits & 0xFF);
            bits = static_cast<std::make_unsigned_t<T>>(bits >> 8);
        }
    }
    LittleEndian& operator=(T value) {
        set(value);
        return *this;
    }
    operator T() const { return get(); }

  private:
    std::array<std::uint8_t, sizeof(T)> bytes_;
};

using Le16 = LittleEndian<std::uint16_t>;
using LeI16 = LittleEndian<std::int16_t>;
using Le32 = LittleEndian<std::uint32_t>;

// One bit of a mode word switched on or off, the others kept.
inline void SetModeBit(Le16& word, std::uint16_t bit, bool on) {
    const std::uint16_t value = word;
    word = static_cast<std::uint16_t>(on ? value | bit : value & ~bit);
}

template <std::size_t N> using TextField = std::array<char, N>;

inline constexpr std::uint16_t kProfileSignature = 0x4952; // "RI"
inline constexpr std::size_t kProfileSize = 3000;

// Value-initialise (SessionProfile p{}) for an all-zero record.
struct SessionProfile {
    Le16 signature;
    TextField<256> host_name;
    TextField<32> session_name;
    TextField<32> reserved_name;
    TextField<100> logon_script;
    LeI16 lines;
    LeI16 columns;
    LeI16 buffer_lines;
    std::array<char, 132> tab_ruler;
    std::array<char, 32> answerback;
    Le16 mode_word1;
    Le16 mode_word2;
    Le16 mode_word3;
    Le16 telnet_word;
    TextField<32> font_face;
    Le16 font_cell_size;
    std::uint8_t font_charset;
    std::uint8_t fit_font_to_window;
    std::uint8_t national_charset;
    TextField<100> keyboard_map;
    TextField<100> keypad_map;
    Le16 bold_in_colour;
    Le32 bold_colour;
    Le16 system_colours;
    Le32 text_colour;
    Le32 background_colour;
    Le16 reserved_853;
    std::array<TextField<100>, 10> old_alt_scripts;
    Le16 terminal_id;
    Le16 backspace_code;
    Le16 transport_service;
    std::array<std::uint8_t, 500> transport_controls;
    TextField<9> transport_name;
    LeI16 scroll_rate;
    Le32 blink_colour;
    LeI16 emulation;
    std::array<std::uint8_t, 109> reserved_2378;
    Le16 colour_palette;
    Le16 scan_code_mode;
    TextField<32> terminal_type;
    std::uint8_t remote_charset;
    Le16 blink_in_colour;
    std::array<std::uint8_t, 474> reserved_2526;
};

static_assert(sizeof(SessionProfile) == kProfileSize);
static_assert(alignof(SessionProfile) == 1);
static_assert(std::is_trivially_copyable_v<SessionProfile>);
static_assert(offsetof(SessionProfile, host_name) == 2);
static_assert(offsetof(SessionProfile, session_name) == 258);
static_assert(offsetof(SessionProfile, reserved_name) == 290);
static_assert(offsetof(SessionProfile, logon_script) == 322);
static_assert(offsetof(SessionProfile, lines) == 422);
static_assert(offsetof(SessionProfile, columns) == 424);
static_assert(offsetof(SessionProfile, buffer_lines) == 426);
static_assert(offsetof(SessionProfile, tab_ruler) == 428);
static_assert(offsetof(SessionProfile, answerback) == 560);
static_assert(offsetof(SessionProfile, mode_word1) == 592);
static_assert(offsetof(SessionProfile, mode_word2) == 594);
static_assert(offsetof(SessionProfile, mode_word3) == 596);
static_assert(offsetof(SessionProfile, telnet_word) == 598);
static_assert(offsetof(SessionProfile, font_face) == 600);
static_assert(offsetof(SessionProfile, font_cell_size) == 632);
static_assert(offsetof(SessionProfile, font_charset) == 634);
static_assert(offsetof(SessionProfile, fit_font_to_window) == 635);
static_assert(offsetof(SessionProfile, national_charset) == 636);
static_assert(offsetof(SessionProfile, keyboard_map) == 637);
static_assert(offsetof(SessionProfile, keypad_map) == 737);
static_assert(offsetof(SessionProfile, bold_in_colour) == 837);
static_assert(offsetof(SessionProfile, bold_colour) == 839);
static_assert(offsetof(SessionProfile, system_colours) == 843);
static_assert(offsetof(SessionProfile, text_colour) == 845);
static_assert(offsetof(SessionProfile, background_colour) == 849);
static_assert(offsetof(SessionProfile, reserved_853) == 853);
static_assert(offsetof(SessionProfile, old_alt_scripts) == 855);
static_assert(offsetof(SessionProfile, terminal_id) == 1855);
static_assert(offsetof(SessionProfile, backspace_code) == 1857);
static_assert(offsetof(SessionProfile, transport_service) == 1859);
static_assert(offsetof(SessionProfile, transport_controls) == 1861);
static_assert(offsetof(SessionProfile, transport_name) == 2361);
static_assert(offsetof(SessionProfile, scroll_rate) == 2370);
static_assert(offsetof(SessionProfile, blink_colour) == 2372);
static_assert(offsetof(SessionProfile, emulation) == 2376);
static_assert(offsetof(SessionProfile, reserved_2378) == 2378);
static_assert(offsetof(SessionProfile, colour_palette) == 2487);
static_assert(offsetof(SessionProfile, scan_code_mode) == 2489);
static_assert(offsetof(SessionProfile, terminal_type) == 2491);
static_assert(offsetof(SessionProfile, remote_charset) == 2523);
static_assert(offsetof(SessionProfile, blink_in_colour) == 2524);
static_assert(offsetof(SessionProfile, reserved_2526) == 2526);

// Mode word bits the profile's editors set.
inline constexpr std::uint16_t kMode1CursorApplication = 0x0001;
inline constexpr std::uint16_t kMode1Vt52 = 0x0002;
inline constexpr std::uint16_t kMode1Autowrap = 0x0040;
inline constexpr std::uint16_t kMode1NewLine = 0x0200;
inline constexpr std::uint16_t kMode1KeypadApplication = 0x0400;
inline constexpr std::uint16_t kMode1Local = 0x0800;
inline constexpr std::uint16_t kMode1MarginBell = 0x1000;
inline constexpr std::uint16_t kMode1BlockCursor = 0x2000;
inline constexpr std::uint16_t kTelnetLocalEcho = 0x0200;
inline constexpr std::uint16_t kTelnetLineMode = 0x0400;

// The text of a fixed field up to its first NUL (the whole field when it has none).
std::string_view field_text(std::span<const char> field);
// Stores text and its NUL, cut to the field; the bytes behind the NUL are left as they were.
void set_field_text(std::span<char> field, std::string_view text);

// Fills the fields that have a new-profile value; everything else is left as it is.
void ProfileSetDefaults(SessionProfile& profile);

// The bytes written to a profile file. Addresses that a transport service keeps in its
// controls block are meaningless in a file and are stored as 0.
std::array<std::uint8_t, kProfileSize> profile_file_image(const SessionProfile& profile);
// A record from a file's bytes: exactly 3000 bytes with the current signature, else nothing.
std::optional<SessionProfile> profile_from_file_image(std::span<const std::uint8_t> bytes);

} // namespace trmvue32
