// MultiByteToWideChar and WideCharToMultiByte with Win32's size rules, the OEM and ANSI
// conversions, and what the process reports about its code pages.
#include "code_page.h"
#include "text_unicode.h"

#include "win/kernel/errors.h"
#include "win/kernel/text.h"

#include <algorithm>
#include <cstring>

namespace {

using kvt::code_page_utf8;

// Sets the last error and returns the 0 by which both conversion functions report failure, so that
// they can leave in one statement.
int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

// Decodes text of a code page into UTF-16; false when an invalid byte meets strict.
bool decode_text(UINT code_page, std::string_view text, bool strict, bool glyphs,
                 std::u16string& out) {
    // Every byte of a single-byte code page has a character here, so this branch cannot fail and
    // strict plays no part; glyphs matters only here.
    if (code_page != code_page_utf8) {
        for (char c : text)
            out += kvt::single_byte_to_unicode(code_page, static_cast<unsigned char>(c), glyphs);
        return true;
    }
    for (size_t i = 0; i < text.size();) {
        kvt::text::Decoded d = kvt::text::decode_utf8(text, i);
        // Text decoded before the invalid byte stays in out, so a caller must discard out when
        // this returns false.
        if (!d.valid && strict) return false;
        i += d.length;
        if (d.ch >= 0x10000) {
            out += char16_t(0xD800 + ((d.ch - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((d.ch - 0x10000) & 0x3FF));
        } else {
            out += char16_t(d.ch);
        }
    }
    return true;
}

// The result of encode_text. When invalid is set, bytes holds only what came before the lone
// surrogate.
struct Encoded {
    std::string bytes;
    bool used_default = false;
    bool invalid = false; // a lone surrogate met strict
};

// Each character takes the first that applies: its exact byte, its base letter's byte when
// best_fit is set, or default_char. Only the last sets used_default, so a best-fit letter does not
// count as a replacement. UTF-8 can encode every character and never gets that far.
Encoded encode_text(UINT code_page, std::u16string_view text, bool strict, bool best_fit,
                    char default_char) {
    Encoded out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            // WideCharToMultiByte accepts WC_ERR_INVALID_CHARS for UTF-8 alone, so strict is never
            // set for a single-byte code page.
            if (strict) {
                out.invalid = true;
                return out;
            }
            ch = 0xFFFD;
        }
        if (code_page == code_page_utf8) {
            kvt::text::append_utf8(out.bytes, ch);
            continue;
        }
        if (auto byte = kvt::unicode_to_single_byte(code_page, ch)) {
            out.bytes += char(*byte);
            continue;
        }
        if (best_fit)
            if (char32_t base = kvt::text::base_letter(ch))
                if (auto byte = kvt::unicode_to_single_byte(code_page, base)) {
                    out.bytes += char(*byte);
                    continue;
                }
        // A surrogate pair was joined above, so it costs one default character, not two.
        out.bytes += default_char;
        out.used_default = true;
    }
    return out;
}

// Converts between the ANSI and OEM code pages into at most capacity bytes, stopping at a
// whole character when the target needs more bytes than there is room for.
size_t convert_between(std::string_view source, UINT from, UINT to, char* target, size_t capacity) {
    std::string converted;
    // Between equal code pages the bytes pass through as they are, with no decoding and no
    // replacement of invalid ones.
    if (from == to) {
        converted.assign(source);
    } else {
        std::u16string wide;
        decode_text(from, source, false, false, wide);
        converted = encode_text(to, wide, false, true, '?').bytes;
    }
    size_t length = std::min(converted.size(), capacity);
    // The byte at length is the first one left out; if it is a continuation byte, the cut falls
    // inside a character, so back up to that character's start. With U+00E9 as C3 A9 and room for
    // one byte, length drops from 1 to 0 and nothing is written.
    if (to == code_page_utf8)
        while (length > 0 && length < converted.size() &&
               (static_cast<unsigned char>(converted[length]) & 0xC0) == 0x80)
            --length;
    // The result was built in a string of its own, so target may be the same buffer as source.
    std::memmove(target, converted.data(), length);
    return length;
}

} // namespace

