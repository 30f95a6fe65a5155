// A conversion: the code sets it converts between, a UTF-8 sequence still waiting for its
// continuation bytes, and the output of its last byte. The context the callers hold wraps it.
#pragma once

#include "code_sets.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace dadu32 {

// What one received byte became.
enum class ByteResult {
    absorbed,  // the start of a character still incomplete
    unchanged, // the byte stands as it is
    controls,  // output that the caller parses again as if received (controls, ASCII)
    printable, // output to show as it is
};

class Conversion {
  public:
    // -1 keeps a side as it is; a new context converts the local code set to itself.
    void change(int source, int target);
    bool identity() const;
    // The most bytes one input byte can become.
    int worst_case() const;

    ByteResult convert_byte(unsigned char byte);
    // The output of the last byte converted.
    const BYTE* output() const { return output_; }
    int output_count() const { return output_count_; }
    // The whole text, appended to `out`; a sequence cut at the end waits for the next call.
    void convert_text(std::string_view text, std::string& out);
    // Whether `text` ends where a character of the source code set ends.
    bool ends_on_character(std::string_view text) const;

  private:
    void decode(unsigned char byte, std::u32string& characters);
    void encode(char32_t ch, std::string& out) const;

    int source_ = kNoConversion;
    int target_ = kNoConversion;
    // A UTF-8 sequence in progress: its character so far and the bytes it still needs.
    char32_t partial_ = 0;
    int awaited_ = 0;
    int sequence_length_ = 0;
    BYTE output_[8] = {};
    int output_count_ = 0;
};

// What CCSSCreateContext hands out: the head the callers read first, then the conversion.
struct Context {
    netutil::CodeSetContext head{};
    Conversion conversion;
};
static_assert(std::is_standard_layout_v<Context>, "a caller's head pointer is the context's");

} // namespace dadu32
