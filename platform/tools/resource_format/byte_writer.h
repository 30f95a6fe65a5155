// Little-endian record building for the binary resource formats, shared by the resource
// compiler and the window system.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::resource_format {

// A string or an ordinal where a template allows either (0xFFFF then the ordinal).
struct NameOrOrdinal {
    bool is_ordinal = false;
    uint16_t ordinal = 0;
    std::u16string name;

    static NameOrOrdinal from_ordinal(uint16_t value) { return {true, value, {}}; }
    static NameOrOrdinal from_name(std::u16string text) { return {false, 0, std::move(text)}; }
    // Written as a lone zero WORD: no menu, no class of its own, no text.
    bool empty() const { return !is_ordinal && name.empty(); }
};

class ByteWriter {
  public:
    void u8(uint8_t value) { bytes_.push_back(value); }
    void u16(uint16_t value) {
        u8(uint8_t(value));
        u8(uint8_t(value >> 8));
    }
    void u32(uint32_t value) {
        u16(uint16_t(value));
        u16(uint16_t(value >> 16));
    }
    void bytes(std::span<const uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void utf16(std::u16string_view text) {
        for (char16_t c : text) u16(uint16_t(c));
    }
    // A string with its terminating zero.
    void utf16z(std::u16string_view text) {
        utf16(text);
        u16(0);
    }
    // An absent name is a single zero WORD, the same as an empty string.
    void name_or_ordinal(const NameOrOrdinal& value) {
        if (value.is_ordinal) {
            u16(0xFFFF);
            u16(value.ordinal);
        } else {
            utf16z(value.name);
        }
    }
    void align(size_t boundary) {
        while (bytes_.size() % boundary) u8(0);
    }
    void patch_u16(size_t at, uint16_t value) {
        bytes_[at] = uint8_t(value);
        bytes_[at + 1] = uint8_t(value >> 8);
    }
    size_t size() const { return bytes_.size(); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

} // namespace kvt::resource_format
