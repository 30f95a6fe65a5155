// Files and directories by name: attributes, DeleteFile, CopyFile, MoveFile, and creating
// and removing directories, with their Win32 errors.
#include "files_fixture.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// Gives the permission bits alone, without the file type. The struct starts zeroed, so a path that
// cannot be examined reads as mode 0; a check for cleared bits means something only for a file
// known to exist.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST_F(FilesTest, AttributesComeFromModeAndName) {
    make_file("plain.txt");
    make_file(".hidden");
    make_file("readonly.txt");
    make_dir("Dir");
    ::chmod(on_c("readonly.txt").c_str(), 0444);
    struct Case {
        const char* name;
        DWORD attributes;
    };
    // Hidden follows from the leading dot, read-only from the absence of write bits. Two rows also
    // spell the name in another case than the disk does.
    for (const Case& c :
         {Case{"C:\\PLAIN.TXT", FILE_ATTRIBUTE_ARCHIVE},
          Case{"C:\\.hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
          Case{"C:\\readonly.txt", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
          Case{"C:\\dir", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY},
          Case{"C:\\", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_DIRECTORY}})
        EXPECT_EQ(GetFileAttributesA(c.name), c.attributes) << c.name;

    EXPECT_EQ(GetFileAttributesA("C:\\missing.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA("C:\\missing\\x.txt"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA("C:\\plain.txt", GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 4u);
    // FILETIME counts 100 ns steps from 1601, so a present-day time has a nonzero high half; zero
    // would mean the field was never filled.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
}

TEST_F(FilesTest, ReadOnlyAttributeTogglesTheWriteBits) {
    make_file("file.txt");
    ASSERT_TRUE(
        SetFileAttributesA("C:\\FILE.TXT", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    // Setting read-only must clear the write bits of owner, group and others alike.
    EXPECT_EQ(mode_of(on_c("file.txt")) & 0222, 0u);
    EXPECT_TRUE(GetFileAttributesA("C:\\file.txt") & FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesA("C:\\file.txt", FILE_ATTRIBUTE_NORMAL));
    // Only the owner's bit is checked, since which others come back is left open.
    EXPECT_NE(mode_of(on_c("file.txt")) & 0200, 0u);
    EXPECT_FALSE(SetFileAttributesA("C:\\missing.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(FilesTest, DeleteFileRules) {
    make_file("gone.txt");
    make_file("readonly.txt");
    ::chmod(on_c("readonly.txt").c_str(), 0444);
    make_dir("Dir");
    EXPECT_TRUE(DeleteFileA("C:\\GONE.TXT"));
    EXPECT_FALSE(exists_on_c("gone.txt"));
    struct Case {
        const char* name;
        DWORD error;
    };
    // Linux lets unlink remove a file of mode 0444 if its directory is writable, so the refusal
    // for readonly.txt has to come from a check of the attribute.
    for (const Case& c :
         {Case{"C:\\gone.txt", ERROR_FILE_NOT_FOUND},
          Case{"C:\\nodir\\gone.txt", ERROR_PATH_NOT_FOUND}, Case{"C:\\Dir", ERROR_ACCESS_DENIED},
          Case{"C:\\readonly.txt", ERROR_ACCESS_DENIED}}) {
        // Clears the error left by the row before, which could otherwise pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(DeleteFileA(c.name)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    EXPECT_TRUE(exists_on_c("readonly.txt"));
    EXPECT_TRUE(exists_on_c("Dir"));
}

TEST_F(FilesTest, DirectoriesAreCreatedAndRemoved) {
    EXPECT_TRUE(CreateDirectoryA("C:\\New", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(on_c("New")));
    EXPECT_FALSE(CreateDirectoryA("C:\\NEW", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectoryA("C:\\Missing\\New", nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    make_file("New/file.txt");
    struct Case {
        const char* name;
        DWORD error;
    };
    // "D:\.." climbs no higher than the root of its drive and is refused just as "C:\" is. A file
    // given as a directory has an error of its own, distinct from a missing name.
    for (const Case& c :
         {Case{"C:\\new", ERROR_DIR_NOT_EMPTY}, Case{"C:\\New\\file.txt", ERROR_DIRECTORY},
          Case{"C:\\Other", ERROR_FILE_NOT_FOUND}, Case{"C:\\", ERROR_ACCESS_DENIED},
          Case{"D:\\..", ERROR_ACCESS_DENIED}}) {
        SetLastError(0);
        EXPECT_FALSE(RemoveDirectoryA(c.name)) << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // The refused removal of "C:\" must also have left the root in place.
    EXPECT_TRUE(std::filesystem::is_directory(on_c("")));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\New"));
    // Emptied first, so that the refusal that follows is due to New being the current directory
    // and not to its contents. Once the current directory moves away, the same call succeeds.
    ASSERT_TRUE(DeleteFileA("file.txt"));
    EXPECT_FALSE(RemoveDirectoryA("C:\\New"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\New"));
    EXPECT_FALSE(exists_on_c("New"));
}

TEST_F(FilesTest, CopyFileKeepsDataAttributesAndTimes) {
    make_file("source.txt", "payload");
    ::chmod(on_c("source.txt").c_str(), 0444);
    // The first entry is the access time, the second the modification time. Both lie far in the
    // past, so a copy stamped with the present time would be noticed.
    struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ::utimensat(AT_FDCWD, on_c("source.txt").c_str(), times, 0);
    // TRUE means fail if the target exists; there is none yet, so the copy goes ahead.
    ASSERT_TRUE(CopyFileA("C:\\source.txt", "C:\\copy.txt", TRUE));
    EXPECT_EQ(kvt::testing::read_file(on_c("copy.txt")), "payload");
    EXPECT_EQ(mode_of(on_c("copy.txt")), 0444u);
    struct stat st {};
    ::stat(on_c("copy.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1100000000);

    make_file("existing.txt", "old");
    EXPECT_FALSE(CopyFileA("C:\\source.txt", "C:\\existing.txt", TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(kvt::testing::read_file(on_c("existing.txt")), "old");
    EXPECT_TRUE(CopyFileA("C:\\source.txt", "C:\\existing.txt", FALSE));
    EXPECT_EQ(kvt::testing::read_file(on_c("existing.txt")), "payload");
    EXPECT_FALSE(CopyFileA("C:\\source.txt", "C:\\copy.txt", FALSE)); // the copy is read-only
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(CopyFileA("C:\\missing.txt", "C:\\other.txt", FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The source has to be checked before the target is created, or a failed copy would leave an
    // empty file behind.
    EXPECT_FALSE(exists_on_c("other.txt"));
}

TEST_F(FilesTest, MoveFileRenamesWithinAndAcrossDirectories) {
    make_file("a.txt", "a");
    make_file("b.txt", "b");
    make_dir("Dir");
    // B.TXT is the existing b.txt under another case, so a plain move has to refuse it.
    EXPECT_FALSE(MoveFileA("C:\\a.txt", "C:\\B.TXT"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExA("C:\\a.txt", "C:\\B.TXT", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(kvt::testing::read_file(on_c("b.txt")), "a");
    EXPECT_FALSE(exists_on_c("a.txt"));
    EXPECT_TRUE(MoveFileA("C:\\b.txt", "C:\\dir\\Moved.txt"));
    EXPECT_TRUE(exists_on_c("Dir/Moved.txt"));
    // Looked up without regard to case, the target name finds the source itself. That match must
    // not count as an existing target, or a change of case would be impossible.
    EXPECT_TRUE(MoveFileA("C:\\Dir\\moved.txt", "C:\\Dir\\MOVED.TXT")); // a change of case only
    EXPECT_TRUE(exists_on_c("Dir/MOVED.TXT"));
    EXPECT_FALSE(exists_on_c("Dir/Moved.txt"));
    // A whole directory moves to another drive with its contents. The rows below rely on it being
    // at D:\Dir from here on.
    EXPECT_TRUE(MoveFileA("C:\\Dir", "D:\\Dir"));
    EXPECT_TRUE(std::filesystem::exists(root_ + "/d/Dir/MOVED.TXT"));

    struct Case {
        const char* from;
        const char* to;
        DWORD error;
    };
    // The last two rows differ in how the target fails: a directory missing on a known drive, and
    // a drive letter that does not exist.
    for (const Case& c : {Case{"C:\\missing", "C:\\x", ERROR_FILE_NOT_FOUND},
                          Case{"C:\\", "C:\\x", ERROR_ACCESS_DENIED},
                          Case{"D:\\Dir", "D:\\Missing\\Dir", ERROR_PATH_NOT_FOUND},
                          Case{"D:\\Dir", "Q:\\Dir", ERROR_INVALID_DRIVE}}) {
        SetLastError(0);
        EXPECT_FALSE(MoveFileA(c.from, c.to)) << c.from;
        EXPECT_EQ(GetLastError(), c.error) << c.from;
    }
}

// A replacement takes the replaced file's name and permissions; what may not be replaced is
// left as it was, with the replacement still there.
TEST_F(FilesTest, ReplaceFileKeepsTheReplacedFilesPermissions) {
    make_file("script.sh", "old");
    ::chmod(on_c("script.sh").c_str(), 0750);
    make_file("new.tmp", "new");
    EXPECT_TRUE(ReplaceFileA("C:\\SCRIPT.SH", "C:\\new.tmp", nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(kvt::testing::read_file(on_c("script.sh")), "new");
    // The mode comes from the old script.sh and not from new.tmp, so a script stays executable
    // after its text is replaced.
    EXPECT_EQ(mode_of(on_c("script.sh")), mode_t(0750));
    EXPECT_FALSE(exists_on_c("new.tmp"));

    make_file("readonly.txt", "kept");
    ::chmod(on_c("readonly.txt").c_str(), 0444);
    make_file("other.tmp", "other");
    struct Case {
        const char* replaced;
        const char* backup;
        DWORD error;
    };
    // The last row names files that could be replaced; it is the request for a backup that is
    // rejected.
    for (const Case& c : {Case{"C:\\missing.txt", nullptr, ERROR_FILE_NOT_FOUND},
                          Case{"C:\\readonly.txt", nullptr, ERROR_ACCESS_DENIED},
                          Case{"C:\\script.sh", "C:\\backup", ERROR_INVALID_PARAMETER}}) {
        SetLastError(0);
        EXPECT_FALSE(ReplaceFileA(c.replaced, "C:\\other.tmp", c.backup, 0, nullptr, nullptr))
            << c.replaced;
        EXPECT_EQ(GetLastError(), c.error) << c.replaced;
    }
    EXPECT_EQ(kvt::testing::read_file(on_c("readonly.txt")), "kept");
    EXPECT_EQ(kvt::testing::read_file(on_c("script.sh")), "new");
    EXPECT_EQ(kvt::testing::read_file(on_c("other.tmp")), "other");
}

// A link is copied as a link, its target as written; one that leads nowhere can still be
// looked at, copied and deleted as the entry it is.
TEST_F(FilesTest, LinksAreCopiedAndDeletedAsLinks) {
    make_file("a.txt", "a");
    // The target is relative. The copy in Dir must still read "a.txt", although from there it
    // leads nowhere.
    std::filesystem::create_symlink("a.txt", on_c("to-a"));
    std::filesystem::create_symlink("nowhere", on_c("dangling"));
    EXPECT_EQ(GetFileAttributesA("C:\\dangling") & FILE_ATTRIBUTE_REPARSE_POINT,
              DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
    make_dir("Dir");
    for (const char* link : {"to-a", "dangling"}) {
        const std::string from = std::string("C:\\") + link;
        const std::string to = std::string("C:\\Dir\\") + link;
        EXPECT_TRUE(CopySymbolicLinkKVT(from.c_str(), to.c_str())) << link;
        EXPECT_EQ(std::filesystem::read_symlink(on_c(std::string("Dir/") + link)),
                  std::filesystem::read_symlink(on_c(link)))
            << link;
        // The second copy meets the link made by the first. For "dangling" a test that followed
        // links would find nothing there, so the entry itself has to be examined.
        SetLastError(0);
        EXPECT_FALSE(CopySymbolicLinkKVT(from.c_str(), to.c_str())) << link;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS)) << link;
    }
    EXPECT_FALSE(CopySymbolicLinkKVT("C:\\a.txt", "C:\\b.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(DeleteFileA("C:\\dangling"));
    // is_symlink looks at the entry, whereas exists() would follow it and answer false even if the
    // link were still there.
    EXPECT_FALSE(std::filesystem::is_symlink(on_c("dangling")));
    EXPECT_EQ(kvt::testing::read_file(on_c("a.txt")), "a");
}

TEST_F(FilesTest, MoveFileCopiesAcrossDevicesOnlyWhenAllowed) {
    // The process id keeps test runs at the same time out of each other's directory.
    std::string other = "/dev/shm/kvt-files-" + std::to_string(::getpid());
    struct stat here {
    }, there{};
    std::filesystem::create_directories(other);
    // Different device numbers mean two file systems, which is what makes a plain rename between
    // them impossible.
    bool separate = ::stat(on_c("").c_str(), &here) == 0 && ::stat(other.c_str(), &there) == 0 &&
                    here.st_dev != there.st_dev;
    if (!separate) {
        // GTEST_SKIP returns from the test, so the directory has to be removed before it.
        std::filesystem::remove_all(other);
        GTEST_SKIP() << "no second file system to move to";
    }
    // Maps E: to the second file system. The file must be written before the drive state is reset,
    // so that the new mapping is there to be picked up.
    kvt::testing::write_root_file("platform.ini", "[Drives]\r\nC=c\r\nE=" + other + "\r\n");
    kvt::reset_drive_state();
    make_file("a.txt", "across");
    // With flags 0 nothing permits a copy, so the move fails with the device error. MoveFileA
    // permits one: it copies the data across and then removes the source.
    EXPECT_FALSE(MoveFileExA("C:\\a.txt", "E:\\a.txt", 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SAME_DEVICE));
    EXPECT_TRUE(MoveFileA("C:\\a.txt", "E:\\a.txt"));
    EXPECT_FALSE(exists_on_c("a.txt"));
    EXPECT_EQ(kvt::testing::read_file(other + "/a.txt"), "across");
    // This directory lies on another file system than the C: drive of the test, so it is removed
    // here by hand.
    std::filesystem::remove_all(other);
}

} // namespace
