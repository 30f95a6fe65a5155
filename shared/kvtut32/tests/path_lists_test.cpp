// The Paths lists: raw reads, finding the directory that holds a file, the writeable-directory
// probe, opening profiles and scripts, and adding and removing entries.
#include "kvtut32_library.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PathLists : public Kvtut32Test {
  protected:
    // Writes before loading, in the order the base fixture requires. Each list in paths is a
    // KEY=a;b line that ends in \r\n.
    void load_with_paths(const std::string& paths) {
        write_local("[Paths]\r\n" + paths);
        ASSERT_TRUE(kv.load());
    }
    static void make_file(const std::string& relative, const std::string& contents = "x") {
        kvt::testing::write_root_file("c/" + relative, contents);
    }
    // The raw value of a Paths key in the local file.
    static std::string stored(const char* key) {
        // Larger than the longest list written by these tests, so a stored value comes back whole.
        // The default "<absent>" tells a missing key from a key with an empty value, which the
        // edit cases need.
        std::array<char, 4096> out{};
        GetPrivateProfileString("Paths", key, "<absent>", out.data(), out.size(),
                                "C:\\WINDOWS\\KVTPRO.INI");
        return out.data();
    }
};

TEST_F(PathLists, RawListsComeFromTheLocalFileOnly) {
    write_global("[Paths]\r\nSPOOL=C:\\GLOBAL\r\n");
    load_with_paths("KVT_CFG=srv:cfg;C:\\CFG\r\n");
    std::array<char, 64> out;
    // srv:cfg is 7 characters, the separator 1 and C:\CFG 6, so the length is 14 without the
    // terminator.
    EXPECT_EQ(kv.GetAllPathsKVT("KVT_CFG", out.data(), out.size()), 14);
    EXPECT_STREQ(out.data(), "srv:cfg;C:\\CFG") << "returned unconverted";
    EXPECT_EQ(kv.GetKeyStringKVT("kvt_cfg", out.data(), out.size()), 14);
    // The filler shows that a failed lookup really writes an empty string and does not just leave
    // the old contents.
    out.fill('#');
    EXPECT_EQ(kv.GetAllPathsKVT("SPOOL", out.data(), out.size()), 0);
    EXPECT_STREQ(out.data(), "");
    EXPECT_EQ(kv.GetKeyStringKVT("SPOOL", out.data(), out.size()), 0);
}

TEST_F(PathLists, NoLocalFileGivesEmptyLists) {
    write_global("[Paths]\r\nKVT_CFG=C:\\GLOBAL\r\n");
    ASSERT_TRUE(kv.load());
    std::array<char, 64> out;
    out.fill('#');
    // The global file does hold this key, so a result of 0 shows that it is not used as a
    // substitute.
    EXPECT_EQ(kv.GetAllPathsKVT("KVT_CFG", out.data(), out.size()), 0);
    EXPECT_STREQ(out.data(), "");
    EXPECT_EQ(kv.GetFileLocationKVT("f.txt", "KVT_CFG", out.data(), out.size()), -1);
    EXPECT_EQ(kv.AddPathToINIKVT("KVT_CFG", "C:\\X"), 0);
    EXPECT_EQ(kv.RemovePathFromINIKVT("KVT_CFG", "C:\\GLOBAL"), 0);
}

TEST_F(PathLists, FileLocationIsTheFirstDirectoryHoldingTheFile) {
    // Directory A exists but stays empty, so a hit in B proves that the search goes on past a
    // directory without the file.
    fs::create_directories(on_c("A"));
    make_file("B/f.txt");
    make_file("LONGDIRECTORY/g.txt");
    // Lookups see a list's first 255 characters; 250 of them go to a first entry here, so that
    // C:\B ends at the limit: whole when a separator follows, cut short of C:\B\MORE otherwise.
    const std::string long_entry = "C:\\" + std::string(247, 'N');
    load_with_paths("LANG_CFG=;;C:\\A;;C:\\B;\r\nLONG=C:\\LONGDIRECTORY;C:\\B\r\nCUT=" +
                    long_entry + ";C:\\B\\MORE\r\nWHOLE=" + long_entry + ";C:\\B;C:\\MORE\r\n");
    struct Case {
        const char* file;
        const char* key;
        int size;
        int expected;
        const char* out;
    };
    // The result is the length of the directory without its terminator, or -1. A null in the last
    // column means that the buffer's contents are not checked for that case.
    const Case cases[] = {
        {"f.txt", "LANG_CFG", 64, 4, "C:\\B"},
        {"g.txt", "LONG", 64, 16, "C:\\LONGDIRECTORY"},
        {"g.txt", "LANG_CFG", 64, -1, ""},
        // The first directory does not fit with the name: the search ends there.
        {"f.txt", "LONG", 12, -1, nullptr},
        {"f.txt", "MISSING", 64, -1, nullptr},
        {"f.txt", "WHOLE", 280, 4, "C:\\B"},
        {"f.txt", "CUT", 280, -1, ""},
    };
    for (const Case& c : cases) {
        std::array<char, 300> out;
        out.fill('#');
        EXPECT_EQ(kv.GetFileLocationKVT(c.file, c.key, out.data(), c.size), c.expected)
            << c.file << " in " << c.key;
        if (c.out) {
            EXPECT_STREQ(out.data(), c.out);
        }
        // The array is larger than the size passed in, so an untouched filler at that index shows
        // that nothing was written just past the caller's buffer.
        EXPECT_EQ(out[size_t(c.size)], '#');
    }
}

