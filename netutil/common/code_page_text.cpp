/*
 * Converts a string in two passes, each calling the system once for the size and once to write.
 */
#include "code_page_text.h"

#include <vector>

namespace netutil {

std::string text_in_code_page(std::string_view text, UINT from, UINT to) {
    if (text.empty() || from == to) return std::string(text);
    // With an explicit length no terminating null is counted: "abc" gives 3, and a null inside the
    // text is converted like other characters.
    const int wide = MultiByteToWideChar(from, 0, text.data(), int(text.size()), nullptr, 0);
    if (wide <= 0) return std::string(text);
    std::vector<WCHAR> characters(static_cast<size_t>(wide));
    MultiByteToWideChar(from, 0, text.data(), int(text.size()), characters.data(), wide);
    const int narrow =
        WideCharToMultiByte(to, 0, characters.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return std::string(text);
    std::string out(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, characters.data(), wide, out.data(), narrow, nullptr, nullptr);
    return out;
}

} // namespace netutil
