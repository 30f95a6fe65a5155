// Session archives through the archive library: zip files written here with libarchive's
// writer are listed and unpacked into the data directory; members whose names would
// leave it are refused and never written, and the members' bytes arrive unchanged.
#include "archive_binding.h"
#include "archive_unpack.h"

#include "testing/testing.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

using namespace regwiz;

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

void write_zip(const std::string& linux_path, const Members& members) {
    std::filesystem::create_directories(std::filesystem::path(linux_path).parent_path());
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    ASSERT_EQ(archive_write_open_filename(zip, linux_path.c_str()), ARCHIVE_OK);
    for (const auto& [name, bytes] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_size(entry, la_int64_t(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_write_header(zip, entry);
        archive_write_data(zip, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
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
