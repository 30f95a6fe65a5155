// Text: wsprintf's rules, the word order of lstrcmp/lstrcmpi, lstrcpyn's truncation, the
// code page conversions with their size rules, and stepping over UTF-8 characters.
#include "root.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Switches the ANSI and OEM code pages through platform.ini.
void use_code_pages(const char* ansi, const char* oem) {
    // The whole file is replaced, so the drives are written again with it. The reload has to come
    // after the write, or later calls would go on with the earlier code pages.
    kvt::testing::write_root_file("platform.ini", std::string("[Drives]\r\nC=c\r\nZ=/\r\n"
                                                              "[CodePages]\r\nANSI=") +
                                                      ansi + "\r\nOEM=" + oem + "\r\n");
    kvt::reload_platform_settings();
}

// One call of wsprintfA and the text it must give. The call is wrapped in a function because the
// number and types of the arguments differ from case to case.
struct FormatCase {
    const char* expected;
    std::function<int(char*)> format;
};

TEST(Wsprintf, FollowsWin32FormatRules) {
    // Some results follow from the argument's width: %u shows -1 as 4294967295, and the h prefix
    // keeps the low 16 bits, so 0xFFFF prints as -1 with %hd and 0x1FFFF as 65535 with %hu. In
    // "%05d" the sign counts towards the width, giving -0042. A zero gets no 0x prefix, an unknown
    // %q prints just its letter, and a pointer fills 16 digits. Wide text comes out as UTF-8, so
    // these cases count on UTF-8 as the ANSI code page.
    const FormatCase cases[] = {
        {"42", [](char* b) { return wsprintfA(b, "%d", 42); }},
        {"-0042", [](char* b) { return wsprintfA(b, "%05d", -42); }},
        {"  -42|-42  |", [](char* b) { return wsprintfA(b, "%5d|%-5d|", -42, -42); }},
        {"4294967295", [](char* b) { return wsprintfA(b, "%u", -1); }},
        {"-1 -1", [](char* b) { return wsprintfA(b, "%ld %li", LONG(-1), LONG(-1)); }},
        {"-1 65535", [](char* b) { return wsprintfA(b, "%hd %hu", 0xFFFF, 0x1FFFF); }},
        {"ff 0XFF 0 0x1a", [](char* b) { return wsprintfA(b, "%x %#X %#x %#x", 255, 255, 0, 26); }},
        {"00042", [](char* b) { return wsprintfA(b, "%.5d", 42); }},
        {"-123456789012", [](char* b) { return wsprintfA(b, "%I64d", -123456789012LL); }},
        {"abc|  ab|ab  |",
         [](char* b) { return wsprintfA(b, "%.3s|%4s|%-4s|", "abcdef", "ab", "ab"); }},
        {"(null)", [](char* b) { return wsprintfA(b, "%s", static_cast<const char*>(nullptr)); }},
        {"x y", [](char* b) { return wsprintfA(b, "%c %hc", 'x', 'y'); }},
        {"\xC3\xA9", [](char* b) { return wsprintfA(b, "%C", int(u'\u00E9')); }},
        {"wide narrow", [](char* b) { return wsprintfA(b, "%S %hS", u"wide", "narrow"); }},
        {"w\xE2\x82\xAC", [](char* b) { return wsprintfA(b, "%ls", u"w\u20AC"); }},
        {"100% q", [](char* b) { return wsprintfA(b, "100%% %q"); }},
        {"0000000000001234",
         [](char* b) { return wsprintfA(b, "%p", reinterpret_cast<void*>(0x1234)); }},
    };
    for (const FormatCase& c : cases) {
        char buffer[256];
        // The filler leaves no zero byte behind, so the string ends where it should only if the
        // call wrote the terminator.
        std::memset(buffer, '#', sizeof buffer);
        int n = c.format(buffer);
        EXPECT_STREQ(buffer, c.expected);
        // The result counts bytes, not characters: é alone gives 2.
        EXPECT_EQ(n, int(std::strlen(c.expected))) << c.expected;
    }
}

TEST(Wsprintf, StopsAt1023CharactersAndAWholeCharacter) {
    std::string long_text(2000, 'a');
    std::vector<char> buffer(2048, '#');
    EXPECT_EQ(wsprintfA(buffer.data(), "%s", long_text.c_str()), 1023);
    EXPECT_EQ(std::strlen(buffer.data()), 1023u);
    // The text takes indexes 0 to 1022 and the terminator 1023, so 1024 is the first byte that
    // must be untouched.
    EXPECT_EQ(buffer[1024], '#') << "nothing written past the terminator";

    // 1022 letters and a character of two bytes make 1024, one more than the limit, so the result
    // stops at 1022.
    std::string straddling = std::string(1022, 'a') + "\xC3\xA9";
    EXPECT_EQ(wsprintfA(buffer.data(), "%s", straddling.c_str()), 1022)
        << "a UTF-8 character that does not fit is left out whole";
}

