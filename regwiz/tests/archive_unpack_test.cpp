// Session archives: only plain member names reach the data directory, and member lines are
// read from the files the naming rule gives. A recording archive library stands in for the
// outside one.
#include "bindings/archive_unpack.h"
#include "bindings/library_names.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

using namespace regwiz;

namespace {

// Answers from `members` and keeps the names it was asked to extract, without touching the disk.
// The names are stored even when `fail_extract` makes the call fail, and an empty `members` is
// still returned as a list, not as a failure to read the archive.
struct RecordingArchives : ArchiveLibrary {
    std::vector<ArchiveMember> members;
    std::vector<std::string> extracted;
    bool fail_extract = false;

    std::optional<std::vector<ArchiveMember>> list(const std::string&) override { return members; }
    bool extract(const std::string&, const std::vector<std::string>& names,
                 const std::string&) override {
        extracted = names;
        return !fail_extract;
    }
};

} // namespace

TEST(ArchiveUnpack, MemberNamesThatLeaveTheDataDirectoryAreRefused) {
    struct Case {
        const char* name;
        bool allowed;
    };
    // Separators of both kinds, a drive colon, control characters and the empty name are refused.
    // The last case shows that two leading dots are harmless in a longer name: only the exact
    // names "." and ".." are special.
    const Case cases[] = {
        {"pinid.txt", true},
        {"ACTION.SEQ", true},
        {"..", false},
        {".", false},
        {"..\\WIN.INI", false},
        {"../etc/x", false},
        {"C:\\AUTOEXEC", false},
        {"/etc/passwd", false},
        {"sub/file", false},
        {"D:evil", false},
        {"", false},
        {"bad\nname", false},
        {"..hidden", true},
    };
    for (const auto& c : cases) EXPECT_EQ(archive_member_allowed(c.name), c.allowed) << c.name;

    RecordingArchives archives;
    // Good and bad names alternate, so the checks below also show that each list keeps the
    // archive's order.
    archives.members = {{"pinid.txt"}, {"..\\..\\WIN.INI"}, {"ACTION.SEQ"}, {"/tmp/x"}};
    auto unpacked = UnpackArchive(archives, "C:\\WIZ\\ACTION.PCA", "C:\\WIZ");
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(archives.extracted, (std::vector<std::string>{"pinid.txt", "ACTION.SEQ"}));
    EXPECT_EQ(unpacked->refused, (std::vector<std::string>{"..\\..\\WIN.INI", "/tmp/x"}));

    // A failed extraction gives no result at all, even though two of the names were acceptable.
    archives.fail_extract = true;
    EXPECT_FALSE(UnpackArchive(archives, "C:\\WIZ\\ACTION.PCA", "C:\\WIZ"));
    archives.members.clear();
    EXPECT_FALSE(UnpackArchive(archives, "C:\\WIZ\\ACTION.PCA", "C:\\WIZ"))
        << "no members give no list";
}

TEST(ArchiveUnpack, MemberLinesComeFromTheNamedFile) {
    kvt::testing::write_root_file("c/WIZ/pinid.txt", "PIN-1234\r\nsecond line\r\n");
    kvt::testing::write_root_file("c/WIZ/pcaid.dat", "abcdefghij");
    // The lookup ignores case and takes any extension: "pinid" finds PINID.TXT and "pcaid" finds
    // pcaid.dat.
    UnpackedArchive archive{{"PINID.TXT", "pcaid.dat", "other"}, {}};
    EXPECT_EQ(ReadArchiveMemberLine(archive, "pinid", "C:\\WIZ", 64), "PIN-1234");
    // A length of 5 leaves room for four characters and the NUL, so "abcdefghij" is cut to "abcd".
    EXPECT_EQ(ReadArchiveMemberLine(archive, "pcaid", "C:\\WIZ", 5), "abcd")
        << "read length includes the NUL";
    EXPECT_FALSE(ReadArchiveMemberLine(archive, "nomat", "C:\\WIZ", 64));
    // Here the member is listed but its file was never written, which gives no line either.
    UnpackedArchive missing{{"pinid.zzz"}, {}};
    EXPECT_FALSE(ReadArchiveMemberLine(missing, "pinid", "C:\\WIZ", 64));
}

TEST(LibraryNames, ScreenFilesNameLibrariesOnlyByPlainName) {
    EXPECT_TRUE(screen_library_name_allowed("SLIDES32.DLL"));
    EXPECT_TRUE(screen_library_name_allowed("slides32"));
    for (const char* bad :
         {"C:\\TEMP\\EVIL.DLL", "..\\EVIL.DLL", "/tmp/libevil.so", "sub/x.dll", "", "..", "D:X"})
        EXPECT_FALSE(screen_library_name_allowed(bad)) << bad;
}
