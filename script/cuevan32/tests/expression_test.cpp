// Integer expressions: precedence, associativity, logical operators, 32-bit wrap-around and
// the two arithmetic errors. Expected values are worked out by hand from the language's rules
// (left-associative operators, "&" tighter than "|", truncating division, low 32 bits kept).
#include "script_fixture.h"

namespace cuevan::test {
namespace {

struct ExpressionCase {
    const char* expression;
    std::int32_t expected;
};

constexpr ExpressionCase expression_cases[] = {
    {"2 + 3 * 4", 14},
    {"10 - 4 - 3", 3},
    {"7 @ 3", 1},
    {"-7 / 2", -3},
    {"-7 @ 2", -1},
    {"(2 + 3) * 4", 20},
    {"1 | 0 & 0", 1},
    {"2 & 4", 1},
    {"0 | 0", 0},
    {"!5", 0},
    {"!0", 1},
    {"- -3", 3},
    {"3 < 4", 1},
    {"4 <= 4", 1},
    {"5 > 6", 0},
    {"6 >= 7", 0},
    {"2 == 2", 1},
    {"2 != 2", 0},
    {"1 + 2 == 3", 1},
    {"1 < 2 == 1", 1},
    {"2147483647 + 1", INT32_MIN},
    {"-2147483647 - 1 - 1", INT32_MAX},
    {"65536 * 65536", 0},
    {"'A' + 1", 66},
    {"'\\065'", 65},
    {"#a * 2 + #a", 21},
};

TEST_F(CuevanScriptTest, ExpressionsFollowPrecedenceAndWrapAt32Bits) {
    for (const auto& c : expression_cases) {
        host.errors.clear();
        ASSERT_EQ(run(std::string("DECLARE #r #a\n#a = 7\n#r = ") + c.expression + "\n"), 0)
            << c.expression << ": " << only_error();
        EXPECT_EQ(integer("#R"), c.expected) << c.expression;
    }
}

struct FailureCase {
    const char* expression;
    const char* box;
};

constexpr FailureCase failure_cases[] = {
    {"1 / 0", "Cannot divided by zero !|Line Number = 2|#r = 1 / 0"},
    {"5 @ 0", "Cannot divided by zero !|Line Number = 2|#r = 5 @ 0"},
    {"(-2147483647 - 1) / -1",
     "Operation yielded out-of-range value.|Line Number = 2|#r = (-2147483647 - 1) / -1"},
    {"(-2147483647 - 1) @ -1",
     "Operation yielded out-of-range value.|Line Number = 2|#r = (-2147483647 - 1) @ -1"},
    {"2147483648", "Invalid integer, out of range|Line Number = 2|#r = 2147483648"},
    {"#nothing + 1", "Undefined integer variable|Line Number = 2|#r = #nothing + 1"},
    {"$s", "syntax error|Line Number = 2|#r = $s"},
    {"PAUSE 1", "syntax error|Line Number = 2|#r = PAUSE 1"},
    {"(1 + 2", "syntax error|Line Number = 2|#r = (1 + 2"},
};

TEST_F(CuevanScriptTest, ArithmeticAndSyntaxErrorsEndTheRunWithTheLine) {
    for (const auto& c : failure_cases) {
        host.errors.clear();
        EXPECT_EQ(run(std::string("DECLARE #r $s\n#r = ") + c.expression + "\n#r = 99\n"), 1)
            << c.expression;
        EXPECT_EQ(only_error(), c.box);
        EXPECT_NE(integer("#r"), 99) << "the run went on after " << c.expression;
    }
}

TEST_F(CuevanScriptTest, DeepNestingEndsWithTheStackOverflowMessage) {
    // Ten thousand parentheses on one physical line, read as many 256-byte lines, and ten
    // thousand nested IFs: both end with the parser's own message instead of a crash.
    std::string parens(10000, '(');
    for (const std::string& script : {"DECLARE #r\n#r = " + parens + "1\n", [] {
                                          std::string s = "DECLARE #r\n";
                                          for (int i = 0; i < 10000; ++i) s += "IF (1) ";
                                          return s + "#r = 1\n";
                                      }()}) {
        host.errors.clear();
        EXPECT_EQ(run(script), 1);
        ASSERT_EQ(host.errors.size(), 1u);
        EXPECT_EQ(host.errors[0].substr(0, host.errors[0].find('\n')),
                  "pcyacc internal stack overflow");
    }
}

} // namespace
} // namespace cuevan::test
