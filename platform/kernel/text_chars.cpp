// Characters in the ANSI code page: case conversion (of strings, buffers and single
// characters), stepping over whole characters, the character classes and lead bytes.
#include "code_page.h"
#include "text_unicode.h"

#include "win/kernel/text.h"

#include <cstring>
#include <string_view>

namespace {

using kvt::code_page_utf8;

enum class Case { upper, lower };

// Works on one code point and gives one back, so "ß" cannot become "SS" here.
char32_t change_case(char32_t ch, Case to) {
    return to == Case::upper ? kvt::text::to_upper(ch) : kvt::text::to_lower(ch);
}

// Converts a buffer in place; a character whose other case has another length stays.
void convert_case(char* text, size_t length, Case to) {
    UINT cp = kvt::ansi_code_page();
    if (cp != code_page_utf8) {
        for (size_t i = 0; i < length; ++i) {
            auto byte = static_cast<unsigned char>(text[i]);
            char32_t ch = kvt::single_byte_to_unicode(cp, byte);
            char32_t other = change_case(ch, to);
            if (other == ch) continue;
            // If the code page has no byte for the other case, the original byte stays.
            if (auto mapped = kvt::unicode_to_single_byte(cp, other)) text[i] = char(*mapped);
        }
        return;
    }
    std::string_view view(text, length);
    // Steps by decoded length, so a multi-byte character is never changed in part. Invalid bytes
    // are stepped over unchanged.
    for (size_t i = 0; i < length;) {
        kvt::text::Decoded d = kvt::text::decode_utf8(view, i);
        if (d.valid) {
            char32_t other = change_case(d.ch, to);
            // The text must keep its size, since callers hold its length and the buffer may have
            // no room to grow. "é" (C3 A9) and "É" (C3 89) both take two bytes and can be swapped
            // in place.
            if (other != d.ch && kvt::text::utf8_length(other) == d.length) {
                std::string encoded;
                kvt::text::append_utf8(encoded, other);
                std::memcpy(text + i, encoded.data(), d.length);
            }
        }
        i += d.length;
    }
}

// The argument is either a string or, when all bits above the low 16 are zero, a single character
// in its low byte. With 0x61, upper case gives back 0x41 as a pointer value, and no memory is read
// through it.
LPSTR convert_string_or_char(LPSTR text, Case to) {
    auto value = reinterpret_cast<uintptr_t>(text);
    if ((value >> 16) == 0) {
        char ch = char(value & 0xFF);
        convert_case(&ch, 1, to);
        // Going through unsigned char keeps a byte such as 0xE9 from being sign-extended into the
        // upper bits of the result.
        return reinterpret_cast<LPSTR>(uintptr_t(static_cast<unsigned char>(ch)));
    }
    convert_case(text, std::strlen(text), to);
    return text;
}

// The cast to unsigned char comes first because CHAR may be signed, and a negative value would
// pass the test for ASCII.
char32_t char_of_byte(CHAR ch) {
    auto byte = static_cast<unsigned char>(ch);
    UINT cp = kvt::ansi_code_page();
    // A byte above 0x7F is no character by itself in UTF-8.
    if (cp == code_page_utf8) return byte < 0x80 ? byte : 0xFFFD;
    return kvt::single_byte_to_unicode(cp, byte);
}

// The caller must have ruled out the terminator at the current position. The scan takes at most
// four bytes, the longest UTF-8 sequence, and stops before a terminator, so a truncated character
// at the end of the string causes no read beyond it.
size_t next_length(UINT cp, const char* at) {
    if (cp != code_page_utf8) return 1;
    size_t available = 1;
    while (available < 4 && at[available] != '\0') ++available;
    return kvt::text::decode_utf8(std::string_view(at, available), 0).length;
}

// Walks back over continuation bytes (10xxxxxx) to a possible lead byte, at most four bytes in all
// and not before start. The result counts only if one valid character fills the span exactly: for
// C3 A9 it returns C3, but for "a" followed by a stray A9 the decoded length is 1, not 2, so it
// goes back a single byte.
const char* previous(UINT cp, const char* start, const char* current) {
    if (current <= start) return start;
    if (cp != code_page_utf8) return current - 1;
    const char* lead = current - 1;
    while (lead > start && current - lead < 4 && (static_cast<unsigned char>(*lead) & 0xC0) == 0x80)
        --lead;
    size_t span = size_t(current - lead);
    kvt::text::Decoded d = kvt::text::decode_utf8(std::string_view(lead, span), 0);
    return d.valid && d.length == span ? lead : current - 1;
}

// A code page that cannot be resolved falls back to the ANSI one, so the Ex functions have no
// error result for it.
UINT code_page_or_ansi(WORD code_page) {
    auto cp = kvt::resolve_code_page(code_page);
    return cp ? *cp : kvt::ansi_code_page();
}

} // namespace

