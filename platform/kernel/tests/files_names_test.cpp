// File name rules: DOS wildcard matching, 8.3 names and the short names computed for long
// names, and comparison without regard to case.
#include "dos_path.h"
#include "file_info.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// One row of the wildcard table. It holds only pointers, so the strings must outlive the parameter
// list that GoogleTest keeps; string literals do. Staying an aggregate is what lets the rows below
// be written as brace lists.
struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// WildcardCase. Without it a failing parameter is shown as a dump of the struct's bytes.
void PrintTo(const WildcardCase& c, std::ostream* out) {
    *out << '"' << c.pattern << "\" on \"" << c.name << '"';
}

class DosWildcards : public ::testing::TestWithParam<WildcardCase> {};

// Each row runs as a test of its own, so one failing row does not hide the rest. The tests are
// numbered by row position, which means a row inserted in the middle renumbers those after it.
TEST_P(DosWildcards, MatchAsWin32Does) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(kvt::dos_wildcard_match(c.pattern, c.name), c.matches)
        << '"' << c.pattern << "\" against \"" << c.name << '"';
}

// The rows fix the DOS peculiarities. "*.*" takes "abc" although it has no dot, and "*." takes
// only names without an extension. A '?' may match nothing before a dot or at the end, so
// "file?.txt" takes "file.txt", but "a?c" needs a character in the middle and refuses "ac".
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

// A short name has up to eight characters, then optionally one dot and one to three more, so
// "12345678.123" sits exactly on the limit. Lower case still counts as short. An empty base
// (".profile") or an empty extension ("abc.") does not, though "." itself does.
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
    // The real name "LONGFI~1.HTM" stands after the long name that would like to have it. Real
    // names must therefore be gathered before any number is handed out.
    std::vector<std::string> listing = {"Long File Name.html", "LONGFI~1.HTM", "Longfile2.html",
                                        "readme.txt",          ".profile",     "a.b.c.d",
                                        "\xC3\xA4rger lang.t"};
    std::vector<std::string> short_names = kvt::short_names_for(listing);
    // Fatal on purpose: the indexing below would run past the end of a shorter result.
    ASSERT_EQ(short_names.size(), listing.size());
    EXPECT_EQ(short_names[0], "LONGFI~2.HTM"); // ~1 is a real name in the directory
    // An empty string means the name is already a short one and needs no other.
    EXPECT_EQ(short_names[1], "");
    EXPECT_EQ(short_names[2], "LONGFI~3.HTM");
    EXPECT_EQ(short_names[3], "");
    // A leading dot does not start an extension: the whole of ".profile" is the base, which loses
    // its dot and is cut to six characters to leave room for "~1".
    EXPECT_EQ(short_names[4], "PROFIL~1");
    // Only the last dot separates the extension; the earlier ones are dropped, so "a.b.c" becomes
    // ABC.
    EXPECT_EQ(short_names[5], "ABC~1.D");
    // The two bytes of the umlaut give one underscore and the blank is dropped: _RGERLANG, cut to
    // _RGERL.
    EXPECT_EQ(short_names[6], "_RGERL~1.T");
    EXPECT_EQ(kvt::short_names_for(listing), short_names);
}

