// The access-list library against its file: the bytes each change leaves (checked by hand
// against the file format's table of separators and fields), lookups without regard to case,
// and the names and passwords it must refuse.
#include "kvtacc32.h"
#include "testing/testing.h"
#include "kvtut32.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// In a record, F0 ends the name, F1 the access bits and F2 the password. Each directory entry is a
// path, F3, its rights and F4. F5 closes the record, and F6 closes the file's header.
constexpr char F0 = char(0xF0), F1 = char(0xF1), F2 = char(0xF2), F3 = char(0xF3), F4 = char(0xF4),
               F5 = char(0xF5), F6 = char(0xF6);

class AccessList : public ::testing::Test {
  protected:
    // Every test counts on starting from a list without records. When an ASSERT fails here, gtest
    // skips the test body, so no test runs with an empty path.
    void SetUp() override {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\n");
        ASSERT_TRUE(CreateDirectoryA("C:\\CFG", nullptr));
        ASSERT_EQ(SetAccessContext("LPDAccessFile", "LPD.ACC"), 1);
        std::array<char, MAX_PATH> home{};
        ASSERT_GT(GetAccessFileHome(home.data(), int(home.size())), 0);
        path = home.data();
    }
    // Opens the file anew on each call, so it sees what the last export left. It reads at most
    // 4096 bytes: a test with a longer list would compare a cut-off copy.
    std::string bytes() const {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return "<missing>";
        std::string all(4096, '\0');
        DWORD got = 0;
        ReadFile(file, all.data(), DWORD(all.size()), &got, nullptr);
        CloseHandle(file);
        all.resize(got);
        return all;
    }
    static std::string header() { return std::string("0") + F6; }
    // The neighbouring F1 and F2 stand for an empty password, F3 and F4 for an empty home entry.
    // The sum must begin with a std::string, because adding two chars gives an int.
    static std::string fresh_record(const std::string& name, const std::string& bits) {
        return name + F0 + bits + F1 + F2 + F3 + F4 + F5;
    }
    std::string path;
};

TEST_F(AccessList, FreshFileAndNewNameHoldTheDocumentedBytes) {
    EXPECT_EQ(bytes(), header());
    EXPECT_EQ(GetFileVersion(), 0);
    EXPECT_EQ(AddAccessToName("bob", ACCESS_LPD_QUEUES), 1);
    EXPECT_EQ(bytes(), header() + fresh_record("bob", "0002"));
    // A second add for the same name (in another case) changes the bits in place.
    EXPECT_EQ(AddAccessToName("BOB", 0x10), 1);
    // 0x0002 and 0x0010 combine to 0012, written as four hexadecimal digits. The name keeps the
    // spelling of the first add.
    EXPECT_EQ(bytes(), header() + fresh_record("bob", "0012"));
    EXPECT_EQ(GetNumberOfNames(), 1);
}

TEST_F(AccessList, RightsOnANewDirectoryMoveTheRecordToTheEnd) {
    AddAccessToName("bob", 2);
    AddAccessToName("ann", 2);
    EXPECT_EQ(AddNameRightsToDir("bob", RIGHTS_LPD_GRANTED, "C:\\SPOOL"), 1);
    // Only bob's record moves: ann's, added second, now comes first. The new entry follows the
    // empty home entry, and 0x000F is written in lower case.
    EXPECT_EQ(bytes(), header() + fresh_record("ann", "0002") + "bob" + F0 + "0002" + F1 + F2 + F3 +
                           F4 + "C:\\SPOOL" + F3 + "000f" + F4 + F5);
    EXPECT_EQ(GetNameRightsForDir("BOB", "c:\\spool"), 15);
    // The empty home entry counts too, hence 2 with one real directory.
    EXPECT_EQ(GetNumberOfDirsForName("bob"), 2);
    // Known directory: in place.
    EXPECT_EQ(SetNameRightsToDir("bob", 1, "C:\\SPOOL"), 1);
    EXPECT_EQ(GetNameRightsForDir("bob", "C:\\SPOOL"), 1);
    EXPECT_EQ(GetNameRightsForDir("ann", "C:\\SPOOL"), 0);
    // A name without a record gets one with access 0 and this one entry.
    EXPECT_EQ(AddNameRightsToDir("carl", 4, "D:\\Q"), 1);
    EXPECT_EQ(GetNameAccess("carl"), 0);
    EXPECT_EQ(GetNumberOfDirsForName("carl"), 1);
}

TEST_F(AccessList, AccessBitsAreQueriedAndRemovedAsExclusiveOr) {
    AddAccessToName("bob", 2);
    EXPECT_EQ(IsNameAllowedAccess("BOB", 2), 1);
    EXPECT_EQ(IsNameAllowedAccess("bob", 4), 0);
    EXPECT_EQ(IsNameAllowedAccess("bobby", 2), 0);
    // The given bits are flipped, not cleared: 2 XOR 3 is 1, so bit 1, which bob did not have, is
    // now set. Clearing would leave 0. A caller that wants bits gone must pass only bits the name
    // holds.
    EXPECT_EQ(RemoveNameAccess("bob", 3), 1);
    EXPECT_EQ(GetNameAccess("bob"), 1);
    EXPECT_EQ(RemoveNameAccess("nobody", 1), 0);
}

