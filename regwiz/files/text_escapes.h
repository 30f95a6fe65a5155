// Decoding the escapes of screen-file captions: backslash-t, backslash-n and a backslash
// with three octal digits.
#pragma once

#include <string>
#include <string_view>

namespace regwiz {

// A backslash before anything else drops itself and the characters looked at; a decoded
// NUL ends the text, as it would end the caption.
std::string DecodeEscapes(std::string_view source);

} // namespace regwiz
