// File name rules: DOS wildcard matching, 8.3 names and the short names computed for long
// names, and comparison without regard to case.
#include "dos_path.h"
#include "file_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* out) {
    *out << '"' << c.pattern << "\" on \"" << c.name << '"';
}

class DosWildcards : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(DosWildcards, MatchAsWin32Does) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(kvt::dos_wildcard_match(c.pattern, c.name), c.matches)
        << '"' << c.pattern << "\" against \"" << c.name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Files, DosWildcards,
    ::testing::Values(WildcardCase{"*", "abc", true}, WildcardCase{"*", "a.b", true},
                      WildcardCase{"*.*", "abc", true}, WildcardCase{"*.*", "a.b.c", true},
                      WildcardCase{"*.", "abc", true}, WildcardCase{"*.", "abc.txt", false},
                      WildcardCase{"*.", "..", true}, WildcardCase{"*.txt", "A.TXT", true},
                      WildcardCase{"*.txt", "a.b.txt", true},
                      WildcardCase{"*.txt", "a.txt.bak", false},
                      WildcardCase{"*.txt", "txt", false}, WildcardCase{"?", "a", true},
                      WildcardCase{"?", "ab", false}, WildcardCase{"a?c", "abc", true},
                      WildcardCase{"a?c", "ac", false}, WildcardCase{"file?.txt", "file.txt", true},
                      WildcardCase{"file?.txt", "file1.txt", true},
                      WildcardCase{"file?.txt", "file12.txt", false},
                      WildcardCase{"??.txt", "a.txt", true}, WildcardCase{"abc.", "abc", true},
                      WildcardCase{"abc.", "abc.d", false}, WildcardCase{"A*B", "aXXb", true},
                      WildcardCase{"A*B", "aXXbc", false}, WildcardCase{"*.t?t", "x.txt", true},
                      WildcardCase{"*.t?t", "x.tt", false}, WildcardCase{".*", ".profile", true},
                      WildcardCase{"README", "readme", true},
                      WildcardCase{"readme", "readme.txt", false},
                      WildcardCase{"\xC3\x84*", "\xC3\xA4rger", true}, // "Ä*" against "ärger"
                      WildcardCase{"?rger", "\xC3\xA4rger", true}));   // one character, two bytes

TEST(FileNames, ShortNamesAreRecognised) {
    struct Case {
        const char* name;
        bool is_short;
    };
    for (const Case& c : {Case{"README.TXT", true}, Case{"readme.txt", true}, Case{"A", true},
                          Case{"12345678.123", true}, Case{".", true}, Case{"123456789", false},
                          Case{"a.1234", false}, Case{"a.b.c", false}, Case{"has space", false},
                          Case{"plus+.txt", false}, Case{".profile", false}, Case{"abc.", false},
                          Case{"\xC3\xA4.txt", false}})
        EXPECT_EQ(kvt::is_short_name(c.name), c.is_short) << c.name;
}

TEST(FileNames, ShortNamesAreComputedInListingOrderAvoidingTakenNames) {
    std::vector<std::string> listing = {"Long File Name.html", "LONGFI~1.HTM", "Longfile2.html",
                                        "readme.txt",          ".profile",     "a.b.c.d",
                                        "\xC3\xA4rger lang.t"};
    std::vector<std::string> short_names = kvt::short_names_for(listing);
    ASSERT_EQ(short_names.size(), listing.size());
    EXPECT_EQ(short_names[0], "LONGFI~2.HTM"); // ~1 is a real name in the directory
    EXPECT_EQ(short_names[1], "");
    EXPECT_EQ(short_names[2], "LONGFI~3.HTM");
    EXPECT_EQ(short_names[3], "");
    EXPECT_EQ(short_names[4], "PROFIL~1");
    EXPECT_EQ(short_names[5], "ABC~1.D");
    EXPECT_EQ(short_names[6], "_RGERL~1.T");
    EXPECT_EQ(kvt::short_names_for(listing), short_names);
}

TEST(FileNames, ManyNamesSharingTheirStartAreNumberedAsCountingUpWould) {
    // Past nine, ten and a hundred names of one start the cut base shrinks; real short names
    // in the directory keep their numbers. Checked against counting up from 1 for each name.
    std::vector<std::string> listing = {"DOCUME~5.TXT", "DOCUM~12.TXT"};
    for (int i = 0; i < 150; ++i)
        listing.push_back("Document number " + std::to_string(i) + ".txt");
    listing.push_back("Documentation.text");
    std::set<std::string> taken = {"DOCUME~5.TXT", "DOCUM~12.TXT"};
    std::vector<std::string> expected = {"", ""};
    for (size_t i = 2; i < listing.size(); ++i) {
        const std::string extension = i + 1 == listing.size() ? ".TEX" : ".TXT";
        for (unsigned number = 1;; ++number) {
            const std::string suffix = "~" + std::to_string(number);
            const std::string candidate =
                std::string("DOCUMENT").substr(0, 8 - suffix.size()) + suffix + extension;
            if (taken.insert(candidate).second) {
                expected.push_back(candidate);
                break;
            }
        }
    }
    const std::vector<std::string> short_names = kvt::short_names_for(listing);
    ASSERT_EQ(short_names.size(), listing.size());
    EXPECT_EQ(short_names, expected);
    EXPECT_EQ(short_names[2], "DOCUME~1.TXT");
    EXPECT_EQ(short_names[6], "DOCUME~6.TXT"); // ~5 is a real name
    EXPECT_EQ(short_names.back(), "DOCUME~1.TEX");
}

TEST(FileNames, CaseIsIgnoredForAsciiAndUtf8) {
    EXPECT_TRUE(kvt::names_equal_ignoring_case("Config.SYS", "CONFIG.sys"));
    EXPECT_TRUE(kvt::names_equal_ignoring_case("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89")); // Été
    EXPECT_TRUE(kvt::names_equal_ignoring_case("\xCE\xA9", "\xCF\x89"));                   // Ω ω
    EXPECT_FALSE(kvt::names_equal_ignoring_case("abc", "abd"));
    EXPECT_FALSE(kvt::names_equal_ignoring_case("a\xC3", "a\xE3")); // stray bytes stay apart
}

} // namespace
