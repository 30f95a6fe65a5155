// The part of the terminal's session file that Kvtlib repairs: a raw 3,000-byte record whose
// keyboard-map name is a NUL-terminated text of at most 100 bytes at offset 637, followed by
// the keypad-map name at 737. Kvtlib links nothing of the terminal, so it keeps the offsets
// itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvtlib {

inline constexpr size_t session_record_size = 3000;
inline constexpr size_t keyboard_map_offset = 637;
inline constexpr size_t keyboard_map_size = 100;
inline constexpr size_t keypad_map_offset = 737;
static_assert(keyboard_map_offset + keyboard_map_size == keypad_map_offset,
              "the keypad-map name follows the keyboard-map name");
static_assert(keypad_map_offset < session_record_size);

using SessionRecord = std::array<uint8_t, session_record_size>;

enum class NameRepair {
    changed,      // the name lost its directory part
    unchanged,    // the name has no directory part
    unterminated, // the field holds no terminator: not a name this library may change
};

// Cuts the keyboard-map name to the text after its last backslash.
NameRepair cut_keyboard_map_name(SessionRecord& record);

} // namespace kvtlib
