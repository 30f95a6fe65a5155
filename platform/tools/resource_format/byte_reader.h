// Little-endian reading of the binary resource formats: every read is checked against the end
// of the bytes, and the first read past it leaves the reader failed, so that a truncated or
// damaged record is refused, never overrun.
#pragma once

#include "byte_writer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kvt::resource_format {

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }

    uint8_t u8() { return available(1) ? bytes_[offset_++] : 0; }
    uint16_t u16() {
        if (!available(2)) return 0;
        uint16_t v = uint16_t(bytes_[offset_] | bytes_[offset_ + 1] << 8);
        offset_ += 2;
        return v;
    }
    uint32_t u32() {
        uint32_t low = u16();
        uint32_t high = u16();
        return low | high << 16;
    }
    void bytes(std::vector<uint8_t>& out, size_t n) {
        if (!available(n)) return;
        out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(offset_),
                   bytes_.begin() + std::ptrdiff_t(offset_ + n));
        offset_ += n;
    }
    // A string up to its terminating zero.
    std::u16string utf16z() {
        std::u16string text;
        while (ok_) {
            char16_t c = char16_t(u16());
            if (!ok_ || c == 0) break;
            text.push_back(c);
            if (text.size() > 0xFFFF) ok_ = false; // no field of a resource is this long
        }
        if (!ok_) return {};
        return text;
    }
    // 0xFFFF then an ordinal, else a string (a lone zero WORD is the empty name).
    NameOrOrdinal name_or_ordinal() {
        if (!available(2)) return {};
        if (bytes_[offset_] == 0xFF && bytes_[offset_ + 1] == 0xFF) {
            offset_ += 2;
            uint16_t ordinal = u16();
            return NameOrOrdinal::from_ordinal(ordinal);
        }
        return NameOrOrdinal::from_name(utf16z());
    }
    void align(size_t boundary) {
        offset_ = (offset_ + boundary - 1) / boundary * boundary;
        if (offset_ > bytes_.size()) ok_ = false;
    }

  private:
    bool available(size_t n) {
        if (ok_ && n <= bytes_.size() - offset_) return true;
        ok_ = false;
        return false;
    }

    std::span<const uint8_t> bytes_;
    size_t offset_ = 0;
    bool ok_ = true;
};

} // namespace kvt::resource_format
