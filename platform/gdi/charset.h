// How a font's character set turns the suite's 8-bit text into characters: ANSI as code
// page 1252, OEM as 437, symbol bytes as themselves, the default set as the ANSI code page.
#pragma once

#include "win/types.h"

#include <string_view>
#include <vector>

namespace kvt::gdi {

enum class TextEncoding { cp1252, cp437, symbol, utf8 };

// The ANSI code page of platform.ini [CodePages] ANSI (65001 unless set).
TextEncoding ansi_encoding();
TextEncoding encoding_for_charset(BYTE charset);

bool is_single_byte(TextEncoding encoding);
char32_t decode_byte(TextEncoding encoding, uint8_t byte);

struct DecodedChar {
    char32_t code;
    uint32_t offset; // first byte in the text
    uint32_t length; // bytes it took
};
// Decodes text; a byte that is not valid UTF-8 is read as code page 1252, so no input is
// lost or rejected.
void decode_text(TextEncoding encoding, std::string_view text, std::vector<DecodedChar>& out);

} // namespace kvt::gdi
