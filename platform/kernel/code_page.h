// The ANSI and OEM code pages of the process (platform.ini [CodePages]: 65001, 1252 or 437)
// and conversions between them, UTF-8 and UTF-16.
#pragma once

#include "win/types.h"

#include <optional>
#include <string>
#include <string_view>

namespace kvt {

inline constexpr UINT code_page_utf8 = 65001;
inline constexpr UINT code_page_1252 = 1252;
inline constexpr UINT code_page_437 = 437;

// The code pages that platform.ini sets (UTF-8 when it names one the layer lacks).
UINT ansi_code_page();
UINT oem_code_page();

// CP_ACP, CP_OEMCP and CP_THREAD_ACP resolved to the code page they stand for; nullopt for a
// code page the layer does not convert.
std::optional<UINT> resolve_code_page(UINT code_page);

// The character a byte of a single-byte code page (1252 or 437) stands for. With glyphs,
// 437's control codes give the symbols that its screen font draws for them.
char16_t single_byte_to_unicode(UINT code_page, unsigned char byte, bool glyphs = false);

// The byte of a single-byte code page for a character, or nullopt when it has none.
std::optional<unsigned char> unicode_to_single_byte(UINT code_page, char32_t ch);

// Text in a code page as UTF-16 or UTF-8, and back. Bytes that are not valid in the code page
// become U+FFFD; characters that the code page lacks become '?' (after a best fit to the
// unaccented letter for a single-byte code page).
std::u16string to_utf16(std::string_view text, UINT code_page);
std::string from_utf16(std::u16string_view text, UINT code_page);
std::string to_utf8(std::string_view text, UINT code_page);
std::string from_utf8(std::string_view utf8, UINT code_page);

// The ANSI code page's text as UTF-8 and back (identity under the default UTF-8).

} // namespace kvt