TEST(FileNames, ManyNamesSharingTheirStartAreNumberedAsCountingUpWould) {
    // Past nine, ten and a hundred names of one start the cut base shrinks; real short names
    // in the directory keep their numbers. Checked against counting up from 1 for each name.
    std::vector<std::string> listing = {"DOCUME~5.TXT", "DOCUM~12.TXT"};
    for (int i = 0; i < 150; ++i)
        listing.push_back("Document number " + std::to_string(i) + ".txt");
    // Its extension is cut to TEX, so it competes with none of the TXT names and starts again at
    // ~1.
    listing.push_back("Documentation.text");
    // Seeding the set with the two real names makes the count skip 5 and 12, so the 150 documents
    // use the numbers up to 152.
    std::set<std::string> taken = {"DOCUME~5.TXT", "DOCUM~12.TXT"};
    std::vector<std::string> expected = {"", ""};
    for (size_t i = 2; i < listing.size(); ++i) {
        const std::string extension = i + 1 == listing.size() ? ".TEX" : ".TXT";
        for (unsigned number = 1;; ++number) {
            const std::string suffix = "~" + std::to_string(number);
            // The base gives way to the suffix so that both fit in eight characters: DOCUME~9,
            // then DOCUM~10, then DOCU~100.
            const std::string candidate =
                std::string("DOCUMENT").substr(0, 8 - suffix.size()) + suffix + extension;
            // insert() tests and reserves the candidate in one step; second is false when the name
            // was already there.
            if (taken.insert(candidate).second) {
                expected.push_back(candidate);
                break;
            }
        }
    }
    const std::vector<std::string> short_names = kvt::short_names_for(listing);
    ASSERT_EQ(short_names.size(), listing.size());
    // The fixed names checked after this keep the loop above honest, as it could otherwise share a
    // mistake with the code under test.
    EXPECT_EQ(short_names, expected);
    EXPECT_EQ(short_names[2], "DOCUME~1.TXT");
    EXPECT_EQ(short_names[6], "DOCUME~6.TXT"); // ~5 is a real name
    EXPECT_EQ(short_names.back(), "DOCUME~1.TEX");
}

// Short names as the rules give them, one name at a time and with no shortcut: counting up
// from ~1 to the first name that no real 8.3 name and no earlier short name has taken.
std::string short_name_characters(std::string_view text) {
    std::string out;
    // Read as unsigned, since a plain char may be negative, which would break the range checks and
    // is not a valid argument for isalnum.
    for (unsigned char c : text) {
        // Bytes 0x80 to 0xBF continue a UTF-8 character. Skipping them leaves only the lead byte
        // to become '_', so a character yields one underscore however many bytes it has.
        if (c == ' ' || c == '.' || (c >= 0x80 && c < 0xC0)) continue;
        const bool kept = (c < 0x80 && std::isalnum(c)) ||
                          std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string::npos;
        out += kept ? char(std::toupper(c)) : '_';
    }
    return out;
}

std::vector<std::string> short_names_by_counting(const std::vector<std::string>& listing) {
    std::set<std::string> taken;
    for (const std::string& name : listing)
        if (kvt::is_short_name(name)) {
            // Candidates are built in upper case, so a real "ab~1.txt" blocks AB~1.TXT only if it
            // is stored that way.
            std::string upper = name;
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            taken.insert(upper);
        }
    std::vector<std::string> out;
    for (const std::string& name : listing) {
        if (kvt::is_short_name(name)) {
            // Keeps the result aligned with the listing, index by index.
            out.emplace_back();
            continue;
        }
        const size_t dot = name.rfind('.');
        // The last dot starts an extension only if something other than a dot stands before it;
        // ".profile" and "..x" have none.
        const bool has_extension =
            dot != std::string::npos && dot > 0 && name.find_first_not_of('.') < dot;
        std::string base = short_name_characters(has_extension ? name.substr(0, dot) : name);
        // A name such as " .txt" has nothing left in its base and becomes _~1.TXT.
        if (base.empty()) base = "_";
        // Unusable characters go before the cut to three, so ".a b" gives AB. A name ending in a
        // dot gets an empty extension, and then no dot is written either.
        const std::string extension =
            has_extension ? short_name_characters(name.substr(dot + 1)).substr(0, 3) : "";
        for (unsigned number = 1;; ++number) {
            const std::string suffix = "~" + std::to_string(number);
            const std::string candidate = base.substr(0, 8 - suffix.size()) + suffix +
                                          (extension.empty() ? "" : "." + extension);
            if (taken.insert(candidate).second) {
                out.push_back(candidate);
                break;
            }
        }
    }
    return out;
}

