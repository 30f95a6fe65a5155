// Caret notation of control characters.
#include "caret_notation.h"

namespace trmvue32 {

namespace {

// Writes control bytes as a caret and a printable character, and reads such text back into bytes.
// Encoding adds 64 to a byte below 32 and decoding subtracts it again; a literal caret is doubled.
// Both build a new string and keep no state.
constexpr char kCaret = '^';

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The encoder writes ^[ ^\ ^] ^_ for ESC, FS, GS and US; they must read back as the same bytes.
bool is_control_punctuation(char c) {
    return c == '[' || c == '\\' || c == ']' || c == '_';
}

} // namespace

std::string CaretEncode(std::span<const std::uint8_t> raw) {
    std::string out;
    // Two characters for each byte is the longest result, so the string never grows again.
    out.reserve(raw.size() * 2);
    for (const std::uint8_t b : raw) {
        if (b < 32) {
            out += kCaret;
            // CR is 13, and 13 + 64 is 77, the letter M.
            out += static_cast<char>(b + 64);
        } else if (b == static_cast<std::uint8_t>(kCaret)) {
            out += "^^";
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

std::string CaretDecode(std::string_view text, std::size_t max_bytes) {
    std::string out;
    // The limit counts bytes produced, not characters read: "^M^J" with a limit of 1 gives just
    // CR.
    for (std::size_t i = 0; i < text.size() && out.size() < max_bytes; ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c != kCaret) {
            out += c;
        } else if (next == kCaret) {
            out += kCaret;
            ++i;
        } else if (is_letter(next)) {
            // Lower case is accepted too: ^m becomes M and then 13.
            const char upper = (next >= 'a') ? static_cast<char>(next - 32) : next;
            out += static_cast<char>(upper - 64);
            ++i;
        } else if (is_control_punctuation(next)) {
            out += static_cast<char>(next - 64);
            ++i;
        } else {
            // Only the caret is consumed, so "^1" comes out unchanged, as does a caret at the end
            // of the text.
            out += kCaret;
        }
    }
    return out;
}

} // namespace trmvue32