TEST_F(AccessList, DeletingAndListingNames) {
    for (const char* name : {"ann", "bob", "carl"}) AddAccessToName(name, 2);
    std::array<char, 8> name{};
    // Names are numbered from 0, so 2 is carl. With room for 3 bytes the name is cut to two
    // characters and the terminator, and the call still answers 1.
    EXPECT_EQ(GetNameByNumber(name.data(), 3, 2), 1);
    EXPECT_STREQ(name.data(), "ca");
    EXPECT_EQ(GetNameByNumber(name.data(), int(name.size()), 3), 0);
    // Deletes the last record, then the first, so a wrong record boundary at either end would show
    // in the bytes left.
    EXPECT_EQ(DeleteNameEntry("CARL"), 1);
    EXPECT_EQ(bytes(), header() + fresh_record("ann", "0002") + fresh_record("bob", "0002"));
    EXPECT_EQ(DeleteNameEntry("ann"), 1);
    EXPECT_EQ(bytes(), header() + fresh_record("bob", "0002"));
    EXPECT_EQ(DeleteNameEntry("ann"), 0);
}

TEST_F(AccessList, DirectoriesRemovedKeepAnEmptyHomeEntry) {
    AddNameRightsToDir("bob", 15, "C:\\A");
    AddNameRightsToDir("bob", 15, "C:\\B");
    EXPECT_EQ(RemoveDirectoryFromName("bob", "c:\\a"), 1);
    EXPECT_EQ(RemoveDirectoryFromName("bob", "C:\\B"), 1);
    // bob's record was made by the first directory add, so its access is 0000. Removing the last
    // directory leaves the F3 and F4 of an empty entry, which the home directory then fills.
    EXPECT_EQ(bytes(), header() + fresh_record("bob", "0000"));
    EXPECT_EQ(SetHomeDirectoryRights("bob", 3, "C:\\HOME"), 1);
    std::array<char, 32> home{};
    EXPECT_EQ(GetHomeDirectory("bob", home.data(), int(home.size())), 1);
    EXPECT_STREQ(home.data(), "C:\\HOME");
    WORD rights = 0;
    // The home directory is entry 0 of the name's directories.
    EXPECT_EQ(GetDirByNumber("bob", home.data(), int(home.size()), &rights, 0), 1);
    EXPECT_EQ(rights, 3);
    // Unlike AddNameRightsToDir, this call makes no record for an unknown name.
    EXPECT_EQ(SetHomeDirectoryRights("nobody", 3, "C:\\HOME"), 0);
}

TEST_F(AccessList, PasswordsAreStoredScrambledAndReadBack) {
    const std::string plain = "s3cret\x01\xff password of some length";
    EXPECT_EQ(SetNamePassword("bob", plain.c_str()), 1);
    std::string file = bytes();
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    // The header and the name hold neither separator, so the first F1 and F2 enclose the password.
    // Scrambling keeps the length: 32 characters here.
    size_t from = file.find(F1) + 1, to = file.find(F2);
    ASSERT_EQ(to - from, plain.size());
    for (size_t i = from; i < to; ++i) {
        auto byte = (unsigned char)file[i];
        // A zero or a separator byte within the password would upset the parsing of the record.
        // The cast is needed because a signed char would never compare as 0xF0 or above.
        EXPECT_TRUE(byte != 0 && (byte < 0xF0 || byte > 0xF6)) << i;
    }
    // GetNamePassword takes no buffer size, so the caller must provide the room: 32 characters and
    // the terminator fit here.
    std::array<char, 65> back{};
    EXPECT_EQ(GetNamePassword("BOB", back.data()), 1);
    EXPECT_EQ(back.data(), plain);
    EXPECT_EQ(RemoveNamePassword("bob"), 1);
    // The answer 1 does not mean that a password is set: without one the call succeeds and gives
    // an empty string.
    EXPECT_EQ(GetNamePassword("bob", back.data()), 1);
    EXPECT_STREQ(back.data(), "");
}

TEST_F(AccessList, InputThatWouldBreakTheRecordsIsRefused) {
    std::string separator = std::string("bad") + F5 + "name";
    EXPECT_EQ(AddAccessToName(separator.c_str(), 2), 0);
    EXPECT_EQ(AddAccessToName(std::string(128, 'x').c_str(), 2), 0);
    EXPECT_EQ(AddNameRightsToDir("bob", 1, (std::string("C:\\") + F3).c_str()), 0);
    EXPECT_EQ(SetNamePassword("bob", std::string(65, 'p').c_str()), 0);
    // A refused call must not leave a half-made record either: bob had none before, and the file
    // still holds only its header.
    EXPECT_EQ(bytes(), header());
}

TEST_F(AccessList, AMissingFileFailsQueriesAndChanges) {
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    // The key is the context key given in SetUp. It now points into a directory that does not
    // exist.
    ASSERT_EQ(WriteProfileStringKVT("KVTAccess", "LPDAccessFile", "C:\\NO\\SUCH\\LPD.ACC"), 1);
    // -1 sets a file that cannot be opened apart from version 0. The other calls answer 0, just as
    // for an unknown name.
    EXPECT_EQ(GetFileVersion(), -1);
    EXPECT_EQ(AddAccessToName("bob", 2), 0);
    EXPECT_EQ(IsNameAllowedAccess("bob", 2), 0);
}

} // namespace