// One pair and its expected results, which are compared as exact values of -1, 0 or 1 and not just
// by sign. The test also swaps the pair and expects the negated result, so a row covers both
// directions.
struct OrderCase {
    const char* a;
    const char* b;
    int cmp;  // lstrcmp(a, b)
    int cmpi; // lstrcmpi(a, b)
};

TEST(Lstrcmp, SortsWordsAsWin32Does) {
    // Differences are weighed in levels: first the letters, then accents and case, and hyphens and
    // apostrophes as the last tie-break. "co-op" against "cop" is thus "coop" against "cop",
    // settled by o before p, while "coop" and "co-op" tie on letters and the hyphen decides. A
    // space is not left out: it sorts as a symbol, so "a b" comes before "ab".
    const OrderCase cases[] = {
        {"abc", "abc", 0, 0},
        {"a", "A", -1, 0},      // lower case first, equal without case
        {"ABC", "abd", -1, -1}, // case counts only after the letters
        {"A", "b", -1, -1},     // not byte order ('A' < 'b' but also 'B' < 'a' in ASCII)
        {"B", "a", 1, 1},
        {"coop", "co-op", -1, -1}, // hyphens are left out, then break the tie
        {"co-op", "cop", -1, -1},
        {"it's", "its", 1, 1},
        {"_x", "0", -1, -1}, // symbols before digits
        {"9", "a", -1, -1},  // digits before letters
        {"a b", "ab", -1, -1},
        {"resume", "r\xC3\xA9sum\xC3\xA9", -1, -1}, // the accent sorts after the plain letter
        {"r\xC3\xA9sum\xC3\xA9", "resumf", -1, -1}, // ... but only after the letters
        {"", "a", -1, -1},
        {nullptr, "a", -1, -1},
        {nullptr, nullptr, 0, 0},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp);
        EXPECT_EQ(lstrcmpA(c.b, c.a), -c.cmp);
        EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi);
        EXPECT_EQ(lstrcmpiA(c.b, c.a), -c.cmpi);
    }
}

TEST(Lstrcmp, ReadsTheAnsiCodePage) {
    // Bytes such as E9 are not UTF-8 by themselves; under 1252 each of them is one letter.
    use_code_pages("1252", "437");
    EXPECT_EQ(lstrcmpiA("\xC9T\xC9", "\xE9t\xE9"), 0); // ÉTÉ = été
    // Together with the next line this puts é between e and f: the accent parts it from e but does
    // not move it past the next letter.
    EXPECT_EQ(lstrcmpA("e", "\xE9"), -1);
    EXPECT_EQ(lstrcmpA("\xE9", "f"), -1);
}

