// String and byte helpers: the tokenizer, bounded copies and comparisons (whole characters, also
// multi-byte ones), searches, StringToIntKVT, the white-space scanners and byte blocks.
#include "kvtut32_library.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Loads the library before each test, and a failed load ends the test before its body runs.
class Strings : public Kvtut32Test {
  protected:
    void SetUp() override {
        Kvtut32Test::SetUp();
        ASSERT_TRUE(kv.load());
    }
    // Offset of a result in its text, -1 for null.
    static long offset(const char* text, const char* result) {
        return result ? long(result - text) : -1;
    }
};

// A run of delimiters counts as one, and those at either end produce nothing. An empty delimiter
// set yields the whole text as a single token, and multi-byte characters come through undivided.
TEST_F(Strings, TokenizerSkipsDelimitersAndNeverGivesEmptyTokens) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {",,a,,b,", ",", {"a", "b"}},
        {",,a,,b", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"a b\tc", " \t", {"a", "b", "c"}},
        {"abc", "", {"abc"}},
        {"\xC3\xA9;\xC3\xBC", ";", {"\xC3\xA9", "\xC3\xBC"}},
    };
    for (const Case& c : cases) {
        // The tokenizer ends each token inside the text itself, so it needs a writable copy and
        // cannot run on the literal.
        std::string text = c.text;
        char* cursor = text.data();
        std::vector<std::string> tokens;
        while (char* token = kv.LstrtokKVT(&cursor, c.delimiters)) tokens.emplace_back(token);
        EXPECT_EQ(tokens, c.tokens) << c.text;
        char* at_end = cursor;
        // Asking again after the end must be harmless: null once more, with the cursor unmoved.
        EXPECT_EQ(kv.LstrtokKVT(&cursor, c.delimiters), nullptr);
        EXPECT_EQ(cursor, at_end) << "null leaves the cursor where it was";
    }
    // The first call returns "ab" and puts the cursor just past the comma, at offset 3. The second
    // returns "cd" and stops at offset 5, the terminator, not beyond it.
    char text[] = "ab,cd";
    char* cursor = text;
    EXPECT_EQ(kv.LstrtokKVT(&cursor, ","), text);
    EXPECT_EQ(cursor, text + 3);
    EXPECT_EQ(kv.LstrtokKVT(&cursor, ","), text + 3);
    EXPECT_EQ(cursor, text + 5) << "the last token leaves the cursor on the terminator";
}

// The copy follows strncpy: exactly n bytes are written, padded with zeros when the source is
// shorter and left without a terminator when it is not. The results are compared as strings of a
// given length, because they either lack a terminator or hold several.
TEST_F(Strings, BoundedCopyAndAppend) {
    std::array<char, 8> out;
    out.fill('#');
    kv.LstrncpyKVT(out.data(), "abc", 3);
    EXPECT_EQ(std::string(out.data(), 4), "abc#") << "n equal to the length: no terminator";
    out.fill('#');
    kv.LstrncpyKVT(out.data(), "ab", 5);
    EXPECT_EQ(std::string(out.data(), 6), std::string("ab\0\0\0#", 6));
    out.fill('#');
    kv.LstrncpyKVT(out.data(), "abcdef", 2);
    EXPECT_EQ(std::string(out.data(), 3), "ab#");

    struct Case {
        const char* start;
        const char* source;
        int n;
        const char* result;
    };
    // Here n limits the bytes taken from the source, not the size of the destination. A two-byte
    // character needs n of at least 2; with 1 it is left out whole, and so is the "z" after it.
    const Case cases[] = {
        {"ab", "cdef", 2, "abcd"},
        {"ab", "cd", 9, "abcd"},
        {"ab", "cd", 0, "ab"},
        {"", "xyz", 3, "xyz"},
        {"a", "\xC3\xA9z", 1, "a"}, // a two-byte character is not cut in half
        {"a", "\xC3\xA9z", 2, "a\xC3\xA9"},
    };
    for (const Case& c : cases) {
        std::array<char, 16> buffer{};
        std::strcpy(buffer.data(), c.start);
        EXPECT_STREQ(kv.LstrncatKVT(buffer.data(), c.source, c.n), c.result);
    }
}

