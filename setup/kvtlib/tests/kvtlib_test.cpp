// Kvtlib: the 8.3 test of installation paths, the TCP/IP check, and the repair of moved session
// files, with the files that must be left alone and a write that fails half-way.
#include "kvtlib.h"
#include "session_record.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using kvt::testing::root_dir;

namespace {

TEST(LongDirectoryName, ComponentsLongerThanEightThree) {
    struct Case {
        const char* path;
        int expected;
    };
    const Case cases[] = {
        {"C:\\KVT\\BIN", 0},
        {"C:\\Program Files\\X", 1}, // a name of 13
        {"C:\\DIR\\FILE.HTML", 1},   // an extension of 4
        {"C:\\A.B.CDE", 0},          // only what follows the last dot is the extension
        {"C:\\ABCDEFGH.IJK\\X", 0},  // exactly 8.3
        {"C:\\ABCDEFGHI", 1},
        {"\\\\server\\longsharename", 1}, // the share counts, the server does not
        {"\\\\averylongservername\\kvt", 0},
        {"\\ROOTDIRNAME\\X", 1}, // a leading backslash starts a component
        {"LONGDRIVE:\\KVT", 0},  // whatever precedes the first backslash is skipped
        {"C:LONGDIRECTORY", 1},  // no backslash: what follows the drive counts
        {"KVT", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLongDirectoryName(c.path), c.expected) << c.path;
}

TEST(TcpIp, SocketsAreUsableHere) {
    EXPECT_EQ(CheckTCPIP(), 1);
}

// Session records laid out by hand: the keyboard-map name at 637, the keypad-map name at 737.
// The offsets were checked against the terminal's own SessionProfile declaration.
std::string record_with_name(const std::string& name, size_t size = 3000) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char('A' + i % 23); // recognisable filler
    if (size >= 837) {
        std::fill(bytes.begin() + 637, bytes.begin() + 737, '\0');
        bytes.replace(637, name.size(), name);
        bytes.replace(737, 10, "C:\\PAD.DQV");
    }
    return bytes;
}

class ProfileRepair : public ::testing::Test {
  protected:
    std::string dir = root_dir() + "/c/PROFILES";
    void SetUp() override { std::filesystem::create_directories(dir); }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    }
    std::string get(const std::string& name) { return kvt::testing::read_file(dir + "/" + name); }
    size_t file_count() {
        return size_t(std::distance(std::filesystem::directory_iterator(dir),
                                    std::filesystem::directory_iterator()));
    }
};

TEST_F(ProfileRepair, NamesLoseTheirDirectoryAndNothingElseChanges) {
    const std::string moved = record_with_name("C:\\OLD\\KEYMAPS\\VT220.KQV");
    const std::string plain = record_with_name("VT100.KQV");
    put("MOVED.PQV", moved);
    put("PLAIN.PQV", plain);
    put("NOTES.TXT", "not a profile");
    EXPECT_EQ(UpdateProfiles("C:\\PROFILES\\*.PQV"), 1);

    std::string expected = record_with_name("VT220.KQV");
    EXPECT_EQ(get("MOVED.PQV"), expected) << "only the name field changes";
    EXPECT_EQ(get("PLAIN.PQV"), plain);
    EXPECT_EQ(get("NOTES.TXT"), "not a profile");
    EXPECT_EQ(file_count(), 3u) << "no temporary file is left behind";
}

TEST_F(ProfileRepair, FilesThatAreNoSessionRecordAreLeftAlone) {
    std::string unterminated = record_with_name(std::string(90, 'D') + "\\NAME.KQV\\X");
    ASSERT_EQ(unterminated.substr(637, 100).find('\0'), std::string::npos);
    const std::string longer = record_with_name("C:\\K\\LONG.KQV", 3001);
    put("NOEND.PQV", unterminated);
    put("LONGER.PQV", longer);
    put("GOOD.PQV", record_with_name("C:\\K\\GOOD.KQV"));
    EXPECT_EQ(UpdateProfiles("C:\\PROFILES\\*.PQV"), 0) << "not every file was handled";
    EXPECT_EQ(get("NOEND.PQV"), unterminated);
    EXPECT_EQ(get("LONGER.PQV"), longer);
    EXPECT_EQ(get("GOOD.PQV"), record_with_name("GOOD.KQV")) << "the others are still repaired";
}

TEST_F(ProfileRepair, ShortFileOrNoMatchGivesZero) {
    const std::string short_file = record_with_name("C:\\K\\A.KQV", 2999);
    put("SHORT.PQV", short_file);
    EXPECT_EQ(UpdateProfiles("C:\\PROFILES\\*.PQV"), 0);
    EXPECT_EQ(get("SHORT.PQV"), short_file);
    EXPECT_EQ(UpdateProfiles("C:\\PROFILES\\*.XYZ"), 0);
    EXPECT_EQ(UpdateProfiles("C:\\NOWHERE\\*.PQV"), 0);
}

TEST_F(ProfileRepair, AFileOpenElsewhereStopsTheWork) {
    const std::string moved = record_with_name("C:\\K\\BUSY.KQV");
    put("BUSY.PQV", moved);
    HANDLE other = CreateFileA("C:\\PROFILES\\BUSY.PQV", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(UpdateProfiles("C:\\PROFILES\\*.PQV"), 0);
    CloseHandle(other);
    EXPECT_EQ(get("BUSY.PQV"), moved);
}

// A write that cannot complete (the file-size limit stops it after 1000 bytes, even for root)
// leaves the old file whole.
KVT_CHILD_MAIN(repair_with_size_limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
    return UpdateProfiles("C:\\PROFILES\\*.PQV");
}

TEST_F(ProfileRepair, AFailedWriteLeavesTheOldFileWhole) {
    const std::string moved = record_with_name("C:\\OLD\\VT220.KQV");
    put("MOVED.PQV", moved);
    EXPECT_EQ(kvt::testing::run_child("repair_with_size_limit"), 0);
    EXPECT_EQ(get("MOVED.PQV"), moved);
    EXPECT_EQ(file_count(), 1u) << "the temporary file is removed";
}

} // namespace
