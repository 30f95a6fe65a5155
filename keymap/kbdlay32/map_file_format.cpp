// Encoding and decoding of the .KQV and .DQV layouts: little-endian words, the map in index
// order, then the name count and the name records.
#include "map_file_format.h"

#include <cstring>

namespace kbdlay32 {
namespace {

// Turns map contents into bytes and back, with words stored low byte first. Both layouts have a
// header padded to key_map_offset, a fixed-size run of map words and then a name count with its
// records. The encoders pad up to each fixed offset, and the decoders read from those same offsets
// after checking that the data reaches that far. A decoder's result starts as truncated, so an
// early return that does not set it means too few bytes.
void put_word(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// The caller must have checked that offset + 1 is inside bytes. The bytes 34 12 (hex) give 0x1234.
uint16_t get_word(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void put_entries(std::vector<uint8_t>& out, const std::vector<KEYMAPENTRY>& entries) {
    for (KEYMAPENTRY entry : entries) put_word(out, entry);
}

void put_names(std::vector<uint8_t>& out, const std::vector<KEYNAMERECORD>& names) {
    put_word(out, static_cast<uint16_t>(names.size()));
    for (const KEYNAMERECORD& record : names) {
        out.push_back(record.kind);
        out.push_back(record.format);
        put_word(out, record.length);
        put_word(out, record.reserved);
        // The whole data array is written whatever the length, so every record takes the same
        // space and get_names can step by name_record_bytes.
        out.insert(out.end(), record.data, record.data + KN_DATA_SIZE);
    }
}

// Reads the name count and records at offset; false when the count is impossible or the data
// stops short of it.
DecodeResult get_names(std::span<const uint8_t> bytes, size_t offset,
                       std::vector<KEYNAMERECORD>& names) {
    if (bytes.size() < offset + 2) return DecodeResult::truncated;
    const size_t count = get_word(bytes, offset);
    // The count is bounded before it sizes the vector, so a damaged file cannot ask for more than
    // KN_MAX_NAMES records.
    if (count > KN_MAX_NAMES) return DecodeResult::bad_name_count;
    offset += 2;
    if (bytes.size() < offset + count * name_record_bytes) return DecodeResult::truncated;
    names.assign(count, KEYNAMERECORD{});
    for (KEYNAMERECORD& record : names) {
        record.kind = bytes[offset];
        record.format = bytes[offset + 1];
        record.length = get_word(bytes, offset + 2);
        record.reserved = get_word(bytes, offset + 4);
        std::memcpy(record.data, bytes.data() + offset + 6, KN_DATA_SIZE);
        offset += name_record_bytes;
    }
    return DecodeResult::ok;
}

// Reads as many words as out already holds, so the caller sizes out and checks the length
// beforehand.
void get_entries(std::span<const uint8_t> bytes, size_t offset, std::vector<KEYMAPENTRY>& out) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = get_word(bytes, offset + 2 * i);
}

} // namespace

std::vector<uint8_t> EncodeKeyMapFile(const KeyMapFileContents& contents) {
    std::vector<uint8_t> out{'R', 'I'};
    put_word(out, contents.layout);
    put_word(out, contents.national_set);
    put_word(out, contents.keyboard_size);
    put_word(out, contents.family);
    // The fields fill bytes 0 to 9; the rest of the header up to byte 80 is zero.
    out.resize(key_map_offset, 0);
    put_entries(out, contents.entries);
    // Keeps the name count at byte 5200 even when entries is shorter or longer than the map.
    out.resize(key_names_offset, 0);
    put_names(out, contents.names);
    return out;
}

std::vector<uint8_t> EncodeKeypadFile(const KeypadFileContents& contents) {
    std::vector<uint8_t> out{'R', 'I'};
    put_word(out, static_cast<uint16_t>(contents.buttons_per_row));
    put_word(out, static_cast<uint16_t>(contents.rows));
    put_word(out, contents.family);
    out.resize(key_map_offset, 0);
    put_entries(out, contents.cells);
    out.resize(pad_names_offset, 0);
    put_names(out, contents.names);
    return out;
}

KeyMapDecode DecodeKeyMapFile(std::span<const uint8_t> bytes, int expected_family) {
    KeyMapDecode decode;
    // Ten bytes reach to the end of family, the last field read from the header.
    if (bytes.size() < 10) return decode;
    decode.contents.layout = get_word(bytes, 2);
    decode.contents.national_set = get_word(bytes, 4);
    decode.contents.keyboard_size = get_word(bytes, 6);
    decode.contents.family = get_word(bytes, 8);
    if (decode.contents.family != expected_family) {
        decode.result = DecodeResult::wrong_family;
        return decode;
    }
    if (bytes.size() < key_names_offset) return decode;
    get_entries(bytes, key_map_offset, decode.contents.entries);
    decode.result = get_names(bytes, key_names_offset, decode.contents.names);
    return decode;
}

KeypadDecode DecodeKeypadFile(std::span<const uint8_t> bytes, int expected_family) {
    KeypadDecode decode;
    if (bytes.size() < 8) return decode;
    decode.contents.buttons_per_row = static_cast<int16_t>(get_word(bytes, 2));
    decode.contents.rows = static_cast<int16_t>(get_word(bytes, 4));
    decode.contents.family = get_word(bytes, 6);
    // A keypad has at most 7 by 7 cells, and those 49 words fill bytes 80 to 177.
    auto in_grid = [](int16_t n) { return n >= 0 && n <= 7; };
    if (!in_grid(decode.contents.buttons_per_row) || !in_grid(decode.contents.rows)) {
        decode.result = DecodeResult::bad_header;
        return decode;
    }
    if (decode.contents.family != expected_family) {
        decode.result = DecodeResult::wrong_family;
        return decode;
    }
    if (bytes.size() < pad_names_offset) return decode;
    get_entries(bytes, key_map_offset, decode.contents.cells);
    decode.result = get_names(bytes, pad_names_offset, decode.contents.names);
    return decode;
}

} // namespace kbdlay32