TEST(Lstrcpyn, TruncatesAndAlwaysTerminates) {
    struct Case {
        const char* source;
        int max_length;
        const char* expected;
    };
    // The length includes the terminator, so 3 leaves two bytes of text. With é in second place
    // those two bytes would end in the middle of it, and only "h" is copied; a length of 4 has
    // room for all three bytes.
    const Case cases[] = {
        {"hello", 3, "he"},
        {"hello", 6, "hello"},
        {"hello", 100, "hello"},
        {"hello", 1, ""},
        {"h\xC3\xA9llo", 3, "h"}, // never half a character
        {"h\xC3\xA9llo", 4, "h\xC3\xA9"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(lstrcpynA(buffer, c.source, c.max_length), buffer);
        EXPECT_STREQ(buffer, c.expected);
        // The length of 100 lies beyond the 16 bytes of the buffer, so there is no byte to look at
        // in that case.
        if (c.max_length < int(sizeof buffer)) {
            EXPECT_EQ(buffer[c.max_length], '#') << "wrote past the length given";
        }
    }
    // A length of 0 has no room even for a terminator, so the target keeps its text.
    char untouched[4] = "abc";
    lstrcpynA(untouched, "xyz", 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST(StringFunctions, TreatNullAsEmpty) {
    EXPECT_EQ(lstrlenA(nullptr), 0);
    EXPECT_EQ(lstrlenA("abc"), 3);
    // The buffer is carried from call to call: "ab" becomes "abcd", appending null leaves that as
    // it is, and copying null empties it.
    char buffer[16] = "ab";
    EXPECT_STREQ(lstrcatA(buffer, "cd"), "abcd");
    EXPECT_STREQ(lstrcatA(buffer, nullptr), "abcd");
    EXPECT_STREQ(lstrcpyA(buffer, nullptr), "");
    EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);
}

TEST(MultiByteToWideChar, ConvertsUtf8WithWin32SizeRules) {
    // The characters take 1, 2, 3 and 4 bytes, 10 in all. In UTF-16 the last one needs a surrogate
    // pair, so there are 5 units, or 6 with the terminator.
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // a é € 😀
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0), 6) << "counts the terminator";
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, 3, nullptr, 0), 2) << "no terminator";
    WCHAR wide[8];
    SetLastError(0);
    // Five units would hold the text but not its terminator, and that counts as too small.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 5), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 8), 6);
    EXPECT_EQ(std::u16string(wide), u"a\u00E9\u20AC\U0001F600");

    // The 10 bytes of text and the terminator. A capacity of 10 is therefore refused further down.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 11);
    char back[16];
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, sizeof back, nullptr, nullptr), 11);
    EXPECT_STREQ(back, text);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 10, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(MultiByteToWideChar, InvalidInputFailsOnlyWhenAskedTo) {
    WCHAR wide[8];
    // C3 opens a character of two bytes, but the parenthesis cannot continue it. Without the flag
    // the bad byte alone becomes U+FFFD and the parenthesis is kept, which gives 2 units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3(", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3(", 2, wide, 8), 2);
    EXPECT_EQ(wide[0], u'\uFFFD');
    EXPECT_EQ(wide[1], u'(');
    // These three bytes would decode to U+D800, a surrogate.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xED\xA0\x80", 3, wide, 8), 0)
        << "an encoded surrogate is not UTF-8";

    // A high surrogate with no low one after it.
    const WCHAR lone[] = {u'x', 0xD800, 0};
    char bytes[8];
    EXPECT_EQ(
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, bytes, 8, nullptr, nullptr),
        0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
    // One byte for x, three for U+FFFD in place of the surrogate, and the terminator make 5.
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, bytes, 8, nullptr, nullptr), 5);
    EXPECT_STREQ(bytes, "x\xEF\xBF\xBD");
}

TEST(MultiByteToWideChar, RejectsBadArguments) {
    // Static storage lets the lambdas below use these without capturing them.
    static WCHAR wide[4];
    static char bytes[4];
    static BOOL used;
    struct Case {
        DWORD error;
        std::function<int()> convert;
    };
    // In turn: an unknown code page, a length of zero, a null source, and a null target with a
    // size that is not zero. Then come flags and arguments that do not suit the page: UTF-8 takes
    // neither MB_PRECOMPOSED nor a default character nor the used flag, 1252 refuses two flags
    // that contradict each other, and WC_ERR_INVALID_CHARS is refused for 1252.
    const Case cases[] = {
        {ERROR_INVALID_PARAMETER, [] { return MultiByteToWideChar(12345, 0, "a", 1, wide, 4); }},
        {ERROR_INVALID_PARAMETER, [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 4); }},
        {ERROR_INVALID_PARAMETER,
         [] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, 1, wide, 4); }},
        {ERROR_INVALID_PARAMETER,
         [] { return MultiByteToWideChar(CP_UTF8, 0, "a", 1, nullptr, 4); }},
        {ERROR_INVALID_FLAGS,
         [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 4); }},
        {ERROR_INVALID_FLAGS,
         [] { return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, "a", 1, wide, 4); }},
        {ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, "?", nullptr); }},
        {ERROR_INVALID_PARAMETER,
         [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, bytes, 4, nullptr, &used); }},
        {ERROR_INVALID_FLAGS,
         [] {
             return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 4, nullptr,
                                        nullptr);
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Cleared before each case, so an error left by the one before cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(cases[i].convert(), 0) << "case " << i;
        EXPECT_EQ(GetLastError(), cases[i].error) << "case " << i;
    }
}

