// Session archives through the archive library: zip files written here with libarchive's
// writer are listed and unpacked into the data directory; members whose names would
// leave it are refused and never written, and the members' bytes arrive unchanged.
#include "bindings/archive_binding.h"
#include "bindings/archive_unpack.h"

#include "testing/testing.h"
#include "zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace regwiz;

namespace {

using Members = regwiz_test::ZipMembers;

void write_zip(const std::string& linux_path, const Members& members) {
    ASSERT_TRUE(regwiz_test::write_zip(linux_path, members)) << linux_path;
}

std::string root(const std::string& relative) {
    return kvt::testing::root_dir() + "/" + relative;
}

} // namespace

TEST(ArchiveBinding, UnpacksPlainMembersAndRefusesClimbingOnes) {
    std::string binary("\x00\x01\xff\r\n", 5);
    write_zip(root("c/D/ACTION.PCA"), {{"pinid.txt", "PIN-4711\r\nsecond\r\n"},
                                       {"pcaid.txt", "PCA-99\r\n"},
                                       {"ACTION.SEQ", "[Defaults]\r\nFirstScreen=THANKS\r\n"},
                                       {"data.bin", binary},
                                       {"../ESC.TXT", "out"},
                                       {"/tmp/ABS.TXT", "abs"},
                                       {"sub\\WIN.TXT", "win"}});
    KompakArchives archives;
    ASSERT_TRUE(archives.loaded());
    auto unpacked = UnpackArchive(archives, "C:\\D\\ACTION.PCA", "C:\\D");
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->members,
              (std::vector<std::string>{"pinid.txt", "pcaid.txt", "ACTION.SEQ", "data.bin"}));
    EXPECT_EQ(unpacked->refused,
              // The zip reader turns a backslash into the zip format's separator.
              (std::vector<std::string>{"../ESC.TXT", "/tmp/ABS.TXT", "sub/WIN.TXT"}));
    EXPECT_EQ(kvt::testing::read_file(root("c/D/data.bin")), binary);
    EXPECT_EQ(kvt::testing::read_file(root("c/D/ACTION.SEQ")),
              "[Defaults]\r\nFirstScreen=THANKS\r\n");
    EXPECT_FALSE(std::filesystem::exists(root("c/ESC.TXT")));
    EXPECT_FALSE(std::filesystem::exists(root("c/D/sub")));
    EXPECT_EQ(ReadArchiveMemberLine(*unpacked, "PINID", "C:\\D", 64), "PIN-4711");
    EXPECT_EQ(ReadArchiveMemberLine(*unpacked, "pcaid", "C:\\D", 64), "PCA-99");
}

TEST(ArchiveBinding, TheLibraryItselfWritesNoNameWithAPath) {
    // Asked directly for a climbing member, the library still writes nothing outside.
    write_zip(root("c/D/ACTION.PCA"), {{"../ESCAPE.TXT", "out"}, {"OK.TXT", "ok"}});
    HMODULE kompak = LoadLibraryA("KOMPAK32.DLL");
    ASSERT_NE(kompak, nullptr);
    auto entry = reinterpret_cast<int (*)(int, const char*, void*)>(
        GetProcAddress(kompak, reinterpret_cast<LPCSTR>(6)));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\D"));
    const char* names[] = {"../ESCAPE.TXT", "OK.TXT", nullptr};
    EXPECT_EQ(entry(1, "C:\\D\\ACTION.PCA", names), 1);
    EXPECT_FALSE(std::filesystem::exists(root("c/ESCAPE.TXT")));
    EXPECT_EQ(kvt::testing::read_file(root("c/D/OK.TXT")), "ok");
    FreeLibrary(kompak);
}

TEST(ArchiveBinding, UnreadableArchivesGiveNoList) {
    kvt::testing::write_root_file("c/D/GARBAGE.PCA", "PK\x03\x04 this is not a zip archive");
    write_zip(root("c/D/FULL.PCA"), {{"A.TXT", std::string(4000, 'a')}});
    // The same archive cut short inside its member's data.
    std::string whole = kvt::testing::read_file(root("c/D/FULL.PCA"));
    kvt::testing::write_root_file("c/D/CUT.PCA", whole.substr(0, 60));
    KompakArchives archives;
    for (const char* path : {"C:\\D\\GARBAGE.PCA", "C:\\D\\CUT.PCA", "C:\\D\\MISSING.PCA"})
        EXPECT_FALSE(UnpackArchive(archives, path, "C:\\D")) << path;
}