extern "C" {

KVT_API LPSTR WINAPI CharUpperA(LPSTR text) {
    return text ? convert_string_or_char(text, Case::upper) : nullptr;
}
KVT_API LPSTR WINAPI CharLowerA(LPSTR text) {
    return text ? convert_string_or_char(text, Case::lower) : nullptr;
}

// Goes by the length in bytes, not by a terminator, so zero bytes inside the buffer do not end the
// conversion.
KVT_API DWORD WINAPI CharUpperBuffA(LPSTR text, DWORD length) {
    if (!text) return 0;
    convert_case(text, length, Case::upper);
    return length;
}
KVT_API DWORD WINAPI CharLowerBuffA(LPSTR text, DWORD length) {
    if (!text) return 0;
    convert_case(text, length, Case::lower);
    return length;
}

KVT_API LPSTR WINAPI CharNextA(LPCSTR text) {
    // At the terminator the pointer stays put, so a loop that keeps calling this cannot run off
    // the string.
    if (!text || *text == '\0') return const_cast<LPSTR>(text);
    return const_cast<LPSTR>(text + next_length(kvt::ansi_code_page(), text));
}

// At or before the start the result is start itself; a backward loop must therefore compare with
// start to end.
KVT_API LPSTR WINAPI CharPrevA(LPCSTR start, LPCSTR current) {
    if (!start || !current) return const_cast<LPSTR>(current);
    return const_cast<LPSTR>(previous(kvt::ansi_code_page(), start, current));
}

KVT_API LPSTR WINAPI CharNextExA(WORD code_page, LPCSTR text, DWORD flags) {
    if (!text || *text == '\0') return const_cast<LPSTR>(text);
    return const_cast<LPSTR>(text + next_length(code_page_or_ansi(code_page), text));
}

KVT_API LPSTR WINAPI CharPrevExA(WORD code_page, LPCSTR start, LPCSTR current, DWORD flags) {
    if (!start || !current) return const_cast<LPSTR>(current);
    return const_cast<LPSTR>(previous(code_page_or_ansi(code_page), start, current));
}

KVT_API BOOL WINAPI IsCharAlphaA(CHAR ch) {
    return kvt::text::is_alpha(char_of_byte(ch));
}

// In UTF-8, each byte of a multi-byte letter is classified as U+FFFD, not as the letter it belongs
// to.
KVT_API BOOL WINAPI IsCharAlphaNumericA(CHAR ch) {
    char32_t c = char_of_byte(ch);
    return kvt::text::is_alpha(c) || kvt::text::is_digit(c);
}

KVT_API BOOL WINAPI IsCharUpperA(CHAR ch) {
    return kvt::text::is_upper(char_of_byte(ch));
}
KVT_API BOOL WINAPI IsCharLowerA(CHAR ch) {
    return kvt::text::is_lower(char_of_byte(ch));
}

// None of the layer's code pages has lead bytes: UTF-8's multi-byte characters are stepped
// over by CharNext, not announced by a lead byte.
KVT_API BOOL WINAPI IsDBCSLeadByte(BYTE) {
    return FALSE;
}
}
