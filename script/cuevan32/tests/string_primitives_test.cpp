// The string and byte-array statements and the integer-text conversions, as a table of
// statements and results. Expected values are worked out by hand from each statement's rules
// (start and count limits, radix rules, "equal bytes before the first difference").
#include "script_fixture.h"

#include "integer_text.h"

namespace cuevan::test {
namespace {

constexpr const char* prelude = "DECLARE #r #v $s $t $e %a[8] %b[8]\n"
                                "$s = \"abcdef\"\n"
                                "$t = \"xyz\"\n"
                                "%a[2] = 7\n"
                                "%b[2] = 7\n"
                                "%b[5] = 1\n";

// With `checked` left null a case compares #r alone.
struct PrimitiveCase {
    const char* statement; // assigns #r, and may change #v or $t
    std::int32_t result;
    const char* checked = nullptr; // "#v" or "$t", checked against `value`
    const char* value = nullptr;
};

// FINDBYTE counts from its start element: the 1 at %b[5], sought from %b[3], is at 2. A miss gives
// the number of bytes searched, so %a[3] gives 8 - 3 = 5. Text that doesn't parse stores 0, while
// a refused radix gives -2 and leaves the target alone, hence #v still 5 and $t still "xyz".
// 4294967297 is 2^32 + 1 and wraps to 1.
const PrimitiveCase primitive_cases[] = {
    {"#r = STRCMP \"abc\" \"abd\"", -1},
    {"#r = STRCMP $s \"abcdef\"", 0},
    {"#r = STRCMP \"b\" \"a\"", 1},
    {"#r = STRCHR $s 'd'", 3},
    {"#r = STRCHR $s 'q'", -1},
    {"#r = STRCHR $e 'a'", -21},
    {"#r = STRCHR $s $t[0]", -1},
    {"#r = SUBSTR $t $s 2 10", 4, "$t", "cdef"},
    {"#r = SUBSTR $t $s 7 1", 0, "$t", ""},
    {"#r = SUBSTR $t $s 0 0", 0, "$t", ""},
    {"#r = SUBSTR $t $t 1 1", 1, "$t", "y"},
    {"#r = BYTECMP %a %b 100", 5},
    {"#r = BYTECMP %a %a 100", 8},
    {"#r = BYTECMP %a[6] %b 100", 2},
    {"#r = BYTECMP %a[8] %b 1", -14},
    {"#r = BYTECMP %a %b 0", 0},
    {"#r = FINDBYTE %a 8 7", 2},
    {"#r = FINDBYTE %a[3] 8 7", 5},
    {"#r = FINDBYTE %b[3] 100 1", 2},
    {"#r = FINDBYTE %a[-1] 8 7", -14},
    {"#r = STR2INT #v \"  42\"", 0, "#v", "42"},
    {"#r = STR2INT #v \"42 \"", -1, "#v", "0"},
    {"#r = STR2INT #v \"1F\" 16", 0, "#v", "31"},
    {"#r = STR2INT #v \"-ff\" 16", -1, "#v", "0"},
    {"#r = STR2INT #v \"-17\" 8", 0, "#v", "-17"},
    {"#r = STR2INT #v \"777\" 8", 0, "#v", "511"},
    {"#r = STR2INT #v \"\"", 0, "#v", "0"},
    {"#r = STR2INT #v \"1\" 2", -2, "#v", "5"},
    {"#r = STR2INT #v \"4294967297\"", 0, "#v", "1"},
    {"#r = INT2STR $t -1 16", 0, "$t", "FFFFFFFF"},
    {"#r = INT2STR $t -1", 0, "$t", "-1"},
    {"#r = INT2STR $t 0 8", 0, "$t", "0"},
    {"#r = INT2STR $t -2147483647 - 1", 0, "$t", "-2147483648"},
    {"#r = INT2STR $t 8 2", -2, "$t", "xyz"},
};

TEST_F(CuevanScriptTest, StringAndBytePrimitives) {
    for (const auto& c : primitive_cases) {
        host.errors.clear();
        // Setting #v to 5 first makes a stored 0 distinguishable from a variable left untouched.
        ASSERT_EQ(run(std::string(prelude) + "#v = 5\n" + c.statement + "\n"), 0)
            << c.statement << ": " << only_error();
        EXPECT_EQ(integer("#r"), c.result) << c.statement;
        if (!c.checked) continue;
        // The sigil picks the accessor; an integer is turned into decimal text so that both kinds
        // compare with `value`.
        if (c.checked[0] == '#')
            EXPECT_EQ(std::to_string(integer(c.checked)), c.value) << c.statement;
        else
            EXPECT_EQ(text(c.checked), c.value) << c.statement;
    }
}

TEST_F(CuevanScriptTest, CopyAndAppend) {
    // The last STRCAT has one variable as source and target: $s must be doubled once, from 6 to 12
    // characters, without reading what it has just appended.
    ASSERT_EQ(run(std::string(prelude) + "STRCPY $e $s\nSTRCAT $e $t\nSTRCAT $e \"!\"\n" +
                  "STRCPY $t $e\nSTRCAT $s $s\n"),
              0)
        << only_error();
    EXPECT_EQ(text("$e"), "abcdefxyz!");
    EXPECT_EQ(text("$t"), "abcdefxyz!");
    EXPECT_EQ(text("$s"), "abcdefabcdef");

    ASSERT_EQ(run("DECLARE $a $b\nSTRCAT $a $b\n"), 0);
    EXPECT_EQ(text("$a"), "");
}

TEST_F(CuevanScriptTest, SubstrWithNegativeStartEndsTheRun) {
    EXPECT_EQ(run(std::string(prelude) + "#r = SUBSTR $t $s -1 2\n#r = 99\n"), 1);
    EXPECT_EQ(only_error(), "Out of range index or value|Line Number = 7|#r = SUBSTR $t $s -1 2");
    EXPECT_EQ(integer("#r"), 0);
}

TEST_F(CuevanScriptTest, ValuelessStatementOnTheRightIsASyntaxError) {
    EXPECT_EQ(run("DECLARE #r $s\n#r = STRCPY $s \"x\"\n"), 1);
    EXPECT_EQ(only_error(), "syntax error|Line Number = 2|#r = STRCPY $s \"x\"");
    EXPECT_EQ(text("$s"), "") << "the statement must not run";
}

TEST(CuevanIntegerText, ParseAndFormatAgreeOnTheEdges) {
    // 2147483648 is one above INT32_MAX and wraps to INT32_MIN.
    EXPECT_EQ(parse_integer("2147483648", 10).value, INT32_MIN);
    EXPECT_EQ(parse_integer("-2147483648", 10).value, INT32_MIN);
    // The explicit length 4 keeps the zero byte and the x in the view; no error is expected,
    // because the number ends at the zero byte.
    EXPECT_FALSE(parse_integer(std::string_view("12\0x", 4), 10).error);
    EXPECT_EQ(format_integer(INT32_MIN, 16), "80000000");
    // Octal shows the 32-bit pattern: -8 is 2^32 - 8 = 4294967288.
    EXPECT_EQ(format_integer(-8, 8), "37777777770");
    EXPECT_EQ(decimal_value("300 trailing"), 300);
}

} // namespace
} // namespace cuevan::test