// Searching for the character 0 finds the terminator, at offset 5 of "a:b:c", as strchr does.
TEST_F(Strings, CharacterAndPatternSearches) {
    const char text[] = "a:b:c";
    EXPECT_EQ(offset(text, kv.LstrchrKVT(text, ':')), 1);
    EXPECT_EQ(offset(text, kv.LstrrchrKVT(text, ':')), 3);
    EXPECT_EQ(offset(text, kv.LstrchrKVT(text, 0)), 5);
    EXPECT_EQ(offset(text, kv.LstrchrKVT(text, 'x')), -1);
    EXPECT_EQ(offset(text, kv.LstrrchrKVT(text, 'x')), -1);

    struct Case {
        const char* text;
        const char* pattern;
        long expected;
    };
    // "aaab" matches "aa" at offset 0 and then fails, so the search must resume at offset 1 and
    // not after the partial match. The last case shares its lead byte with the pattern but is
    // another character, so it must not match.
    const Case cases[] = {
        {"hello world", "o w", 4},
        {"aaab", "aab", 1},
        {"abc", "abcd", -1},
        {"abc", "", 0},
        {"abc", "c", 2},
        {"x\xC3\xA9y", "\xC3\xA9y", 1},
        {"\xC3\xA9", "\xC3\xA8", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offset(c.text, kv.LstrstrKVT(c.text, c.pattern)), c.expected)
            << c.text << " / " << c.pattern;
}

// Reduces a comparison result to -1, 0 or 1, so the table fixes the order of two strings and not
// the size of the difference.
int sign(int value) {
    return (value > 0) - (value < 0);
}

// Unlike in LstrncatKVT, n counts whole characters here. In the last two cases n = 1 covers both
// bytes of the first character and finds them equal, and n = 2 reaches "x" against "y".
TEST_F(Strings, BoundedComparisons) {
    struct Case {
        const char* a;
        const char* b;
        int n;
        int exact;  // sign of LstrncmpKVT
        int folded; // sign of LstrncmpiKVT
    };
    // Folding to lower case can reverse an order: "[" is 0x5B, above "A" at 0x41 but below "a" at
    // 0x61.
    const Case cases[] = {
        {"abc", "abd", 3, -1, -1},
        {"abc", "abd", 2, 0, 0},
        {"ab", "abc", 3, -1, -1},
        {"abc", "ab", 3, 1, 1},
        {"ab", "ab", 5, 0, 0},
        {"", "", 1, 0, 0},
        {"abc", "xyz", 0, 0, 0},
        {"HeLLo", "hello", 5, -1, 0},
        {"[", "A", 1, 1, -1},              // lower-cased: "[" sorts before "a"
        {"\xC3\xA9", "\xC3\xA8", 1, 1, 1}, // same lead byte, different characters
        {"\xC3\xA9x", "\xC3\xA9y", 1, 0, 0},
        {"\xC3\xA9x", "\xC3\xA9y", 2, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(kv.LstrncmpKVT(c.a, c.b, c.n)), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(sign(kv.LstrncmpiKVT(c.a, c.b, c.n)), c.folded) << c.a << " / " << c.b;
    }
    EXPECT_EQ(kv.LstrncmpKVT("b", "a", 1), 1) << "the difference of the bytes";
}

// One unusable character makes the whole result 0 instead of ending the number there, so "12 "
// gives 0 and not 12. A "0x" prefix is unusable in the same way.
TEST_F(Strings, StringToInt) {
    struct Case {
        const char* text;
        int base;
        LONG value;
        const char* after;
    };
    // "-1a" in base 16 is 1 * 16 + 10 = 26, negated. "19" in base 8 is 1 * 8 + 9 = 17, because the
    // digit 9 is not checked against the base.
    const Case cases[] = {
        {"-1a", 16, -26, "-1a"}, {"-1A", 16, -26, "-1a"},
        {"-1a", 10, 0, "-1a"},   {"12 ", 10, 0, "12 "},
        {"+42", 10, 42, "+42"},  {"FF", 16, 255, "ff"},
        {"19", 8, 17, "19"}, // decimal digits count in any base
        {"0x10", 16, 0, "0x10"}, {"7fffffff", 16, 2147483647, "7fffffff"},
        {"g", 16, 0, "g"},       {"", 10, 0, ""},
        {"-", 10, 0, "-"},
    };
    for (const Case& c : cases) {
        // The conversion changes its argument, so each case works on its own copy: "FF" is left as
        // "ff".
        std::string text = c.text;
        EXPECT_EQ(kv.StringToIntKVT(text.data(), c.base), c.value) << c.text;
        EXPECT_EQ(text, c.after) << "lower-cased in place";
    }
    EXPECT_EQ(kv.StringToIntKVT(nullptr, 10), 0);
}

TEST_F(Strings, WhiteSpaceScanners) {
    // White space is the codes 9 to 13 and 32. The no-break space, 160, does not count.
    for (int c : {9, 10, 11, 12, 13, 32}) EXPECT_EQ(kv.LisspaceKVT(c), 1) << c;
    for (int c : {0, 8, 14, 31, int('a'), 160}) EXPECT_EQ(kv.LisspaceKVT(c), 0) << c;

    // Expected offsets of the first white space, of the first character that is not white space,
    // and of the start of the last run of white space, with -1 for null. In "ab cd  ef" the last
    // run covers offsets 5 and 6, so last is 5.
    struct Case {
        const char* text;
        long first, skip, last;
    };
    const Case cases[] = {
        {"ab cd  ef", 2, 0, 5}, {"ab ", 2, 0, 2}, {"abc", -1, 0, -1}, {" \ta", 0, 2, 0},
        {"   ", 0, -1, 0},      {"", -1, -1, -1}, {"a\tb", 1, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offset(c.text, kv.LfirstspaceKVT(c.text)), c.first) << '"' << c.text << '"';
        EXPECT_EQ(offset(c.text, kv.LskipspaceKVT(c.text)), c.skip) << '"' << c.text << '"';
        EXPECT_EQ(offset(c.text, kv.LlastspaceKVT(c.text)), c.last) << '"' << c.text << '"';
    }
    EXPECT_EQ(kv.LfirstspaceKVT(nullptr), nullptr);
    EXPECT_EQ(kv.LskipspaceKVT(nullptr), nullptr);
    EXPECT_EQ(kv.LlastspaceKVT(nullptr), nullptr);
}

// Each of the set, zero and copy calls returns its count, and a count of 0 changes nothing.
TEST_F(Strings, ByteBlocks) {
    char block[] = "abcdefgh";
    EXPECT_EQ(kv.bSetKVT(block + 1, 'x', 3), 3);
    EXPECT_STREQ(block, "axxxefgh");
    EXPECT_EQ(kv.bZeroKVT(block + 6, 2), 2);
    EXPECT_STREQ(block, "axxxef");
    EXPECT_EQ(kv.bSetKVT(block, 'z', 0), 0);
    EXPECT_EQ(block[0], 'a');

    char forward[] = "abcdef";
    // The source is the first argument and the destination the second. Copying upwards byte by
    // byte would reread bytes already overwritten and give "ababab"; the overlap must be handled
    // to get "ababcd".
    EXPECT_EQ(kv.bCopyKVT(forward, forward + 2, 4), 4);
    EXPECT_STREQ(forward, "ababcd") << "destination above an overlapping source";
    char backward[] = "abcdef";
    kv.bCopyKVT(backward + 2, backward, 4);
    EXPECT_STREQ(backward, "cdefef");

    // 0x80 against 0x7F is the pair that shows signedness: 128 is above 127, but read as signed
    // chars the order would be reversed. The low and high pair sorts the same either way.
    const unsigned char low[] = {0x01, 0x80}, high[] = {0x01, 0xFF}, mid[] = {0x01, 0x7F};
    EXPECT_EQ(kv.bCompareKVT(low, high, 2), -1);
    EXPECT_EQ(kv.bCompareKVT(high, low, 2), 1);
    EXPECT_EQ(kv.bCompareKVT(low, mid, 2), 1) << "bytes compare unsigned";
    EXPECT_EQ(kv.bCompareKVT(low, high, 1), 0);
    EXPECT_EQ(kv.bCompareKVT(low, high, 0), 0);
}

} // namespace
