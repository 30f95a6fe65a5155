// Caption escape decoding.
#include "files/text_escapes.h"

namespace regwiz {

// Walks the source once, copying plain characters and turning an escape into at most one byte. The
// index moves forward on every pass, which is what ends the loop.
std::string DecodeEscapes(std::string_view source) {
    std::string out;
    size_t i = 0;
    auto octal = [&](size_t at) {
        return at < source.size() && source[at] >= '0' && source[at] <= '7';
    };
    while (i < source.size()) {
        char c = source[i];
        if (c != '\\') {
            out.push_back(c);
            ++i;
            continue;
        }
        ++i;
        // A lone backslash at the end is dropped.
        if (i >= source.size()) break;
        if (source[i] == 't' || source[i] == 'n') {
            out.push_back(source[i] == 't' ? '\t' : '\n');
            ++i;
            continue;
        }
        size_t digits = 0;
        while (digits < 3 && octal(i + digits)) ++digits;
        if (digits == 3) {
            // Backslash-101 gives 64 + 0 + 1 = 65, the letter A.
            int value = (source[i] - '0') * 64 + (source[i + 1] - '0') * 8 + (source[i + 2] - '0');
            i += 3;
            // Only the low byte counts, so backslash-400 (256) ends the text just as backslash-000
            // does.
            if ((value & 0xFF) == 0) break;
            out.push_back(static_cast<char>(value & 0xFF));
            continue;
        }
        // Neither escape: the backslash and what was examined after it vanish.
        i += digits == 0 ? 1 : digits;
    }
    return out;
}

} // namespace regwiz
