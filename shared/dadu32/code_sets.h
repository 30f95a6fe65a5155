// The code sets the library offers: their ids, names and iconv names, the records the callers
// read, and the character table of each single-byte code set, built from iconv's own tables.
#pragma once

#include "code_set_binding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace dadu32 {

// Ids are indexes into the table. Code set 0 is no conversion at all (the local code set
// itself), so that a caller's index 0 and a fresh profile's 0 convert nothing.
inline constexpr int kNoConversion = 0;
inline constexpr int kWindowsLatin1 = 1;
inline constexpr int kPc437 = 4;
inline constexpr int kUtf8 = 8;

struct CodeSet {
    const char* name;       // what the menus and the settings show
    const char* iconv_name; // nullptr for no conversion
};

inline constexpr std::array<CodeSet, 9> kCodeSets{{
    {"No conversion", nullptr},
    {"Windows Latin 1 (1252)", "CP1252"},
    {"ISO 8859-1 (Latin 1)", "ISO-8859-1"},
    {"ISO 8859-15 (Latin 9)", "ISO-8859-15"},
    {"PC 437 (United States)", "CP437"},
    {"PC 850 (Multilingual)", "CP850"},
    {"EBCDIC 037 (US/Canada)", "IBM037"},
    {"EBCDIC 500 (International)", "IBM500"},
    {"UTF-8", "UTF-8"},
}};
inline constexpr int kCodeSetCount = int(kCodeSets.size());

// The records one after the other, as the callers walk them: every code set converts, none is
// a double-byte one.
extern const std::array<netutil::CodeSetRecord, kCodeSetCount> kRecords;

// The local code set the module converts to and from: the Windows one, or the OEM one for the
// remote shell, which draws its output in the OEM font.
int local_code_set();

bool valid_code_set(int id);
// 0 (no conversion) stands for the local code set.
int effective_code_set(int id);

// A single-byte code set's table: each byte's character (nullopt where the code set has none)
// and each character's byte.
class ByteTable {
  public:
    explicit ByteTable(const char* iconv_name);
    std::optional<char32_t> decode(unsigned char byte) const { return decoded_[byte]; }
    std::optional<unsigned char> encode(char32_t ch) const;
    // The byte for a character the code set lacks.
    unsigned char substitute() const { return substitute_; }

  private:
    std::array<std::optional<char32_t>, 256> decoded_{};
    std::unordered_map<char32_t, unsigned char> encoded_;
    bool ascii_based_ = false;
    unsigned char substitute_ = '?';
};

// The table of a single-byte code set, built on first use; nullptr for UTF-8 and for no
// conversion.
const ByteTable* byte_table(int id);

} // namespace dadu32
