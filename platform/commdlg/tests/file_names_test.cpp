// The file dialogs' name handling: DOS wildcard matching, filter lists that end early or
// carry several patterns, and the path pieces and offsets OPENFILENAME reports.
#include "file_names.h"

#include <gtest/gtest.h>

using namespace kvt::commdlg;

namespace {

// Two rules differ from plain globbing: "*.*" and "readme.*" also match a name without a dot. A
// "?" still needs a character, so "a?.c" refuses "a.c", and a pattern must reach the end of the
// name, so "*.txt" refuses "a.txt.bak".
TEST(FileNames, WildcardsMatchAsDosDoes) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"a.txt", "*.txt", true}, {"A.TXT", "*.txt", true},     {"a.txt.bak", "*.txt", false},
        {"readme", "*.*", true},  {"readme", "readme.*", true}, {"readme.md", "readme.*", true},
        {"ab.c", "a?.c", true},   {"a.c", "a?.c", false},       {"abc", "*", true},
        {"x.doc", "*.d*c", true}, {"x.dc", "*.d?c", false},     {"", "*.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches_pattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(FileNames, FilterListsSplitIntoDescriptionsAndPatterns) {
    // Patterns are split at semicolons, blanks around them are dropped, and the empty piece after
    // the last semicolon gives no pattern.
    auto f = parse_filters("Text\0*.txt\0Docs\0*.doc; *.rtf ;\0Lonely\0");
    ASSERT_EQ(f.size(), 2u); // a description without its pattern ends the list
    EXPECT_EQ(f[0].description, "Text");
    EXPECT_EQ(f[0].patterns, std::vector<std::string>{"*.txt"});
    EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.doc", "*.rtf"}));
    EXPECT_TRUE(parse_filters(nullptr).empty());
    EXPECT_TRUE(parse_filters("").empty());
}

TEST(FileNames, PathPiecesAndOffsets) {
    EXPECT_EQ(directory_part("C:\\DOCS\\A.TXT"), "C:\\DOCS");
    // The root keeps its backslash, since "C:" alone would mean the drive's current directory.
    // join_path in turn adds no second one.
    EXPECT_EQ(directory_part("C:\\A.TXT"), "C:\\");
    EXPECT_EQ(directory_part("A.TXT"), "");
    EXPECT_EQ(name_part("C:\\DOCS\\A.TXT"), "A.TXT");
    EXPECT_EQ(name_part("C:A.TXT"), "A.TXT");
    EXPECT_EQ(name_offset("C:\\DOCS\\A.TXT"), 8u);
    EXPECT_EQ(extension_offset("C:\\DOCS\\A.TXT"), 10u);
    // The dot in "D.IR" belongs to the directory and doesn't count; 14 is the length of the whole
    // path.
    EXPECT_EQ(extension_offset("C:\\D.IR\\README"), 14u); // none: the terminating null
    EXPECT_EQ(extension_offset("C:\\DOCS\\A."), 10u);
    EXPECT_EQ(join_path("C:\\", "A"), "C:\\A");
    EXPECT_EQ(join_path("C:\\DOCS", "A"), "C:\\DOCS\\A");
    EXPECT_FALSE(valid_file_name("a|b"));
    EXPECT_FALSE(valid_file_name(""));
    EXPECT_TRUE(valid_file_name("a b.txt"));
}

} // namespace
