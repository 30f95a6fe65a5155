// String helpers used in place of the run-time library's: the re-entrant tokenizer, bounded
// copies and comparisons, searches, number parsing and white-space scanners. They step over
// double-byte characters with the platform's next-character function.
#include "kvtut32.h"

#include "win/kernel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The delimiter set always includes the terminator.
bool is_delimiter(char c, LPCSTR delimiters) {
    return c == '\0' || (delimiters && std::strchr(delimiters, c) != nullptr);
}

const char* next_char(const char* p) {
    return CharNext(p);
}

int char_count(const char* text) {
    int count = 0;
    for (const char* p = text; *p; p = next_char(p)) ++count;
    return count;
}

// One character as its own text, lower-cased when asked; big enough for any encoding's
// character and its case mapping.
struct CharText {
    std::array<char, 16> bytes{};
    size_t length = 0;

    CharText(const char* begin, const char* end, bool fold) {
        length = std::min(size_t(end - begin), bytes.size() - 1);
        std::memcpy(bytes.data(), begin, length);
        if (fold) {
            CharLower(bytes.data());
            length = std::strlen(bytes.data());
        }
    }
};

// Compares whole characters, trail bytes included: two double-byte characters that share their
// lead byte are still different characters.
int compare_chars(LPCSTR a, LPCSTR b, int n, bool fold) {
    if (!a) a = "";
    if (!b) b = "";
    for (int i = 0; i < n; ++i) {
        if (!*a) return *b ? -1 : 0;
        if (!*b) return 1;
        const char* next_a = next_char(a);
        const char* next_b = next_char(b);
        CharText ca(a, next_a, fold), cb(b, next_b, fold);
        for (size_t k = 0; k < std::min(ca.length, cb.length); ++k)
            if (ca.bytes[k] != cb.bytes[k]) return int(BYTE(ca.bytes[k])) - int(BYTE(cb.bytes[k]));
        if (ca.length != cb.length) return ca.length < cb.length ? -1 : 1;
        a = next_a;
        b = next_b;
    }
    return 0;
}

} // namespace

extern "C" LPSTR WINAPI LstrtokKVT(LPSTR* lplpCursor, LPCSTR lpDelimiters) {
    if (!lplpCursor || !*lplpCursor) return nullptr;
    char* p = *lplpCursor;
    while (*p && is_delimiter(*p, lpDelimiters)) ++p;
    if (!*p) return nullptr;
    char* token = p;
    while (!is_delimiter(*p, lpDelimiters)) p = const_cast<char*>(next_char(p));
    if (*p) {
        *p = '\0';
        *lplpCursor = p + 1;
    } else {
        *lplpCursor = p;
    }
    return token;
}

extern "C" LPSTR WINAPI LstrncpyKVT(LPSTR lpDest, LPCSTR lpSource, int n) {
    if (!lpDest || n <= 0) return lpDest;
    int i = 0;
    if (lpSource)
        for (; i < n && lpSource[i]; ++i) lpDest[i] = lpSource[i];
    std::fill(lpDest + i, lpDest + n, '\0');
    return lpDest;
}

// n counts bytes, and a character that would not fit whole is left out: callers size n from
// their buffer, and a cut double-byte character would corrupt the text.
extern "C" LPSTR WINAPI LstrncatKVT(LPSTR lpDest, LPCSTR lpSource, int n) {
    if (!lpDest) return lpDest;
    char* end = lpDest + std::strlen(lpDest);
    const char* stop = lpSource;
    if (lpSource && n > 0) {
        for (const char* p = lpSource; *p;) {
            const char* next = next_char(p);
            if (next - lpSource > n) break;
            p = stop = next;
        }
        std::memcpy(end, lpSource, size_t(stop - lpSource));
        end += stop - lpSource;
    }
    *end = '\0';
    return lpDest;
}

extern "C" LPSTR WINAPI LstrchrKVT(LPCSTR lpText, int ch) {
    if (!lpText) return nullptr;
    for (const char* p = lpText;; p = next_char(p)) {
        if (BYTE(*p) == BYTE(ch)) return const_cast<LPSTR>(p);
        if (!*p) return nullptr;
    }
}

extern "C" LPSTR WINAPI LstrrchrKVT(LPCSTR lpText, int ch) {
    if (!lpText) return nullptr;
    const char* found = nullptr;
    for (const char* p = lpText;; p = next_char(p)) {
        if (BYTE(*p) == BYTE(ch)) found = p;
        if (!*p) break;
    }
    return const_cast<LPSTR>(found);
}

extern "C" LPSTR WINAPI LstrstrKVT(LPCSTR lpText, LPCSTR lpPattern) {
    if (!lpText || !lpPattern) return nullptr;
    if (!*lpPattern) return const_cast<LPSTR>(lpText);
    int length = char_count(lpPattern);
    for (const char* p = LstrchrKVT(lpText, BYTE(*lpPattern)); p;
         p = LstrchrKVT(next_char(p), BYTE(*lpPattern)))
        if (LstrncmpKVT(p, lpPattern, length) == 0) return const_cast<LPSTR>(p);
    return nullptr;
}

extern "C" int WINAPI LstrncmpKVT(LPCSTR lpA, LPCSTR lpB, int n) {
    return compare_chars(lpA, lpB, n, false);
}

extern "C" int WINAPI LstrncmpiKVT(LPCSTR lpA, LPCSTR lpB, int n) {
    return compare_chars(lpA, lpB, n, true);
}

// Digits are weighed from the last one backwards; "0" to "9" count in any base, "a" to "f" only
// in base 16, and any other character makes the whole text worth 0. The sum wraps as a 32-bit
// value would rather than overflow.
extern "C" LONG WINAPI StringToIntKVT(LPSTR lpText, int nBase) {
    if (!lpText) return 0;
    char* digits = lpText;
    bool negative = false;
    if (*digits == '+' || *digits == '-') negative = *digits++ == '-';
    if (*digits) CharLower(digits);
    uint32_t sum = 0, weight = 1;
    for (size_t i = std::strlen(digits); i-- > 0;) {
        char c = digits[i];
        uint32_t value;
        if (c >= '0' && c <= '9')
            value = uint32_t(c - '0');
        else if (nBase == 16 && c >= 'a' && c <= 'f')
            value = uint32_t(c - 'a' + 10);
        else
            return 0;
        sum += value * weight;
        weight *= uint32_t(nBase);
    }
    return LONG(negative ? 0u - sum : sum);
}

extern "C" int WINAPI LisspaceKVT(int ch) {
    return (ch >= 9 && ch <= 13) || ch == 32 ? 1 : 0;
}

extern "C" LPSTR WINAPI LfirstspaceKVT(LPCSTR lpText) {
    if (!lpText) return nullptr;
    for (const char* p = lpText; *p; p = next_char(p))
        if (is_blank(*p)) return const_cast<LPSTR>(p);
    return nullptr;
}

extern "C" LPSTR WINAPI LskipspaceKVT(LPCSTR lpText) {
    if (!lpText) return nullptr;
    while (is_blank(*lpText)) ++lpText;
    return *lpText ? const_cast<LPSTR>(lpText) : nullptr;
}

extern "C" LPSTR WINAPI LlastspaceKVT(LPCSTR lpText) {
    const char* last = nullptr;
    for (const char* run = LfirstspaceKVT(lpText); run;) {
        last = run;
        while (is_blank(*run)) ++run;
        run = LfirstspaceKVT(run);
    }
    return const_cast<LPSTR>(last);
}
