// The scanner: reserved words in any case, constants and their limits, escapes, comments,
// the 256-byte line reader and the scanner's error texts with the line they name. Expected
// texts and line numbers are the language's own, worked out by hand for each fixture.
#include "script_fixture.h"

#include "keywords.h"

namespace cuevan::test {
namespace {

// Adding or removing a reserved word means changing the count here. The first and last names pin
// both ends of the table, and the WAITFOR check shows that kw and keyword_name undo each other.
TEST(CuevanKeywordTable, HoldsTheLanguagesReservedWords) {
    EXPECT_EQ(keyword_names.size(), 177u);
    EXPECT_EQ(keyword_name(kw("WAITFOR")), "WAITFOR");
    EXPECT_EQ(keyword_names.front(), "ABORT_RETRY_IGNORE");
    EXPECT_EQ(keyword_names.back(), "YES_NO_CANCEL");
}

// Reserved words and variable names match in any case, so #C sets #c. Escapes are decimal: \065 is
// "A" and \034 is a double quote, which puts quotes inside a string without ending it. A semicolon
// starts a comment only outside quotes, and a lone $ is a valid name.
TEST_F(CuevanScriptTest, ValuesAreScannedAsWritten) {
    ASSERT_EQ(run("declare #a #b #c $s $t $u $v $\n"
                  "#a = 2147483647\n"
                  "#b = '\\999'\n"
                  "#C = 'x'\n"
                  "$s = \"\\065\\\\B\" ; a comment\n"
                  "$t = \"a;b\"\n"
                  "$u = \"say \\034hi\\034\"\n"
                  "StrCpy $v \"mixed case word\"\n"
                  "$ = \"sigil alone\"\n"),
              0)
        << only_error();
    EXPECT_EQ(integer("#a"), 2147483647);
    // A character constant used as an integer keeps its full value and is not cut to a byte.
    EXPECT_EQ(integer("#b"), 999);
    EXPECT_EQ(integer("#c"), 'x');
    EXPECT_EQ(text("$s"), "A\\B");
    EXPECT_EQ(text("$t"), "a;b");
    EXPECT_EQ(text("$u"), "say \"hi\"");
    EXPECT_EQ(text("$v"), "mixed case word");
    EXPECT_EQ(text("$"), "sigil alone");
}

struct ScanErrorCase {
    std::string line;
    std::string message;
    int line_number = 2; // a line over 256 bytes fails in its second part
};

TEST_F(CuevanScriptTest, ScannerErrorsEndTheRunNamingTheLine) {
    const ScanErrorCase cases[] = {
        {"#a = 12345678901", "Invalid integer, out of range"},
        {"BOGUS", "String not in known reserved word list"},
        {"$s = \"open", "EOL before end of string constant"},
        {"$s = \"\\q\"", "Invalid char constant, missing closing '"},
        {"#a = 'ab'", "Invalid char constant, missing closing '"},
        {":open", "EOL before end of label"},
        {"#" + std::string(300, 'x') + " = 1", "Invalid identifier, too long", 3},
        {std::string(300, 'A'), "Invalid reserverd word, too long", 3},
        {": spaced:", "syntax error"},
        {"#a = 1 /WP 2", "syntax error"},
    };
    for (const auto& c : cases) {
        host.errors.clear();
        EXPECT_EQ(run("DECLARE #a $s\n" + c.line + "\n#a = 5\n"), 1) << c.line;
        ASSERT_EQ(host.errors.size(), 1u) << c.line;
        EXPECT_EQ(host.errors[0].substr(0, host.errors[0].find('\n')), c.message) << c.line;
        // The line feeds on both sides make the match exact; without the last one, a 3 would also
        // match 30 or 31.
        EXPECT_NE(host.errors[0].find("\nLine Number = " + std::to_string(c.line_number) + "\n"),
                  std::string::npos)
            << c.line;
        // The value 5 could come only from the statement after the faulty line, so it would show
        // that the run went on.
        EXPECT_NE(integer("#a"), 5) << c.line;
    }
}

TEST_F(CuevanScriptTest, LongLinesAreReadIn256ByteParts) {
    // 290 blanks and a failing statement: the first 256 blanks are line 2, the rest line 3.
    EXPECT_EQ(run("DECLARE #a\n" + std::string(290, ' ') + "#a = 1 / 0\n"), 1);
    // The second part starts after 256 blanks, so 290 - 256 = 34 are left in front of the
    // statement.
    EXPECT_EQ(only_error(),
              "Cannot divided by zero !|Line Number = 3|" + std::string(34, ' ') + "#a = 1 / 0");
}

TEST_F(CuevanScriptTest, InvalidCharactersAreReportedAndSkipped) {
    // The run returns 0 despite the box: the character is dropped, the assignment before it still
    // counts, and the next line makes 2.
    ASSERT_EQ(run("DECLARE #a\n#a = 1 ~\n#a = #a + 1\n"), 0);
    EXPECT_EQ(only_error(), "Invalid character in script|Line Number = 2|#a = 1 ~");
    EXPECT_EQ(integer("#a"), 2);
}

TEST_F(CuevanScriptTest, BinaryFileEndsTheRunAtOnce) {
    std::string binary = "DECLARE #a\n";
    // 37 is odd, so i * 37 takes all 256 byte values once in every 256 steps. The block holds each
    // value 16 times and is the same in every run.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37) & 0xFF);
    binary += "\n#a = 5\n";
    EXPECT_EQ(run(binary), 1);
    ASSERT_EQ(host.errors.size(), 1u) << "one box, not one per byte";
    EXPECT_EQ(host.errors[0].substr(0, host.errors[0].find('\n')), "Invalid character in script");
    EXPECT_EQ(integer("#a"), 0);
}

TEST_F(CuevanScriptTest, LastLineWithoutLineFeedIsNotRun) {
    ASSERT_EQ(run("DECLARE #a\n#a = 1\n#a = 2"), 0);
    // The value stays 1 because the unfinished third line is dropped without a box.
    EXPECT_EQ(integer("#a"), 1);
}

TEST_F(CuevanScriptTest, TraceGetsEveryNonBlankLineAndTheStatusShowsTheRun) {
    ASSERT_EQ(run("DECLARE #a\n\n#a = 1\n"), 0);
    // Traced lines keep their line feed, and the blank line between them leaves no entry.
    EXPECT_EQ(host.traced, (std::vector<std::string>{"DECLARE #a\n", "#a = 1\n"}));
    ASSERT_FALSE(host.statuses.empty());
    EXPECT_EQ(host.statuses.front(), "Running");
    EXPECT_EQ(host.statuses.back(), "Idle");
}

} // namespace
} // namespace cuevan::test
