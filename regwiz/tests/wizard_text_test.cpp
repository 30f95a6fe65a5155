// The UTILS text helpers and the line-numbered file reader, checked against the cases the
// wizard's file formats define (expected values worked out by hand from those rules).
#include "fields/list_items.h"
#include "files/path_macros.h"
#include "files/profile_text.h"
#include "files/quoted_items.h"
#include "files/small_settings.h"
#include "files/text_escapes.h"

#include <gtest/gtest.h>

using namespace regwiz;

TEST(QuotedItems, SplitsQuotedDelimitersAndEmptyItems) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    };
    // Quotes are stripped and protect the commas inside them. Empty items are kept, even after a
    // trailing comma: "a," gives two items.
    const Case cases[] = {
        {R"(a,"b,c",d)", {"a", "b,c", "d"}},
        {"a,,b", {"a", "", "b"}},
        {R"("New York, NY",ALPHANUM,20)", {"New York, NY", "ALPHANUM", "20"}},
        {"a,", {"a", ""}},
        {"single", {"single"}},
    };
    for (const auto& c : cases) {
        auto items = split_quoted_items(c.text, ",");
        ASSERT_TRUE(items) << c.text;
        EXPECT_EQ(*items, c.items) << c.text;
    }
}

TEST(QuotedItems, ReportsUnbalancedQuotesAndStops) {
    const char* fault = nullptr;
    // The second item holds three quotes, so it fails as more than one pair; the next case holds a
    // single unclosed quote and gets the other message.
    EXPECT_FALSE(split_quoted_items(R"(a,"b"c"d,e)", ",", &fault));
    EXPECT_STREQ(fault, more_than_one_pair_of_quotes);
    EXPECT_FALSE(split_quoted_items(R"(a,"bc)", ",", &fault));
    EXPECT_STREQ(fault, only_one_quote);

    QuotedItems items("x,y", "");
    EXPECT_FALSE(items.next()) << "no delimiters give no item";
}

TEST(DecodeEscapes, TabsLinesOctalAndDroppedBackslashes) {
    // The doubled backslashes are C++ escapes, so the decoder sees \t and \101. Octal 101 is 64 +
    // 1 = 65, the letter A.
    EXPECT_EQ(DecodeEscapes("A\\tB\\101"), "A\tB"
                                           "A");
    EXPECT_EQ(DecodeEscapes("one\\ntwo"), "one\ntwo");
    // A backslash pair yields no backslash at all: both are dropped.
    EXPECT_EQ(DecodeEscapes("a\\\\b"), "ab");
    // Two octal digits are too few for a character code, and they vanish along with the backslash.
    EXPECT_EQ(DecodeEscapes("\\12x"), "x");
    EXPECT_EQ(DecodeEscapes("end\\"), "end");
    // \000 decodes to a NUL, which ends the text, so "here" is lost.
    EXPECT_EQ(DecodeEscapes("cut\\000here"), "cut");
}

TEST(ExpandPathMacros, ExpandsOnlyTheFirstMacroInTableOrder) {
    const std::string base = "C:\\WIZ\\";
    // The base ends in a backslash and the macro is followed by one, yet the result has just one
    // between them.
    EXPECT_EQ(ExpandPathMacros("$(home)\\LOGO.BMP", base), "C:\\WIZ\\LOGO.BMP");
    // $(home) is replaced although $(data) stands earlier in the path: table order decides, not
    // position, and the other macro stays as written.
    EXPECT_EQ(ExpandPathMacros("$(data)\\A\\$(home)\\B", base), "$(data)\\A\\C:\\WIZ\\B");
    EXPECT_EQ(ExpandPathMacros("$(windows)\\WIN.INI", base), "WIN.INI");
    EXPECT_EQ(ExpandPathMacros("PLAIN.TXT", base), "PLAIN.TXT");
}

TEST(ExpandPathMacros, RefusesPathsThatDoNotFitRatherThanCuttingThem) {
    // The base is 3 + 60 + 1 = 64 characters; the 12 of SOMEFILE.TXT make 76, past the 67 that the
    // last two cases show to be the longest accepted.
    std::string long_base = "C:\\" + std::string(60, 'D') + "\\";
    EXPECT_FALSE(ExpandPathMacros("$(home)\\SOMEFILE.TXT", long_base));
    EXPECT_FALSE(ExpandPathMacros(std::string(68, 'x'), "C:\\"));
    EXPECT_TRUE(ExpandPathMacros(std::string(67, 'x'), "C:\\"));
}

TEST(ExpandPathMacros, SlideShowNamesEndAtTheLastTilde) {
    EXPECT_EQ(tilde_file_name("SHOW.DAT~2~fast"), "SHOW.DAT~2");
    EXPECT_EQ(tilde_file_name("PLAIN.DAT"), "PLAIN.DAT");
}

TEST(ListItems, QuotedItemsAndDoubledCommas) {
    EXPECT_EQ(split_list_items(R"("New York, NY",Boston)"),
              (std::vector<std::string>{"New York, NY", "Boston"}));
    // Unlike split_quoted_items, a doubled comma here leaves no empty item, and empty text gives
    // an empty list.
    EXPECT_EQ(split_list_items("Red,Green,,Blue"),
              (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(split_list_items(""), std::vector<std::string>{});
}

TEST(SmallSettings, ColoursDatesAndModemStatus) {
    // Red is the low byte, then green times 256 and blue times 65536; the second argument is the
    // fallback for an empty setting.
    EXPECT_EQ(colour_from_setting("255,0,0", 7), 255u);
    EXPECT_EQ(colour_from_setting("65280", 7), 65280u);
    EXPECT_EQ(colour_from_setting("", 7), 7u);
    // Each part is cut to a byte: 300 & 0xFF is 44. In the next case the absent blue counts as 0,
    // giving 513 and not the fallback.
    EXPECT_EQ(colour_from_setting("0,0,300", 7), (300u & 0xFF) * 65536);
    EXPECT_EQ(colour_from_setting("1,2", 7), 1u + 2u * 256);

    EXPECT_EQ(date_as_yymmdd(2001, 3, 5), "010305");
    EXPECT_EQ(TodayAsYYMMDD().size(), 6u);

    EXPECT_EQ(ModemStatusIndex(0, "Checking phone line. OK"), 24);
    EXPECT_EQ(ModemStatusIndex(0, "Looking for modem on COM3"), 16);
    EXPECT_EQ(ModemStatusIndex(0, "Resetting modem on COM1 now"), 18);
    EXPECT_EQ(ModemStatusIndex(0, "Performing enhanced diagnostics."), 27);
    // With no matching text the first argument comes back unchanged. The cases above match despite
    // words following the known phrase.
    EXPECT_EQ(ModemStatusIndex(5, "checking phone line."), 5) << "case counts";
}

TEST(ProfileText, LooksUpLikeTheProfileFunctionsAndKeepsLines) {
    // Mixes CRLF with bare LF endings and repeats both a key and a section, in differing case.
    auto text =
        ProfileText::parse("A.FRM", "; comment\r\n[Misc]\r\nTitle = \"Hello\" \r\nwidth=120x\r\n"
                                    "title=second\r\n[misc]\r\nHeight=5\r\n[Other]\nKey\n");
    ASSERT_TRUE(text) << text.error().describe();
    // The first Title wins over the later one, and its quotes and trailing space are gone.
    EXPECT_EQ(text->text("MISC", "title"), "Hello");
    EXPECT_EQ(text->number("Misc", "Width", 0), 120);
    EXPECT_EQ(text->number("Misc", "Height", 9), 9) << "the first of duplicate sections wins";
    EXPECT_EQ(text->text("Misc", "Title", "", 4), "Hel") << "read length includes the NUL";
    EXPECT_EQ(text->find("Misc", "Title")->line, 3);
    // A key with no equals sign is present but empty, so the default "x" is not used.
    EXPECT_EQ(text->text("Other", "Key", "x"), "");
    EXPECT_EQ(text->text("None", "Key", "dflt"), "dflt");
}

TEST(ProfileText, RefusesTruncatedHeadersNamingTheLine) {
    auto text = ProfileText::parse("CUT.FRM", "[Misc]\nTitle=x\n[Field Pro");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().line, 3);
    EXPECT_NE(text.error().describe().find("CUT.FRM, line 3"), std::string::npos);

    auto missing = ProfileText::load("C:\\NOWHERE\\GONE.FRM");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().file, "C:\\NOWHERE\\GONE.FRM");
}