TEST(CodePages, SingleByteTablesRoundTripEveryByte) {
    for (UINT cp : {1252u, 437u}) {
        // Coming back to the same byte means that no two bytes of a page may share a character,
        // and that a byte without a printable character still needs a value of its own.
        for (int b = 1; b < 256; ++b) {
            char byte = char(b), back = 0;
            WCHAR wide = 0;
            ASSERT_EQ(MultiByteToWideChar(cp, 0, &byte, 1, &wide, 1), 1);
            // Starts as TRUE, so the check below holds only if the call clears it.
            BOOL used = TRUE;
            ASSERT_EQ(WideCharToMultiByte(cp, 0, &wide, 1, &back, 1, nullptr, &used), 1);
            EXPECT_EQ(back, byte) << "code page " << cp << " byte " << b;
            EXPECT_FALSE(used);
        }
    }
    struct Case {
        UINT cp;
        unsigned char byte;
        char16_t expected;
    };
    // A round trip would also succeed with a table that is wrong in the same way in both
    // directions, so some mappings are pinned to their characters.
    const Case known[] = {{1252, 0x80, u'\u20AC'}, {1252, 0x9F, u'\u0178'}, {1252, 0xE9, u'\u00E9'},
                          {437, 0x82, u'\u00E9'},  {437, 0xC4, u'\u2500'},  {437, 0xE1, u'\u00DF'},
                          {437, 0x01, u'\u0001'}};
    for (const Case& k : known) {
        char byte = char(k.byte);
        WCHAR wide = 0;
        MultiByteToWideChar(k.cp, 0, &byte, 1, &wide, 1);
        EXPECT_EQ(wide, k.expected) << k.cp << " " << int(k.byte);
    }
    char smiley = 0x01;
    WCHAR glyph = 0;
    // The same byte gave U+0001 in the table above; the flag selects the glyph instead of the
    // control character.
    MultiByteToWideChar(437, MB_USEGLYPHCHARS, &smiley, 1, &glyph, 1);
    EXPECT_EQ(glyph, u'\u263A') << "the screen font's glyph for 0x01";
}

TEST(CodePages, UnmappableCharactersUseBestFitOrTheDefault) {
    char out[4] = {};
    BOOL used = FALSE;
    // U+0100 is an A with a macron, which 1252 lacks. A best fit does not count as using the
    // default character, so the flag stays FALSE.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, u"\u0100", 1, out, 4, nullptr, &used), 1);
    EXPECT_EQ(out[0], 'A') << "best fit drops the accent";
    EXPECT_FALSE(used);
    // With best fit turned off the same character becomes the default '?' and the flag is set.
    EXPECT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, u"\u0100", 1, out, 4, nullptr, &used),
              1);
    EXPECT_EQ(out[0], '?');
    EXPECT_TRUE(used);
    // This ideograph has no near match in 437, so the caller's own default character is used.
    EXPECT_EQ(WideCharToMultiByte(437, 0, u"\u4E2D", 1, out, 4, "*", &used), 1);
    EXPECT_EQ(out[0], '*');
}

TEST(CodePages, AnsiAndOemFollowPlatformIni) {
    EXPECT_EQ(GetACP(), 65001u);
    EXPECT_EQ(GetOEMCP(), 65001u);
    use_code_pages("1252", "437");
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(GetOEMCP(), 437u);
    char text[] = "caf\xE9 \xC0";
    EXPECT_TRUE(CharToOemA(text, text)) << "in place";
    EXPECT_STREQ(text, "caf\x82 A") << "é is 0x82 in 437; À has no place and loses its accent";
    EXPECT_TRUE(OemToCharA("\x82\x9C", text));
    EXPECT_STREQ(text, "\xE9\xA3");
    // The Buff variant goes by the count and not by a terminator: two bytes are converted and the
    // third stays '#'.
    char buffer[3] = {'\x82', '\x82', '#'};
    EXPECT_TRUE(OemToCharBuffA(buffer, buffer, 2));
    EXPECT_EQ(std::string(buffer, 3), "\xE9\xE9#");
    use_code_pages("9999", "437");
    EXPECT_EQ(GetACP(), 65001u) << "an unknown code page leaves UTF-8";
}

TEST(CodePages, OemConversionNeverOutgrowsItsSource) {
    use_code_pages("65001", "437");
    // The source takes 3 bytes with its terminator, and the result may take no more: é fills two
    // and the terminator the third. The fourth byte of the target shows that nothing went further.
    char oem[] = "\x82x";
    char target[4] = {'#', '#', '#', '#'};
    EXPECT_TRUE(OemToCharA(oem, target));
    EXPECT_STREQ(target, "\xC3\xA9") << "é needs two bytes: the 'x' no longer fits";
    EXPECT_EQ(target[3], '#');
    // In this direction the text shrinks from 5 bytes to 3, so it can be converted in place.
    char ansi[] = "\xC3\xA9t\xC3\xA9";
    EXPECT_TRUE(CharToOemA(ansi, ansi));
    EXPECT_STREQ(ansi, "\x82t\x82");
}

