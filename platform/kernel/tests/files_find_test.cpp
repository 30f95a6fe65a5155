// Directory searches: order, "." and "..", long and short names, wildcards and errors.
#include "files_fixture.h"

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// Runs directory searches over a small tree in C:\Dir and checks the names, their order,
// attributes, sizes and last errors. Most listing tests go through find_all, which drives one
// search from the first entry to its close and hands back the names; tests that need the other
// fields of an entry call the search functions themselves. SetUp builds the tree through the Linux
// paths of the base fixture, so the searches meet files that the code under test did not create.
// Larger or special trees are added by the tests that need them.
class FindFiles : public FilesTest {
  protected:
    void SetUp() override {
        // The base comes first because it empties both drives and loads the drive table; files
        // made before it would be deleted.
        FilesTest::SetUp();
        make_file("Dir/b.txt", "bb");
        make_file("Dir/A.txt", "a");
        make_file("Dir/c.doc");
        make_file("Dir/noext");
        make_file("Dir/Long File Name.text");
        make_dir("Dir/Sub");
    }

    // Every name a search reports, "name|short" when a short name is given.
    std::vector<std::string> find_all(const char* pattern, DWORD* error = nullptr) {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(pattern, &data);
        if (search == INVALID_HANDLE_VALUE) {
            // Set only when the search fails to start, so a caller has to initialise its variable.
            // It is read before another call can change the last error.
            if (error) *error = GetLastError();
            return names;
        }
        // FindFirstFileA has already filled in the first entry, so the body runs before
        // FindNextFileA is asked for more.
        do {
            std::string name = data.cFileName;
            if (data.cAlternateFileName[0]) name += std::string("|") + data.cAlternateFileName;
            names.push_back(name);
        } while (FindNextFileA(search, &data));
        // The loop stops on any FALSE; this tells the end of the listing from a search that broke
        // off.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(search));
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(FindFiles, ListsInOrderWithDotEntriesBelowTheRoot) {
    EXPECT_EQ(find_all("C:\\Dir\\*"), (Names{".", "..", "A.txt", "b.txt", "c.doc",
                                             "Long File Name.text|LONGFI~1.TEX", "noext", "Sub"}));
    EXPECT_EQ(find_all("C:\\*.*"), (Names{"Dir"})); // a drive's root has no "." or ".."
}

TEST_F(FindFiles, ListsFoldCaseCodePointByCodePointThenCompareBytes) {
    // Written in the expected order, worked out code point by code point: "A" and "a" fold
    // alike and part by their bytes; a name before a longer one it begins; names alike in
    // their first 16 characters part after them; every other character after ASCII, with
    // "å" (E5) before "Æ" (folded E6) though its bytes are greater; a byte that begins no
    // valid character after every code point, though its bytes are below the emoji's.
    const Names order = {"A",
                         "a",
                         "ab",
                         "ABCDEFGHIJKLMNOPa",
                         "abcdefghijklmnopB",
                         "abcdefghijklmnopz",
                         "abcdefghijklmnop\xC3\xA4",
                         "B",
                         "z",
                         "\xC3\xA5",
                         "\xC3\x86",
                         "\xF0\x9F\x98\x80",
                         "\xC3x"};
    // Created last name first, so a listing that merely follows the order of creation cannot pass.
    for (auto it = order.rbegin(); it != order.rend(); ++it) make_file("Order/" + *it);
    Names names;
    // Drops the "|short" part that find_all adds. Without a bar, find gives npos and substr keeps
    // the whole name.
    for (const std::string& found : find_all("C:\\Order\\*"))
        names.push_back(found.substr(0, found.find('|')));
    Names expected = {".", ".."};
    expected.insert(expected.end(), order.begin(), order.end());
    EXPECT_EQ(names, expected);
}

TEST_F(FindFiles, PatternsFollowDosRules) {
    struct Case {
        const char* pattern;
        Names names;
    };
    // "*." picks names without an extension, which takes in "." and ".." as well as the directory.
    // "longfi~1.tex" finds its file by the short name, yet the long name is what gets reported.
    for (const Case& c : {Case{"C:\\dir\\*.TXT", {"A.txt", "b.txt"}},
                          Case{"C:\\Dir\\*.", {".", "..", "noext", "Sub"}},
                          Case{"C:\\Dir\\?.txt", {"A.txt", "b.txt"}},
                          Case{"C:\\Dir\\longfi~1.tex", {"Long File Name.text|LONGFI~1.TEX"}},
                          Case{"C:\\Dir\\a.TXT", {"A.txt"}}, Case{"C:/Dir/*.d?c", {"c.doc"}}})
        EXPECT_EQ(find_all(c.pattern), c.names) << c.pattern;
    // From Dir\Sub, "..\c*" searches Dir. "C:..\n*" has no backslash after the colon, so it too
    // starts from C:'s current directory and not from the root.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Dir\\Sub"));
    EXPECT_EQ(find_all("..\\c*"), (Names{"c.doc"}));
    EXPECT_EQ(find_all("C:..\\n*"), (Names{"noext"}));
}

TEST_F(FindFiles, ReportsAttributesAndSizes) {
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("C:\\Dir\\b.txt", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
    // The high half counts steps of 2^32 * 100 ns, about 7 minutes, from 1601, so any present-day
    // time makes it nonzero.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(search);
    search = FindFirstFileA("C:\\Dir\\Sub", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(data.nFileSizeLow, 0u);
    FindClose(search);
}

TEST_F(FindFiles, SymbolicLinksAreReparsePointsWithTheAttributesOfWhatTheyLeadTo) {
    std::filesystem::create_symlink(on_c("Dir/b.txt"), on_c("Dir/file-link"));
    std::filesystem::create_symlink(on_c("Dir/Sub"), on_c("Dir/dir-link"));
    const struct {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {"C:\\Dir\\file-link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
        {"C:\\Dir\\dir-link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
        {"C:\\Dir\\b.txt", FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const auto& c : cases) {
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(c.name, &data);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << c.name;
        // The archive bit is masked out on both sides, so it may be set or clear. The remaining
        // bits must match exactly: a link to Sub has to show both the directory and the reparse
        // bit, and nothing else.
        EXPECT_EQ(data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_ARCHIVE),
                  c.attributes & ~DWORD(FILE_ATTRIBUTE_ARCHIVE))
            << c.name;
        FindClose(search);
        // GetFileAttributes tells the same.
        EXPECT_EQ(GetFileAttributesA(c.name) & ~DWORD(FILE_ATTRIBUTE_ARCHIVE),
                  c.attributes & ~DWORD(FILE_ATTRIBUTE_ARCHIVE))
            << c.name;
    }
}

TEST_F(FindFiles, LargeDirectoriesReportEachEntrysOwnStatus) {
    // Past a few thousand entries statuses are looked up ahead of the reader: every search
    // shape (all of it, a large match, a small one, one left early) reports each entry's
    // own size and kind, in order.
    constexpr int files = 4200;
    for (int i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Big/f%04d.txt", i);
        // Sizes run from 0 to 96 and start over, so neighbouring names differ in size and a status
        // given to the wrong neighbour shows up.
        make_file(name, std::string(size_t(i % 97), 'x'));
    }
    make_dir("Big/sub");
    make_file("Big/g.dat", "12345");
    std::filesystem::create_symlink(on_c("Big/g.dat"), on_c("Big/link"));
    struct Expected {
        DWORD size;
        DWORD attributes;
    };
    // Works out the expected size from the name alone: "f0100.txt" gives 100, and 100 % 97 is 3
    // bytes. The special names must be handled first, since stoi throws on text that is no number.
    // "link" has the 5 bytes of g.dat, the file it leads to.
    auto expected_of = [](const std::string& name) -> Expected {
        if (name == "." || name == ".." || name == "sub") return {0, FILE_ATTRIBUTE_DIRECTORY};
        if (name == "g.dat") return {5, 0};
        if (name == "link") return {5, FILE_ATTRIBUTE_REPARSE_POINT};
        return {DWORD(std::stoi(name.substr(1, 4)) % 97), 0};
    };
    // The 5 entries besides the numbered files are ".", "..", "sub", "g.dat" and "link". Only
    // "g.dat" has a single character before ".dat".
    const struct {
        const char* pattern;
        size_t count;
    } cases[] = {{"C:\\Big\\*", files + 5}, {"C:\\Big\\f*.txt", files}, {"C:\\Big\\?.dat", 1}};
    for (const auto& c : cases) {
        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(c.pattern, &data);
        ASSERT_NE(search, INVALID_HANDLE_VALUE) << c.pattern;
        size_t count = 0;
        std::string previous;
        do {
            const std::string name = data.cFileName;
            const Expected expected = expected_of(name);
            EXPECT_EQ(data.nFileSizeLow, expected.size) << c.pattern << " " << name;
            EXPECT_EQ(data.dwFileAttributes &
                          DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
                      expected.attributes)
                << c.pattern << " " << name;
            // The numbers are padded to four digits, so comparing the strings gives the numeric
            // order. A strict "less" also catches a name reported twice in a row.
            if (name.starts_with('f') && previous.starts_with('f')) {
                EXPECT_LT(previous, name);
            }
            previous = name;
            ++count;
        } while (FindNextFileA(search, &data));
        // Catches entries left out, which the checks inside the loop cannot notice.
        EXPECT_EQ(count, c.count) << c.pattern;
        EXPECT_TRUE(FindClose(search));
    }
    // Two entries are read and the rest left unread; closing must still succeed.
    WIN32_FIND_DATAA data;
    HANDLE left_early = FindFirstFileA("C:\\Big\\*.*", &data);
    ASSERT_NE(left_early, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindNextFileA(left_early, &data));
    EXPECT_TRUE(FindClose(left_early));
}

TEST_F(FindFiles, Errors) {
    struct Case {
        const char* pattern;
        DWORD error;
    };
    // A last part that matches nothing gives ERROR_FILE_NOT_FOUND. A directory part that is
    // missing, is a file, or lies on an unmapped drive gives ERROR_PATH_NOT_FOUND.
    for (const Case& c :
         {Case{"C:\\Dir\\*.xyz", ERROR_FILE_NOT_FOUND}, Case{"C:\\Dir\\", ERROR_FILE_NOT_FOUND},
          Case{"C:\\Missing\\*", ERROR_PATH_NOT_FOUND},
          Case{"C:\\Dir\\b.txt\\*", ERROR_PATH_NOT_FOUND}, Case{"Q:\\*", ERROR_PATH_NOT_FOUND},
          Case{"C:\\Dir\\a|b", ERROR_INVALID_NAME}}) {
        DWORD error = 0;
        EXPECT_TRUE(find_all(c.pattern, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
    HANDLE file =
        CreateFileA("C:\\Dir\\b.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The handle is open and valid but belongs to a file, so its kind has to be checked as well as
    // its value.
    EXPECT_FALSE(FindClose(file));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    CloseHandle(file);
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA("C:\\Dir\\*", &data);
    EXPECT_TRUE(FindClose(search));
    // The value is stale from here on. Open no handle between these calls: one that reused the
    // value could make them succeed.
    EXPECT_FALSE(FindClose(search));
    EXPECT_FALSE(FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

} // namespace
