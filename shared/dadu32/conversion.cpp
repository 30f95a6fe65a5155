// Conversion between two code sets through Unicode: single-byte sets through their iconv
// tables, UTF-8 decoded and encoded here; a character the target lacks becomes its '?'.
#include "conversion.h"

#include <cstring>

namespace dadu32 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_control(char32_t ch) {
    return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0);
}

void append_utf8(char32_t ch, std::string& out) {
    if (ch < 0x80) {
        out += char(ch);
    } else if (ch < 0x800) {
        out += char(0xC0 | ch >> 6);
        out += char(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += char(0xE0 | ch >> 12);
        out += char(0x80 | (ch >> 6 & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    } else {
        out += char(0xF0 | ch >> 18);
        out += char(0x80 | (ch >> 12 & 0x3F));
        out += char(0x80 | (ch >> 6 & 0x3F));
        out += char(0x80 | (ch & 0x3F));
    }
}

} // namespace

void Conversion::change(int source, int target) {
    if (source != -1 && valid_code_set(source)) source_ = source;
    if (target != -1 && valid_code_set(target)) target_ = target;
    awaited_ = 0;
}

bool Conversion::identity() const {
    return effective_code_set(source_) == effective_code_set(target_);
}

int Conversion::worst_case() const {
    if (identity()) return 1;
    if (effective_code_set(target_) == kUtf8) return 3; // single-byte sets hold only BMP characters
    // A broken UTF-8 sequence gives its '?' beside the byte that broke it.
    if (effective_code_set(source_) == kUtf8) return 2;
    return 1;
}

void Conversion::decode(unsigned char byte, std::u32string& characters) {
    if (effective_code_set(source_) != kUtf8) {
        const ByteTable* table = byte_table(source_);
        characters += table ? table->decode(byte).value_or(kReplacement) : char32_t(byte);
        return;
    }
    if (awaited_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            partial_ = partial_ << 6 | (byte & 0x3F);
            if (--awaited_ > 0) return;
            static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            const bool valid = partial_ >= minimum[sequence_length_] && partial_ <= 0x10FFFF &&
                               (partial_ < 0xD800 || partial_ > 0xDFFF);
            characters += valid ? partial_ : kReplacement;
            return;
        }
        // The sequence broke off: it stands for one unknown character, and this byte starts anew.
        awaited_ = 0;
        characters += kReplacement;
    }
    if (byte < 0x80) {
        characters += char32_t(byte);
    } else if (byte >= 0xC2 && byte <= 0xF4) {
        sequence_length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        awaited_ = sequence_length_ - 1;
        partial_ = byte & (0x7F >> sequence_length_);
    } else {
        characters += kReplacement;
    }
}

void Conversion::encode(char32_t ch, std::string& out) const {
    if (effective_code_set(target_) == kUtf8) {
        append_utf8(ch == kReplacement ? U'?' : ch, out);
        return;
    }
    const ByteTable* table = byte_table(target_);
    if (!table) {
        out += char(ch < 0x100 ? ch : U'?');
        return;
    }
    out += char(table->encode(ch).value_or(table->substitute()));
}

ByteResult Conversion::convert_byte(unsigned char byte) {
    output_count_ = 0;
    if (identity()) return ByteResult::unchanged;
    std::u32string characters;
    decode(byte, characters);
    if (characters.empty()) return ByteResult::absorbed;
    std::string out;
    for (char32_t ch : characters) encode(ch, out);
    if (out.size() > sizeof output_) out.resize(sizeof output_);
    std::memcpy(output_, out.data(), out.size());
    output_count_ = int(out.size());
    if (out.size() == 1 && characters.size() == 1 && (unsigned char)(out[0]) == byte &&
        effective_code_set(source_) != kUtf8)
        return ByteResult::unchanged;
    // Towards the local code set controls and ASCII go back through the caller's parser, so
    // that an EBCDIC host's escape sequences and line ends work as an ASCII host's do.
    if (effective_code_set(target_) == local_code_set())
        for (char32_t ch : characters)
            if (ch < 0x80 || is_control(ch)) return ByteResult::controls;
    return ByteResult::printable;
}

void Conversion::convert_text(std::string_view text, std::string& out) {
    std::u32string characters;
    for (char c : text) {
        characters.clear();
        decode((unsigned char)(c), characters);
        for (char32_t ch : characters) encode(ch, out);
    }
}

bool Conversion::ends_on_character(std::string_view text) const {
    if (effective_code_set(source_) != kUtf8) return true;
    // Step back over continuation bytes to the sequence's first byte.
    size_t back = 0;
    while (back < text.size() && back < 4 &&
           (static_cast<unsigned char>(text[text.size() - 1 - back]) & 0xC0) == 0x80)
        ++back;
    if (back == text.size()) return back == 0;
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - back]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 1;
    return back + 1 >= length;
}

} // namespace dadu32