TEST(CharStepping, StepsOverWholeUtf8Characters) {
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // The byte lengths of the four characters in the text. They are walked forwards and then, from
    // the terminator, backwards.
    const size_t steps[] = {1, 2, 3, 4};
    const char* p = text;
    for (size_t step : steps) {
        const char* next = CharNextA(p);
        EXPECT_EQ(size_t(next - p), step);
        p = next;
    }
    EXPECT_EQ(CharNextA(p), p) << "stays on the terminator";
    // The index is unsigned, so it is tested before it is lowered: the body sees 3, 2, 1 and 0,
    // and the loop ends without wrapping round.
    for (size_t i = std::size(steps); i-- > 0;) {
        const char* previous = CharPrevA(text, p);
        EXPECT_EQ(size_t(p - previous), steps[i]);
        p = previous;
    }
    EXPECT_EQ(CharPrevA(text, text), text);

    // E2 announces three bytes but just one continuation byte follows before the x, and the final
    // 80 continues nothing. Stepping either way then moves by one byte.
    const char* broken = "\xE2\x82x\x80";
    EXPECT_EQ(CharNextA(broken), broken + 1) << "a cut character goes byte by byte";
    EXPECT_EQ(CharPrevA(broken, broken + 4), broken + 3);
    EXPECT_EQ(CharPrevA(broken, broken + 2), broken + 1);
    // E2 starts a UTF-8 character, but UTF-8 is not a double-byte code page, so it is no lead byte
    // in this sense.
    EXPECT_FALSE(IsDBCSLeadByte(0xE2));
}

TEST(CharStepping, StepsBytesInSingleByteCodePages) {
    use_code_pages("1252", "437");
    const char* text = "\xC3\xA9";
    EXPECT_EQ(CharNextA(text), text + 1);
    EXPECT_EQ(CharPrevA(text, text + 2), text + 1);
    EXPECT_EQ(CharNextExA(CP_UTF8, text, 0), text + 2) << "unless another code page is named";
}

TEST(CaseConversion, ConvertsStringsBuffersAndSingleCharacters) {
    // The literal is split because the e after \x9F would be read as another hexadecimal digit of
    // the escape.
    char text[] = "stra\xC3\x9F"
                  "e \xC3\xA9t\xC3\xA9 \xC3\xBF \xD0\xB4";
    EXPECT_EQ(CharUpperA(text), text);
    // The conversion keeps the text's length: ß stays as it is, since its upper case would be two
    // letters, and ÿ becomes Ÿ, which also takes two bytes.
    EXPECT_STREQ(text, "STRA\xC3\x9F"
                       "E \xC3\x89T\xC3\x89 \xC5\xB8 \xD0\x94");
    // Just the first three characters are lowered; the A after them shows where the count ended.
    EXPECT_EQ(CharLowerBuffA(text, 3), 3u);
    EXPECT_STREQ(text, "strA\xC3\x9F"
                       "E \xC3\x89T\xC3\x89 \xC5\xB8 \xD0\x94");
    // A value with nothing above its low 16 bits is taken as a character and not as a pointer, and
    // the converted character comes back in the same form.
    EXPECT_EQ(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t('q'))),
              reinterpret_cast<LPSTR>(uintptr_t('Q')));
    EXPECT_EQ(CharLowerA(reinterpret_cast<LPSTR>(uintptr_t('Q'))),
              reinterpret_cast<LPSTR>(uintptr_t('q')));

    use_code_pages("1252", "437");
    // The three pairs are not a fixed distance apart: E9 goes down to C9, FF to 9F and 9A to 8A,
    // so the code page has to be consulted.
    char latin[] = "\xE9\xFF\x9A";
    CharUpperA(latin);
    EXPECT_STREQ(latin, "\xC9\x9F\x8A"); // É Ÿ Š
}

TEST(CharClasses, FollowTheAnsiCodePage) {
    EXPECT_TRUE(IsCharAlphaA('a'));
    EXPECT_FALSE(IsCharAlphaA('1'));
    EXPECT_TRUE(IsCharAlphaNumericA('1'));
    EXPECT_FALSE(IsCharAlphaNumericA('-'));
    EXPECT_TRUE(IsCharUpperA('A'));
    EXPECT_TRUE(IsCharLowerA('a'));
    EXPECT_FALSE(IsCharAlphaA('\xE9')) << "half a UTF-8 character is no letter";
    use_code_pages("1252", "437");
    EXPECT_TRUE(IsCharAlphaA('\xE9'));
    EXPECT_TRUE(IsCharUpperA('\xC9'));
    // D7 lies in the middle of the accented capitals of 1252, so a plain range check would take it
    // for a letter.
    EXPECT_FALSE(IsCharAlphaA('\xD7')) << "the multiplication sign";
}

} // namespace