TEST_F(PathLists, OpenProfileAndScriptUseTheirKeys) {
    make_file("PROF/s.prf", "hello");
    load_with_paths("PROFILE=C:\\NONE;C:\\PROF\\\r\nSCRIPT=C:\\PROF\r\n");
    HFILE file = kv.OpenProfileKVT("s.prf", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    // Zero-filled, because _lread adds no terminator and the text is compared as a string.
    std::array<char, 16> data{};
    EXPECT_EQ(_lread(file, data.data(), data.size()), 5u);
    EXPECT_STREQ(data.data(), "hello");
    _lclose(file);
    // Neither directory of the list holds this file, and a failed search gives the same
    // HFILE_ERROR as a failed open.
    EXPECT_EQ(kv.OpenProfileKVT("other.prf", OF_READ), HFILE_ERROR);
    EXPECT_EQ(kv.OpenScriptKVT("s.prf", OF_READ), HFILE_ERROR) << "scripts come from SCRIPTS";
    WritePrivateProfileString("Paths", "SCRIPTS", "C:\\PROF", "C:\\WINDOWS\\KVTPRO.INI");
    file = kv.OpenScriptKVT("s.prf", OF_READ);
    EXPECT_NE(file, HFILE_ERROR);
    if (file != HFILE_ERROR) _lclose(file);
}

TEST_F(PathLists, FirstWriteableDirectoryLeavesNoProbe) {
    fs::create_directories(on_c("TMP"));
    // The probe cannot create its file where a directory has that name, so C:\BLOCKED counts as
    // not writeable and the search moves on to C:\TMP. The directory must still be there
    // afterwards.
    fs::create_directories(on_c("BLOCKED/Zomek001.999")); // a directory in the probe's place
    load_with_paths("SPOOL=C:\\MISSING;C:\\BLOCKED;C:\\TMP\r\nROOT=C:\\\r\n"
                    "NONE=C:\\MISSING1;C:\\MISSING2\r\n");
    std::array<char, 64> out{};
    EXPECT_EQ(kv.GetFirstWriteablePathKVT("SPOOL", out.data(), out.size()), 6);
    EXPECT_STREQ(out.data(), "C:\\TMP");
    EXPECT_FALSE(fs::exists(on_c("TMP/Zomek001.999")));
    EXPECT_TRUE(fs::is_directory(on_c("BLOCKED/Zomek001.999")));

    // A root directory keeps its backslash and so has length 3.
    EXPECT_EQ(kv.GetFirstWriteablePathKVT("ROOT", out.data(), out.size()), 3);
    EXPECT_STREQ(out.data(), "C:\\");
    EXPECT_FALSE(fs::exists(on_c("Zomek001.999")));

    // C:\TMP needs 7 bytes with its terminator. A buffer that is too small gives -63, which a
    // caller can tell from the -1 for no writeable directory.
    EXPECT_EQ(kv.GetFirstWriteablePathKVT("SPOOL", out.data(), 6), -63);
    EXPECT_EQ(kv.GetFirstWriteablePathKVT("NONE", out.data(), out.size()), -1);
    EXPECT_EQ(kv.GetFirstWriteablePathKVT("MISSING", out.data(), out.size()), -1);
    EXPECT_EQ(kv.Get1stWrtNetPathKVT("SPOOL", out.data(), out.size()), -1)
        << "no entry lies on a remote drive";
}

TEST_F(PathLists, StaleProbeFileIsReplaced) {
    make_file("TMP/Zomek001.999", "left over");
    load_with_paths("SPOOL=C:\\TMP\r\n");
    std::array<char, 64> out{};
    EXPECT_EQ(kv.GetFirstWriteablePathKVT("SPOOL", out.data(), out.size()), 6);
    // symlink_status looks at the name itself, so even a dangling link left there would count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(on_c("TMP/Zomek001.999"))));
}

TEST_F(PathLists, ProbeNeverWritesThroughALink) {
    make_file("target.txt", "keep");
    fs::create_directories(on_c("LINKED"));
    fs::create_directories(on_c("DANGLING"));
    // One link leads to an existing file, which a write would change, and the other to a missing
    // file, which a write would create.
    fs::create_symlink(on_c("target.txt"), on_c("LINKED/Zomek001.999"));
    fs::create_symlink(on_c("nowhere.txt"), on_c("DANGLING/Zomek001.999"));
    load_with_paths("A=C:\\LINKED\r\nB=C:\\DANGLING\r\n");
    std::array<char, 64> out{};
    // The results are not checked, since only the link targets matter here.
    kv.GetFirstWriteablePathKVT("A", out.data(), out.size());
    kv.GetFirstWriteablePathKVT("B", out.data(), out.size());
    EXPECT_EQ(read_c("target.txt"), "keep");
    EXPECT_FALSE(fs::exists(on_c("nowhere.txt")));
}

// One call to add or remove an entry of the key K, with the list before and after it. A null list
// leaves the key out, while an empty one writes K= with no value.
struct EditCase {
    bool add;
    const char* list; // null: the key is absent
    const char* directory;
    // Compared only as zero or not zero.
    int result;
    const char* after;
};

// PathLists already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class PathListEdits : public PathLists, public ::testing::WithParamInterface<EditCase> {};

TEST_P(PathListEdits, RewriteOnlyWhenTheListChanges) {
    const EditCase& c = GetParam();
    load_with_paths(c.list ? std::string("K=") + c.list + "\r\n" : std::string());
    int result =
        c.add ? kv.AddPathToINIKVT("K", c.directory) : kv.RemovePathFromINIKVT("K", c.directory);
    EXPECT_EQ(result != 0, c.result != 0);
    EXPECT_EQ(stored("K"), c.after);
}

// Entries are compared without regard to case. Adding refuses a duplicate, an empty directory, one
// that contains a separator, and a list that is absent or empty. Removing drops every match and
// puts a separator before each entry that remains: A;B;C without b becomes ;A;C, and A alone
// becomes an empty value.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathListEdits,
    ::testing::Values(EditCase{true, "A;B;C", "D", 1, "A;B;C;D"},
                      EditCase{true, "A;B;C", "b", 0, "A;B;C"},
                      EditCase{true, nullptr, "D", 0, "<absent>"}, EditCase{true, "", "D", 0, ""},
                      EditCase{true, "A", "", 0, "A"}, EditCase{true, "A", "B;C", 0, "A"},
                      EditCase{false, "A;B;C", "b", 1, ";A;C"},
                      EditCase{false, "A;B;C", "D", 0, "A;B;C"},
                      EditCase{false, "A;B;A", "a", 1, ";B"}, EditCase{false, "A", "A", 1, ""},
                      EditCase{false, nullptr, "A", 0, "<absent>"}));

