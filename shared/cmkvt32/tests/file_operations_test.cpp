// Drive, directory and file operations on the mapped drive C:, with real failures provoked and
// their FSERR_* codes, and the current drive and directory put back after every probe.
#include "cmkvt32_library.h"

#include <filesystem>

namespace {

// Plants a few files on the mapped drive C:, runs the library's drive, directory and file calls on
// them, and compares the returned codes. SetUp makes C:\work current, so relative names in the
// tests resolve there. Each result can be seen from two sides: the return value through cm, and
// the real state through current() and exists_on_c(), which do not go through the library. Calls
// that fail or only probe must leave the current directory where it was, so current() is compared
// after them.
class FileOperations : public Cmkvt32Test {
  protected:
    void SetUp() override {
        Cmkvt32Test::SetUp();
        // inside.txt is there to make "full" a non-empty directory, which the failing RemoveDirKVT
        // case relies on.
        kvt::testing::write_root_file("c/work/full/inside.txt", "x");
        kvt::testing::write_root_file("c/work/file.txt", "data");
        kvt::testing::write_root_file("c/work/other.txt", "other");
        // Has to follow the writes, which create C:\work. A failed assertion here keeps the test
        // body from running in the wrong directory.
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    }
    static std::string current() {
        char text[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof(text), text);
        return text;
    }
    // Looks at the host file system directly, so relative takes forward slashes and the case used
    // on disk.
    static bool exists_on_c(const std::string& relative) {
        return std::filesystem::exists(kvt::testing::root_dir() + "/c/" + relative);
    }
};

TEST_F(FileOperations, ErrorHandlerMapsPlatformErrorsThroughItsTable) {
    const struct {
        LONG error;
        int code;
    } cases[] = {
        {0, -9},    {2, -2},    {3, -2},   {5, -13},  {8, -12},  {15, -207}, {18, -210},
        {19, -30},  {32, -220}, {50, -45}, {55, -19}, {68, -63}, {80, -17},  {82, -69},
        {86, -151}, {87, -22},  {89, -45}, {90, -1},  {183, -1}, {-17, -17}, {-245, -245},
    };
    for (const auto& c : cases) {
        // ErrorHandler takes no argument and reads the thread's last error, so nothing may come
        // between this call and the next. Platform error 5 gives -13, while 90 and 183 fall to the
        // general -1. A negative value survives the cast to DWORD and back: -17 comes out as -17.
        SetLastError(DWORD(c.error));
        EXPECT_EQ(cm.ErrorHandler(), c.code) << c.error;
    }
}

TEST_F(FileOperations, RealFailuresGiveTheirCodes) {
    // Prepares the read-only row: deleting other.txt must then fail with -13, the code for
    // platform error 5.
    ASSERT_EQ(cm.SetAttributeKVT("C:\\work\\other.txt", FILE_ATTRIBUTE_READONLY), 1);
    const struct {
        const char* what;
        int (*run)(const Cmkvt32&);
        int code;
    } cases[] = {
        {"delete a missing file", [](const Cmkvt32& c) { return c.DeleteFileKVT("gone.txt"); }, -2},
        {"delete a read-only file",
         [](const Cmkvt32& c) { return c.DeleteFileKVT("C:\\work\\other.txt"); }, -13},
        {"make an existing directory (error 183, past the table)",
         [](const Cmkvt32& c) { return c.MakeDirKVT("full"); }, -1},
        {"make a directory in a missing one",
         [](const Cmkvt32& c) { return c.MakeDirKVT("none\\sub"); }, -2},
        {"remove a directory that is not empty (error 145, past the table)",
         [](const Cmkvt32& c) { return c.RemoveDirKVT("full"); }, -1},
        {"remove a missing directory", [](const Cmkvt32& c) { return c.RemoveDirKVT("none"); }, -2},
        {"rename a missing file",
         [](const Cmkvt32& c) { return c.RenameFileKVT("gone.txt", "new.txt"); }, -2},
        {"set attributes of a missing file",
         [](const Cmkvt32& c) { return c.SetAttributeKVT("gone.txt", 0); }, -2},
        {"change to a missing directory", [](const Cmkvt32& c) { return c.ChangeDirKVT("none"); },
         -2},
        {"change to a file (error 267, past the table)",
         [](const Cmkvt32& c) { return c.ChangeDirKVT("file.txt"); }, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(cm), c.code) << c.what;
        // Checked after each row because the rows share one directory: a change that took effect
        // would make the relative names of later rows resolve elsewhere.
        EXPECT_EQ(current(), "C:\\work") << c.what;
    }
    // Unlike the calls in the table, which give -2 for a missing file, this one reports plain -1,
    // since its normal result is a set of attribute bits.
    EXPECT_EQ(cm.GetAttributeKVT("gone.txt"), -1);
    EXPECT_TRUE(exists_on_c("work/other.txt"));
    EXPECT_TRUE(exists_on_c("work/full/inside.txt"));
}

TEST_F(FileOperations, SuccessfulOperationsReturnOne) {
    EXPECT_EQ(cm.MakeDirKVT("made"), 1);
    EXPECT_EQ(cm.GetAttributeKVT("made") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    // The steps build on each other: the file moves into the new directory, and must be gone again
    // before RemoveDirKVT can succeed.
    EXPECT_EQ(cm.RenameFileKVT("file.txt", "made\\moved.txt"), 1);
    EXPECT_TRUE(exists_on_c("work/made/moved.txt"));
    EXPECT_EQ(cm.SetAttributeKVT("made\\moved.txt", FILE_ATTRIBUTE_READONLY), 1);
    EXPECT_NE(cm.GetAttributeKVT("made\\moved.txt") & FILE_ATTRIBUTE_READONLY, 0);
    // Clears the read-only bit first, as DeleteFileKVT would otherwise return -13.
    EXPECT_EQ(cm.SetAttributeKVT("made\\moved.txt", FILE_ATTRIBUTE_NORMAL), 1);
    EXPECT_EQ(cm.DeleteFileKVT("made\\moved.txt"), 1);
    EXPECT_EQ(cm.RemoveDirKVT("made"), 1);
    EXPECT_FALSE(exists_on_c("work/made"));
    EXPECT_EQ(cm.ChangeDirKVT("full"), 1);
    EXPECT_EQ(current(), "C:\\work\\full");
}

TEST_F(FileOperations, CurrentDirectoryTextsAreLowerCaseAndSizeChecked) {
    kvt::testing::write_root_file("c/TEMP/Mixed/x", "");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\TEMP"));
    char out[32] = "unchanged";
    // "c:\temp" has 7 characters and needs 8 bytes with its terminator. Sizes 5 and 7 are refused
    // with the buffer untouched; size 8 succeeds and returns 7, the length without the terminator.
    EXPECT_EQ(cm.GetCurrentDirKVT(out, 5), -1);
    EXPECT_EQ(cm.GetCurrentDirKVT(out, 7), -1) << "no room for the terminator";
    EXPECT_STREQ(out, "unchanged");
    EXPECT_EQ(cm.GetCurrentDirKVT(out, 8), 7);
    EXPECT_STREQ(out, "c:\\temp");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\TEMP\\Mixed"));
    // The return value is the length of the full path, 13, although the stored text drops "C:\"
    // and has only 10 characters. Case is kept here, unlike in GetCurrentDirKVT.
    EXPECT_EQ(cm.GetWorkingDirectoryKVT(out), int(std::strlen("C:\\TEMP\\Mixed")));
    EXPECT_STREQ(out, "TEMP\\Mixed");
    EXPECT_EQ(cm.GetCurrentDriveKVT(), 2);
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_EQ(cm.GetCurrentDirKVT(out, sizeof(out)), 3);
    EXPECT_STREQ(out, "c:\\");
}

TEST_F(FileOperations, DrivesAreProbedAndPutBack) {
    // Drives count from zero: 2 is C, 25 is Z and 16 is the unmapped Q. Numbers outside 0 to 25
    // give 0 rather than an error code.
    EXPECT_EQ(cm.DriveExistsKVT(2), 1);
    EXPECT_EQ(cm.DriveExistsKVT(25), 1);
    EXPECT_EQ(cm.DriveExistsKVT(16), 0);
    EXPECT_EQ(cm.DriveExistsKVT(26), 0);
    EXPECT_EQ(cm.DriveExistsKVT(-1), 0);
    EXPECT_EQ(current(), "C:\\work");
    EXPECT_GT(cm.GetDiskSizeKVT(2), 0);
    EXPECT_EQ(cm.GetDiskSizeKVT(16), -1);
    EXPECT_EQ(cm.ChangeCurrentDriveKVT(16), -1);
    // Success is 0 here, not the 1 that the file and directory calls return.
    EXPECT_EQ(cm.ChangeCurrentDriveKVT(25), 0);
    EXPECT_EQ(cm.GetCurrentDriveKVT(), 25);
}

TEST_F(FileOperations, ChangePathHandlesDrivesAndRestoresOnFailure) {
    EXPECT_EQ(cm.ChangePathKVT("q:\\temp"), -1);
    EXPECT_EQ(current(), "C:\\work");
    EXPECT_EQ(cm.ChangePathKVT("c:\\work\\none"), -1);
    EXPECT_EQ(current(), "C:\\work");
    // Starts the next failure from Z, so that the drive as well as the directory is shown to be
    // kept.
    ASSERT_EQ(cm.ChangeCurrentDriveKVT(25), 0);
    EXPECT_EQ(cm.ChangePathKVT("z:\\nothing\\here\\at\\all"), -1);
    EXPECT_EQ(cm.GetCurrentDriveKVT(), 25);
    // A bare drive letter returns to the directory last current on that drive, C:\work, not to its
    // root.
    EXPECT_EQ(cm.ChangePathKVT("c:"), 0) << "drive C with its own current directory";
    EXPECT_EQ(current(), "C:\\work");
    EXPECT_EQ(cm.ChangePathKVT("c:\\work\\full"), 0);
    EXPECT_EQ(current(), "C:\\work\\full");
}

TEST_F(FileOperations, DirectoryExistsChangesInAndBack) {
    const struct {
        const char* path;
        int exists;
    } cases[] = {
        {"full", 1},     {"C:\\work\\full", 1}, {"c:\\", 1}, {"none", 0},
        {"file.txt", 0}, {"q:\\", 0},           {"q:", 0},
    };
    for (const auto& c : cases) {
        // A plain file counts as no directory, and an unmapped drive gives 0 with or without the
        // backslash.
        EXPECT_EQ(cm.DirectoryExistsKVT(c.path), c.exists) << c.path;
        EXPECT_EQ(current(), "C:\\work") << c.path;
    }
    EXPECT_EQ(cm.DirectoryExistsKVT(nullptr), 0);
}

} // namespace