TEST(FileNames, ShortNamesAgreeWithCountingUpOnCrowdedListings) {
    // Names built from a few pieces share their starts, hold '~' in bases and extensions,
    // blanks, dots, signs outside the 8.3 set and UTF-8, and some are real 8.3 names that
    // look numbered ("AB~1.TXT", "X~1.~B"): each listing is checked against counting up.
    const std::vector<std::string> pieces = {"ab", "AB", "a~",       "~1", "x",  "X", " ",
                                             ".",  "+",  "\xC3\xA4", "1",  "12", "~"};
    const std::vector<std::string> extensions = {"",      ".txt", ".TXT", ".~b",
                                                 ".text", ".a b", ".",    ".\xC3\xA4t"};
    // A fixed seed makes a failing round repeatable. The standard defines this generator's output,
    // while that of its distributions varies by library, hence the plain remainders below.
    std::mt19937 random(20261218);
    for (int round = 0; round < 20; ++round) {
        std::set<std::string> seen;
        std::vector<std::string> listing;
        while (listing.size() < 400) {
            std::string name;
            const size_t count = 1 + random() % 6;
            for (size_t i = 0; i < count; ++i) name += pieces[random() % pieces.size()];
            name += extensions[random() % extensions.size()];
            // Names are unique byte for byte, but "ab" and "AB" may both appear in one listing.
            if (name != "." && name != ".." && seen.insert(name).second) listing.push_back(name);
        }
        EXPECT_EQ(kvt::short_names_for(listing), short_names_by_counting(listing))
            << "round " << round;
    }
}

TEST(FileNames, CaseIsIgnoredForAsciiAndUtf8) {
    EXPECT_TRUE(kvt::names_equal_ignoring_case("Config.SYS", "CONFIG.sys"));
    EXPECT_TRUE(kvt::names_equal_ignoring_case("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89")); // Été
    EXPECT_TRUE(kvt::names_equal_ignoring_case("\xCE\xA9", "\xCF\x89"));                   // Ω ω
    EXPECT_FALSE(kvt::names_equal_ignoring_case("abc", "abd"));
    // 0xC3 and 0xE3 differ just as an upper and lower case letter do in Latin-1, so folding single
    // bytes would wrongly join them.
    EXPECT_FALSE(kvt::names_equal_ignoring_case("a\xC3", "a\xE3")); // stray bytes stay apart
}

// The folded key stands for the comparison: two names have one key exactly when they compare
// equal, whatever mix of ASCII, other code points and stray bytes they hold.
TEST(FileNames, FoldedKeysAreEqualExactlyForNamesThatCompareEqual) {
    // Beside plain case pairs the list holds near misses: a stray 0xFF next to the encoded U+00FF,
    // whose number is the same, and the pair U+00FF and U+0178, whose two cases lie in different
    // blocks.
    const std::vector<std::string> names = {"config.sys",
                                            "CONFIG.SYS",
                                            "Config.Sys",
                                            "config.sy",
                                            "config.sys ",
                                            "\xC3\x89t\xC3\xA9",
                                            "\xC3\xA9T\xC3\x89",
                                            "ete",
                                            "\xCE\xA9",
                                            "\xCF\x89",
                                            "\xD0\x96",
                                            "\xD0\xB6",
                                            "a\xC3",
                                            "a\xE3",
                                            "A\xC3",
                                            "\xFF",
                                            "\xFF\x11",
                                            "\xC3\xBF",
                                            "\xC5\xB8",
                                            "x\xC3\x89y",
                                            "X\xC3\xA9Y",
                                            "a name longer than a short string holds",
                                            "A NAME LONGER THAN A SHORT STRING HOLDS",
                                            ""};
    // Runs over each pair in both orders and each name against itself, so a comparison that
    // depended on the order of its arguments would fail too.
    for (const std::string& a : names)
        for (const std::string& b : names)
            EXPECT_EQ(kvt::case_folded_key(a) == kvt::case_folded_key(b),
                      kvt::names_equal_ignoring_case(a, b))
                << testing::PrintToString(a) << " " << testing::PrintToString(b);
}

} // namespace
