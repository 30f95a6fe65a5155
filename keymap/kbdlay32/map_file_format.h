// The stored layouts of the keyboard-map (.KQV) and keypad-map (.DQV) files and their encoding
// and decoding to and from bytes. Plain C++ without the platform, so that the build-time map
// generator writes files through the very code the library reads them with.
#pragma once

#include "kbdlay32.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kbdlay32 {

#pragma pack(push, 1)
struct KeyMapFileHeader {
    char signature[2]; // "RI"
    uint16_t layout;
    uint16_t national_set;
    uint16_t keyboard_size;
    uint16_t family;
    uint8_t zero[70];
};
struct KeypadFileHeader {
    char signature[2];
    int16_t buttons_per_row;
    int16_t rows;
    uint16_t family;
    uint8_t zero[72];
};
#pragma pack(pop)

static_assert(sizeof(KeyMapFileHeader) == 80 && offsetof(KeyMapFileHeader, family) == 8);
static_assert(sizeof(KeypadFileHeader) == 80 && offsetof(KeypadFileHeader, family) == 6);

inline constexpr size_t key_map_offset = 80;
inline constexpr size_t key_map_bytes = KM_KEY_COUNT * 2;
inline constexpr size_t key_names_offset = key_map_offset + key_map_bytes; // 5200
inline constexpr size_t pad_map_bytes = KM_PAD_CELLS * 2;
inline constexpr size_t pad_names_offset = key_map_offset + pad_map_bytes; // 178
inline constexpr size_t name_record_bytes = sizeof(KEYNAMERECORD);
static_assert(key_names_offset == 5200 && pad_names_offset == 178);

// What one map file holds, in memory order.
struct KeyMapFileContents {
    uint16_t layout = 0;
    uint16_t national_set = 0;
    uint16_t keyboard_size = 0;
    uint16_t family = 0;
    std::vector<KEYMAPENTRY> entries = std::vector<KEYMAPENTRY>(KM_KEY_COUNT, KM_UNASSIGNED_KEY);
    std::vector<KEYNAMERECORD> names;
};
struct KeypadFileContents {
    int16_t buttons_per_row = 0;
    int16_t rows = 0;
    uint16_t family = 0;
    std::vector<KEYMAPENTRY> cells = std::vector<KEYMAPENTRY>(KM_PAD_CELLS, KM_EMPTY_CELL);
    std::vector<KEYNAMERECORD> names;
};

std::vector<uint8_t> EncodeKeyMapFile(const KeyMapFileContents& contents);
std::vector<uint8_t> EncodeKeypadFile(const KeypadFileContents& contents);

// Decoding stops after the header when the family differs from the expected one, so a reader
// can still take the header's values.
enum class DecodeResult { ok, truncated, wrong_family, bad_header, bad_name_count };
struct KeyMapDecode {
    DecodeResult result = DecodeResult::truncated;
    KeyMapFileContents contents;
};
struct KeypadDecode {
    DecodeResult result = DecodeResult::truncated;
    KeypadFileContents contents;
};
KeyMapDecode DecodeKeyMapFile(std::span<const uint8_t> bytes, int expected_family);
KeypadDecode DecodeKeypadFile(std::span<const uint8_t> bytes, int expected_family);

// The longest meaningful files: whatever lies behind these many bytes is an older file's tail.
inline constexpr size_t key_map_file_max = key_names_offset + 2 + KN_MAX_NAMES * name_record_bytes;
inline constexpr size_t keypad_file_max = pad_names_offset + 2 + KN_MAX_NAMES * name_record_bytes;

} // namespace kbdlay32
