// Drives: the letters mapped, their types, free space and volume information.
#include "files_fixture.h"

#include <cstring>

namespace {

// Checks the drive queries against the fixture's table, which maps C: and D: alone: the letter
// mask and string list, the type of a root, the cluster counts and the volume record. The tests
// share no state beyond what FilesTest::SetUp rebuilds, and use Q: as a letter without a drive.
TEST_F(FilesTest, LogicalDrivesFollowTheTable) {
    // Bit 0 is A:, so C: and D: are bits 2 and 3.
    EXPECT_EQ(GetLogicalDrives(), DWORD((1 << 2) | (1 << 3)));
    char strings[16];
    std::memset(strings, 'x', sizeof strings);
    EXPECT_EQ(GetLogicalDriveStringsA(sizeof strings, strings), 8u);
    // Nine bytes are compared though 8 were reported: the count leaves out the null that ends the
    // list, and the 'x' fill would show if it were missing.
    EXPECT_EQ(std::memcmp(strings, "C:\\\0D:\\\0\0", 9), 0);
    // One byte short, so the result is the size needed, this time with the final null.
    EXPECT_EQ(GetLogicalDriveStringsA(8, strings), 9u);
}

TEST_F(FilesTest, DriveTypes) {
    struct Case {
        const char* root;
        UINT type;
    };
    for (const Case& c :
         {Case{"C:\\", DRIVE_FIXED}, Case{"d:", DRIVE_FIXED}, Case{"D:/", DRIVE_FIXED},
          Case{nullptr, DRIVE_FIXED}, Case{"Q:\\", DRIVE_NO_ROOT_DIR},
          Case{"C:\\Dir\\", DRIVE_NO_ROOT_DIR}, Case{"", DRIVE_NO_ROOT_DIR}})
        EXPECT_EQ(GetDriveTypeA(c.root), c.type) << (c.root ? c.root : "(null)");
}

TEST_F(FilesTest, DiskFreeSpaceStaysWithinTheOldLimit) {
    DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &free_clusters, &clusters));
    EXPECT_EQ(bytes, 512u);
    EXPECT_GE(sectors, 1u);
    // Widened before multiplying, since a product that wrapped at 32 bits could pass.
    EXPECT_LE(ULONGLONG(clusters) * sectors * bytes, 0x7FFFFFFFull);
    EXPECT_LE(free_clusters, clusters);
    ULARGE_INTEGER available{}, total{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, &total, nullptr));
    EXPECT_GE(total.QuadPart, ULONGLONG(clusters) * sectors * bytes);
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &sectors, &bytes, &free_clusters, &clusters));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, VolumeInformation) {
    char label[32], file_system[8];
    DWORD serial = 0, longest = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, &serial, &longest, &flags,
                                      file_system, sizeof file_system));
    EXPECT_STREQ(label, "DRIVE_C");
    EXPECT_STREQ(file_system, "FAT");
    EXPECT_EQ(longest, 255u);
    EXPECT_EQ(flags, DWORD(FS_CASE_IS_PRESERVED));
    EXPECT_NE(serial, 0u);

    // "DRIVE_C" takes 8 bytes with its null.
    EXPECT_FALSE(GetVolumeInformationA("C:\\", label, 4, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_LENGTH));
    EXPECT_FALSE(
        GetVolumeInformationA("C:", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    EXPECT_FALSE(
        GetVolumeInformationA("Q:\\", label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

} // namespace