extern "C" {

KVT_API UINT WINAPI GetACP(void) {
    return kvt::ansi_code_page();
}
KVT_API UINT WINAPI GetOEMCP(void) {
    return kvt::oem_code_page();
}

// Checks the code page, then the arguments, then the flags, and converts the whole text before
// looking at the target's size. A target_length of 0 therefore returns the exact number of UTF-16
// units needed, and strict mode reports invalid bytes in a size query too.
KVT_API int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR source,
                                       int source_length, LPWSTR target, int target_length) {
    auto cp = kvt::resolve_code_page(code_page);
    if (!cp) return fail(ERROR_INVALID_PARAMETER);
    if (!source || source_length == 0 || source_length < -1 || target_length < 0 ||
        (target_length > 0 && !target))
        return fail(ERROR_INVALID_PARAMETER);
    // UTF-8 takes only MB_ERR_INVALID_CHARS. The single-byte code pages also take the composition
    // and glyph flags, but not MB_PRECOMPOSED together with MB_COMPOSITE.
    if (*cp == code_page_utf8
            ? (flags & ~DWORD(MB_ERR_INVALID_CHARS)) != 0
            : (flags & ~DWORD(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS |
                              MB_ERR_INVALID_CHARS)) != 0 ||
                  (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE))
        return fail(ERROR_INVALID_FLAGS);
    // A length of -1 includes the terminator, so "abc" converts to 4 units, the last one NUL. With
    // an explicit length no terminator is added.
    size_t length = source_length == -1 ? std::strlen(source) + 1 : size_t(source_length);
    std::u16string wide;
    if (!decode_text(*cp, std::string_view(source, length), flags & MB_ERR_INVALID_CHARS,
                     flags & MB_USEGLYPHCHARS, wide))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (target_length == 0) return int(wide.size());
    if (wide.size() > size_t(target_length)) {
        // The units that fit are still written, although the call fails and returns 0.
        std::copy_n(wide.begin(), target_length, target);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(wide.begin(), wide.end(), target);
    return int(wide.size());
}

KVT_API int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR source,
                                       int source_length, LPSTR target, int target_length,
                                       LPCSTR default_char, LPBOOL used_default_char) {
    auto cp = kvt::resolve_code_page(code_page);
    if (!cp) return fail(ERROR_INVALID_PARAMETER);
    if (!source || source_length == 0 || source_length < -1 || target_length < 0 ||
        (target_length > 0 && !target))
        return fail(ERROR_INVALID_PARAMETER);
    if (*cp == code_page_utf8) {
        if (flags & ~DWORD(WC_ERR_INVALID_CHARS)) return fail(ERROR_INVALID_FLAGS);
        // UTF-8 never needs a default character, so passing either pointer is an error, even for a
        // size query.
        if (default_char || used_default_char) return fail(ERROR_INVALID_PARAMETER);
    } else if (flags & ~DWORD(WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK |
                              WC_NO_BEST_FIT_CHARS)) {
        return fail(ERROR_INVALID_FLAGS);
    }
    size_t length = 0;
    if (source_length == -1)
        while (source[length++] != 0) {
        }
    else
        length = size_t(source_length);
    // Only the first byte of default_char is used; a null pointer or an empty string means '?'.
    char fallback = default_char && *default_char ? *default_char : '?';
    Encoded encoded =
        encode_text(*cp, std::u16string_view(source, length), flags & WC_ERR_INVALID_CHARS,
                    !(flags & WC_NO_BEST_FIT_CHARS), fallback);
    if (encoded.invalid) return fail(ERROR_NO_UNICODE_TRANSLATION);
    // Set before the size checks, so the caller learns of replacements from a size query and from
    // a call whose buffer is too small.
    if (used_default_char) *used_default_char = encoded.used_default;
    if (target_length == 0) return int(encoded.bytes.size());
    if (encoded.bytes.size() > size_t(target_length)) {
        std::memcpy(target, encoded.bytes.data(), size_t(target_length));
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(target, encoded.bytes.data(), encoded.bytes.size());
    return int(encoded.bytes.size());
}

// The length is both the source's size and the target's room, and NUL bytes in the source are
// converted like any others.
KVT_API BOOL WINAPI CharToOemBuffA(LPCSTR source, LPSTR target, DWORD length) {
    if (!source || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t written = convert_between(std::string_view(source, length), kvt::ansi_code_page(),
                                     kvt::oem_code_page(), target, length);
    // A shorter result is padded with NULs: C3 A9 in UTF-8 becomes 82 00 under 437.
    std::fill(target + written, target + length, '\0');
    return TRUE;
}

KVT_API BOOL WINAPI OemToCharBuffA(LPCSTR source, LPSTR target, DWORD length) {
    if (!source || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // From 437 to UTF-8 the text can grow past length, and whole characters are then dropped from
    // its end. A lone 82 needs two bytes, so with a length of 1 the target holds just a NUL.
    size_t written = convert_between(std::string_view(source, length), kvt::oem_code_page(),
                                     kvt::ansi_code_page(), target, length);
    std::fill(target + written, target + length, '\0');
    return TRUE;
}

KVT_API BOOL WINAPI CharToOemA(LPCSTR source, LPSTR target) {
    if (!source || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t length = std::strlen(source);
    // The target must have room for strlen(source) + 1 bytes. The converted text is capped at the
    // source's length, which leaves the last byte for the terminator.
    size_t written = convert_between(std::string_view(source, length), kvt::ansi_code_page(),
                                     kvt::oem_code_page(), target, length);
    target[written] = '\0';
    return TRUE;
}

KVT_API BOOL WINAPI OemToCharA(LPCSTR source, LPSTR target) {
    if (!source || !target) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t length = std::strlen(source);
    // The same cap applies here: 82 41 in 437 needs three bytes in UTF-8, so the target gets C3 A9
    // and the terminator, without the final letter.
    size_t written = convert_between(std::string_view(source, length), kvt::oem_code_page(),
                                     kvt::ansi_code_page(), target, length);
    target[written] = '\0';
    return TRUE;
}
}
