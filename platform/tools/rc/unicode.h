// Text conversions of the compiler: scripts are UTF-8, resources hold UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvt::rc {

// UTF-8 to UTF-16; nothing when the bytes are not valid UTF-8.
std::optional<std::u16string> utf8_to_utf16(std::string_view bytes);

// UTF-16 to UTF-8 (lone surrogates become U+FFFD).
std::string utf16_to_utf8(std::u16string_view text);

// Resource names and types are stored upper case, as Win32's compiler stores them.
std::string ascii_upper(std::string_view text);
std::u16string ascii_upper(std::u16string_view text);
bool equals_ignoring_case(std::string_view a, std::string_view b);

} // namespace kvt::rc
