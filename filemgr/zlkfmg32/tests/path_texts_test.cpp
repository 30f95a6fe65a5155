// Path texts per remote system and the file types of names, against the rules' own examples
// (joining, cutting, splitting and shortening paths; extension lists).
#include "file_manager_fixture.h"
#include "file_types.h"
#include "path_texts.h"

#include "win/gdi.h"
#include "win/kernel.h"

#include <string>
#include <vector>

namespace {

std::string take(HGLOBAL h) {
    if (!h) return "<none>";
    std::string out = static_cast<LPCSTR>(GlobalLock(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
}

TEST(FmPathTexts, JoinFollowsEachSystemsSyntax) {
    // The name goes inside whatever closes the path: MVS moves its quote behind the new part, and
    // VMS drops ".DIR;1" and puts SUB before the bracket. A VMS pattern is no directory and so
    // follows the bracket. A directory that already ends in its separator gets no second one.
    struct Case {
        int os;
        const char* dir;
        const char* name;
        const char* joined;
    } cases[] = {
        {FSOS_WIN95, "C:\\TREE", "SUB", "C:\\TREE\\SUB"},
        {FSOS_WIN95, "C:\\", "SUB", "C:\\SUB"},
        {FSOS_DOS, nullptr, "SUB", "\\SUB"},
        {FSOS_UNIX, "/usr", "local", "/usr/local"},
        {FSOS_UNIX, "/", "etc", "/etc"},
        {FSOS_NT_UNIX, "/a/", nullptr, "/a/"},
        {FSOS_MACINTOSH, "Disk:Folder", "File", "Disk:Folder:File"},
        {FSOS_MVS, "'HLQ.A'", "B", "'HLQ.A.B'"},
        {FSOS_MVS, nullptr, "B", ".B'"},
        {FSOS_VMS, "[A.B]", "SUB.DIR;1", "[A.B.SUB]"},
        {FSOS_VMS, "[]", "X.DIR", "[.X]"},
        {FSOS_VMS, "[A]", "*.TXT", "[A]*.TXT"},
        {FSOS_VM, "A", "B", "<none>"},
        {FSOS_OTHER, "A", "B", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(take(JoinPath(c.os, c.dir, c.name)), c.joined)
            << c.os << " " << (c.dir ? c.dir : "-");
}

TEST(FmPathTexts, PathUpToComponentClosesMvsAndVms) {
    // The last argument counts the characters kept: ten of "/usr/local/bin" are "/usr/local". Six
    // of the MVS path are "'HLQ.A" and four of the VMS path are "[A.B", and each then needs its
    // closing mark added.
    EXPECT_EQ(take(PathUpToComponent(FSOS_UNIX, "/usr/local/bin", 10)), "/usr/local");
    EXPECT_EQ(take(PathUpToComponent(FSOS_MVS, "'HLQ.A.B'", 6)), "'HLQ.A'");
    EXPECT_EQ(take(PathUpToComponent(FSOS_VMS, "[A.B.C]", 4)), "[A.B]");
}

// What SplitPath returned, with the character count at which each component ends. The counts stay
// empty when the result is an error.
struct Split {
    int result;
    std::vector<int> char_counts;
};

// The split also measures pixel widths and so needs a DC; the screen's serves and is released
// straight after the call. The table of segments belongs to the caller, who frees it here after
// copying the counts.
Split split(int os, const char* path) {
    HDC dc = GetDC(nullptr);
    HGLOBAL segments = nullptr;
    WORD count = 0;
    LONG width = 0;
    Split out{SplitPath(os, path, dc, &segments, &count, &width), {}};
    ReleaseDC(nullptr, dc);
    if (out.result < 0) return out;
    auto* table = static_cast<PATH_SEGMENT*>(GlobalLock(segments));
    for (int i = 0; i < count; ++i) out.char_counts.push_back(table[i].char_count);
    // The whole path's width bounds every prefix's.
    if (count > 0) {
        EXPECT_LE(table[count - 1].pixel_width, width);
    }
    GlobalUnlock(segments);
    GlobalFree(segments);
    return out;
}

TEST(FmPathTexts, SplitGivesThePathBarsComponents) {
    // /usr/local/bin: "/", "usr", "local", "bin" end after 1, 4, 10 and 14 characters.
    EXPECT_EQ(split(FSOS_UNIX, "/usr/local/bin").char_counts, (std::vector<int>{1, 4, 10, 14}));
    EXPECT_EQ(split(FSOS_UNIX, "/").char_counts, (std::vector<int>{1}));
    EXPECT_EQ(split(FSOS_WIN95, "C:\\TREE\\SUB").char_counts, (std::vector<int>{3, 7, 11}));
    EXPECT_EQ(split(FSOS_MACINTOSH, "Disk:F").char_counts, (std::vector<int>{5, 6}));
    // "DISK:[" is 6 characters, "DISK:[A" 7 and "DISK:[A.B" 9: the closing bracket belongs to no
    // component. The MVS name below is not divided at all and gives its whole length.
    EXPECT_EQ(split(FSOS_VMS, "DISK:[A.B]").char_counts, (std::vector<int>{6, 7, 9}));
    EXPECT_EQ(split(FSOS_MVS, "'HLQ.A'").char_counts, (std::vector<int>{7}));
    // Each of these lacks a part its system requires: the backslash after the drive, the closing
    // bracket, the leading slash.
    EXPECT_EQ(split(FSOS_DOS, "C:").result, FSERR_BADPATH);
    EXPECT_EQ(split(FSOS_VMS, "DISK:[A.B").result, FSERR_BADPATH);
    EXPECT_EQ(split(FSOS_UNIX, "relative").result, FSERR_BADPATH);
}

TEST(FmPathTexts, ShorteningKeepsThePrefixAndAWholeTail) {
    char out[128];
    ShortenPath(FSOS_UNIX, "/short", 20, out, sizeof out);
    EXPECT_STREQ(out, "/short");
    ShortenPath(FSOS_WIN95, "C:\\alpha\\beta\\gamma\\delta.txt", 20, out, sizeof out);
    // 29 characters to 20: five for "C:..." and ten more are skipped, up to the next "\\".
    EXPECT_STREQ(out, "C:...\\delta.txt");
    EXPECT_LE(std::string(out).size(), 22u);
    // 23 characters to 14: ".../gamma/delta" would take 15, so the cut moves on to the next slash.
    ShortenPath(FSOS_UNIX, "/alpha/beta/gamma/delta", 14, out, sizeof out);
    EXPECT_STREQ(out, ".../delta");
}

TEST(FmPathTexts, PartialPatternsRefuseTheSystemsSeparators) {
    // The same pattern may be judged differently by system: the colon of "C:*.*" separates on DOS
    // but is an ordinary character on UNIX, and a system of type Other has no separators.
    EXPECT_FALSE(PatternHasSeparator(FSOS_UNIX, "*.c"));
    EXPECT_TRUE(PatternHasSeparator(FSOS_UNIX, "src/*.c"));
    EXPECT_TRUE(PatternHasSeparator(FSOS_DOS, "C:*.*"));
    EXPECT_FALSE(PatternHasSeparator(FSOS_UNIX, "C:*.*"));
    EXPECT_TRUE(PatternHasSeparator(FSOS_VMS, "[A]*.*"));
    EXPECT_FALSE(PatternHasSeparator(FSOS_OTHER, "a/b:c"));
}

// Unlike the path texts, the file types need the running program and its settings, hence the
// fixture.
class FmFileTypes : public fm_test::FileManagerTest {};

TEST_F(FmFileTypes, ExtensionListsDecideTheTypeCaseSensitively) {
    prepare("Executable=exe com bat\nText=txt doc1\n");
    // Types are read from the settings when the program starts.
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    // An extension must equal a whole word of the list: "xe" is only a part of "exe" and "doc"
    // only the start of "doc1", so both stay binary, as does "TXT" for its case. The last
    // extension decides for "archive.tar.bat", and a directory is one whatever its name.
    struct Case {
        const char* name;
        bool directory;
        int type;
    } cases[] = {
        {"README", false, FT_BINARY},    {"A.exe", false, FT_EXECUTABLE},
        {"A.bat", false, FT_EXECUTABLE}, {"A.TXT", false, FT_BINARY},
        {"notes.txt", false, FT_TEXT},   {"x.xe", false, FT_BINARY},
        {"X.EXE", true, FT_DIRECTORY},   {"archive.tar.bat", false, FT_EXECUTABLE},
        {"a.doc", false, FT_BINARY},
    };
    for (const Case& c : cases) EXPECT_EQ(FileTypeOfName(c.name, c.directory), c.type) << c.name;
}

} // namespace