TEST_F(PathLists, ListsLongerThanTheEditingBufferAreLeftAlone) {
    // Each entry is numbered with the length of the list so far, which makes it unique:
    // C:\DIRECTORY0 comes first, then C:\DIRECTORY14.
    std::string list;
    while (list.size() < 3000) list += "C:\\DIRECTORY" + std::to_string(list.size()) + ";";
    std::string near_limit(2040, 'n');
    load_with_paths("BIG=" + list + "\r\nNEAR=" + near_limit + "\r\n");
    EXPECT_EQ(kv.AddPathToINIKVT("BIG", "C:\\NEW"), 0);
    EXPECT_EQ(kv.RemovePathFromINIKVT("BIG", "C:\\DIRECTORY0"), 0);
    EXPECT_EQ(stored("BIG"), list.substr(0, 4095));
    EXPECT_EQ(kv.AddPathToINIKVT("NEAR", "C:\\TOOLONG"), 0) << "2051 characters would not fit";
    // 2040 characters, a separator and the 5 of C:\OK make 2046, which fits.
    EXPECT_EQ(kv.AddPathToINIKVT("NEAR", "C:\\OK"), 1);
    EXPECT_EQ(stored("NEAR"), near_limit + ";C:\\OK");
}

// The search overwrites delimiters with terminators as it goes, so the buffer must be writable and
// cannot be searched again as a whole. Runs of delimiters count as one, an empty item matches
// nothing, and case is ignored.
TEST_F(PathLists, SearchForItemSplitsTheBufferInPlace) {
    ASSERT_TRUE(kv.load());
    struct Case {
        const char* buffer;
        const char* item;
        const char* delimiters;
        int expected;
    };
    const Case cases[] = {
        {"a;B;c", "b", ";", 1},   {"a;b", "ab", ";", 0}, {" one  two ", "TWO", " ", 1},
        {";;x;;", "x", ";", 1},   {"", "a", ";", 0},     {"a;;b", "", ";", 0},
        {"a,b;c", "b;c", ",", 1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because the table's literals must not be written to.
        std::string buffer = c.buffer;
        EXPECT_EQ(kv.SearchForItemInBufferKVT(buffer.data(), c.item, c.delimiters), c.expected)
            << c.buffer << " / " << c.item;
    }
    char buffer[] = "a;B;c";
    EXPECT_EQ(kv.SearchForItemInBufferKVT(buffer, "c", ";"), 1);
    // The item found is the last one, so both delimiters before it have been replaced.
    EXPECT_EQ(buffer[1], '\0');
    EXPECT_EQ(buffer[3], '\0');
}

} // namespace
