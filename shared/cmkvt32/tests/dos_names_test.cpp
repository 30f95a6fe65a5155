// DOS names derived from long names, the numbered-name counter, validity checks and path pieces.
#include "cmkvt32_library.h"

#include <cstring>

namespace {

using DosNames = Cmkvt32Test;

// Pins the naming rules as tables of inputs and expected results, calling the exports directly
// without any window. The fixture loads the library anew for each test, and the first attach
// resets the module state, so the number counter starts at 0 whatever ran before. Tests that use
// numbered names depend on that and on the order of their own calls.
struct Derived {
    const char* long_name;
    const char* dos_name;
};

// The last dot starts the extension and earlier ones become $, so "report.final.txt" gives
// "report$f.txt". Leading dots are dropped. The last semicolon and what follows it go first, which
// is why "x;y;z.c" loses its extension and ends as "x$y".
TEST_F(DosNames, LongNamesBecomeEightDotThree) {
    const Derived cases[] = {
        {"report.final.txt", "report$f.txt"},
        {"long file name.html", "long$fil.htm"},
        {"a:b", "a$b"},
        {"..hidden.cfg", "hidden.cfg"},
        {"VMS.COM;3", "VMS.COM"},
        {"x;y;z.c", "x$y"},
        {"back\\slash=+[].md", "back$sla.md"},
        {"MixedCase.Txt", "MixedCas.Txt"},
        {"noextension", "noextens"},
    };
    for (const Derived& c : cases) {
        // Eight characters, a dot, three more and the terminator make 13, the smallest size
        // accepted.
        char out[13] = {};
        EXPECT_EQ(cm.GenerateNewFileNameKVT(c.long_name, out, sizeof(out)),
                  int(std::strlen(c.dos_name)))
            << c.long_name;
        EXPECT_STREQ(out, c.dos_name) << c.long_name;
    }
}

TEST_F(DosNames, NamesOfOnlyDotsAreNumberedAndTheCounterWraps) {
    char out[13] = {};
    ASSERT_EQ(cm.GenerateNewFileNameKVT("...", out, sizeof(out)), 3);
    EXPECT_STREQ(out, "000");
    ASSERT_EQ(cm.GenerateNewFileNameKVT("", out, sizeof(out)), 3);
    EXPECT_STREQ(out, "001");
    // The two calls above used 0 and 1; these 997 use 2 to 998, so the next call yields 999 and
    // the one after it wraps. Zero therefore appears only once.
    for (int i = 2; i < 999; ++i) cm.GenerateNewFileNameKVT(".", out, sizeof(out));
    cm.GenerateNewFileNameKVT(".", out, sizeof(out));
    EXPECT_STREQ(out, "999");
    cm.GenerateNewFileNameKVT(".", out, sizeof(out));
    EXPECT_STREQ(out, "001") << "after 999 the counter starts again at 1";
}

TEST_F(DosNames, BuffersBelowThirteenBytesAreRefused) {
    // The fill makes any write by a refused call visible.
    char out[16];
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(cm.GenerateNewFileNameKVT("file.txt", out, 12), -63);
    EXPECT_EQ(cm.GetNewDosNameKVT("file.txt", out, 12), -63);
    EXPECT_EQ(out[0], 'x') << "nothing is written";
    // Exactly 13 bytes are enough: "a$longer.tex" is 12 characters, the returned length, plus the
    // terminator.
    EXPECT_EQ(cm.GetNewDosNameKVT("a longer name.text", out, 13), 12);
    EXPECT_STREQ(out, "a$longer.tex");
}

TEST_F(DosNames, NewDosNameGivesUpAfterTenEmptyResults) {
    char out[14] = "unchanged";
    // Dropping the semicolon leaves no name at all. The result is 0 and the buffer is emptied, so
    // its old text does not survive.
    EXPECT_EQ(cm.GetNewDosNameKVT(";", out, sizeof(out)), 0);
    EXPECT_STREQ(out, "");
}

// An extension does not rescue a reserved name, as "lpt2.txt" and "NUL.dat" show, and case does
// not matter. A directory before the name is accepted, but a drive or a trailing backslash is not.
TEST_F(DosNames, ValidityFollowsDosRules) {
    const struct {
        const char* name;
        int valid;
    } cases[] = {
        {"readme.txt", 1},   {"com3", 1},       {"DIR\\README.TXT", 1},
        {"a.b", 1},          {"con", 0},        {"com1", 0},
        {"lpt2.txt", 0},     {"NUL.dat", 0},    {"abcdefghi.txt", 0},
        {"abcdefghijkl", 0}, {"a.b.c", 0},      {"name.text", 0},
        {".txt", 0},         {"", 0},           {"has space", 0},
        {"c:\\file.txt", 0}, {"semi;colon", 0}, {"dir\\", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(cm.IsValidDOSNameKVT(c.name), c.valid) << c.name;
    EXPECT_EQ(cm.IsValidDOSNameKVT(nullptr), 0);
}

// The result tells whether the character was missing, not whether it was added: with add at 0,
// "c:\dir" answers 1 and stays as it was.
TEST_F(DosNames, TackOnCharAppendsOnlyWhatIsMissing) {
    const struct {
        const char* before;
        int add;
        int result;
        const char* after;
    } cases[] = {
        {"c:\\dir\\", 1, 0, "c:\\dir\\"},
        {"c:\\dir", 1, 1, "c:\\dir\\"},
        {"c:\\dir", 0, 1, "c:\\dir"},
        {"", 1, 1, "\\"},
    };
    for (const auto& c : cases) {
        char text[32] = {};
        std::strcpy(text, c.before);
        EXPECT_EQ(cm.TackOnCharToDirKVT(text, c.add, '\\'), c.result) << c.before;
        EXPECT_STREQ(text, c.after) << c.before;
    }
}

TEST_F(DosNames, FileNameFromSpecIsThePartAfterTheLastBackslash) {
    const char* path = "c:\\dir\\sub\\file.txt";
    // The result points into the caller's own string, 11 characters in, just past "c:\dir\sub\";
    // EXPECT_EQ compares the pointers here, not the text.
    EXPECT_EQ(cm.GetFileNameFromSpecKVT(path), path + 11);
    const char* bare = "file.txt";
    EXPECT_EQ(cm.GetFileNameFromSpecKVT(bare), bare);
}

// These calls take null arguments and answer 0, so a caller can get no search result or volume
// label from them.
TEST_F(DosNames, DosFileInterfaceLeftoversAnswerZero) {
    char label[16] = {};
    EXPECT_EQ(cm.GetVolumeNameKVT(label, 2), 0);
    EXPECT_EQ(cm.GetDirectoryKVT(nullptr, nullptr), 0);
    EXPECT_EQ(cm.GetDTAKVT(), 0);
    EXPECT_EQ(cm.SetDTAKVT(nullptr), 0);
    EXPECT_EQ(cm.FindFirstKVT(nullptr, nullptr), 0);
    EXPECT_EQ(cm.FindNextKVT(), 0);
}

} // namespace
