// File handles: CreateFile dispositions and their errors, reading, writing and the file
// pointer, byte-range locks, and the _l* calls on HFILEs.
#include "file_object.h"
#include "files_fixture.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// Exercises file handles from creation to close: which dispositions open, create or empty a file,
// what the access rights and locks of a handle permit, and how the file pointer moves. The
// disposition table is a parameterised test, while the other tests open their own handles on the
// drives the fixture has emptied. Results are mostly checked twice, through the return value and
// last error of the call and then through the Linux path of the file, often after the handle is
// closed. The last tests cover HFILE calls, direct transfer between two handles and the NUL
// device.
struct DispositionCase {
    DWORD disposition;
    bool file_exists;
    bool succeeds;
    DWORD error;          // last error after the call
    const char* contents; // afterwards, nullptr when there is no file
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DispositionCase; otherwise a failure prints the raw bytes of the case.
void PrintTo(const DispositionCase& c, std::ostream* out) {
    *out << "disposition " << c.disposition << (c.file_exists ? " on a file" : " on nothing");
}

// FilesTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in Test a second time.
class CreateFileDispositions : public FilesTest,
                               public ::testing::WithParamInterface<DispositionCase> {};

TEST_P(CreateFileDispositions, OpenCreateOrTruncateAsWin32) {
    const DispositionCase& c = GetParam();
    if (c.file_exists) make_file("target.txt", "old");
    // A value no case expects. Cases that expect 0, such as OPEN_EXISTING on a file, pass only if
    // the call itself resets the last error.
    SetLastError(12345);
    HANDLE file = CreateFileA("C:\\target.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              c.disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Taken at once, before closing the handle or reading the file can change it.
    DWORD error = GetLastError();
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.succeeds);
    EXPECT_EQ(error, c.error);
    if (file != INVALID_HANDLE_VALUE) {
        EXPECT_TRUE(CloseHandle(file));
    }
    if (c.contents) {
        EXPECT_EQ(kvt::testing::read_file(on_c("target.txt")), c.contents);
    } else {
        EXPECT_FALSE(exists_on_c("target.txt"));
    }
}

// Both _ALWAYS dispositions report ERROR_ALREADY_EXISTS on an existing file although they succeed,
// so the last error alone does not mean failure. They differ in the contents: CREATE_ALWAYS leaves
// "", OPEN_ALWAYS keeps "old".
INSTANTIATE_TEST_SUITE_P(
    Files, CreateFileDispositions,
    ::testing::Values(DispositionCase{CREATE_NEW, false, true, 0, ""},
                      DispositionCase{CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
                      DispositionCase{CREATE_ALWAYS, false, true, 0, ""},
                      DispositionCase{CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
                      DispositionCase{OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
                      DispositionCase{OPEN_EXISTING, true, true, 0, "old"},
                      DispositionCase{OPEN_ALWAYS, false, true, 0, ""},
                      DispositionCase{OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
                      DispositionCase{TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND,
                                      nullptr},
                      DispositionCase{TRUNCATE_EXISTING, true, true, 0, ""}));

// A new file keeps the name as given.
TEST_F(FilesTest, CreatedFilesKeepTheGivenName) {
    HANDLE file =
        CreateFileA("C:\\MixedCase.Txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // Looks the name up through Linux, where a file stored as "mixedcase.txt" would not be found
    // on a file system that tells case apart.
    EXPECT_TRUE(exists_on_c("MixedCase.Txt"));
}

// Without regard to case a name reaches a file named in another case; with POSIX semantics
// only the exact name does, in the last component (the directories are found as always).
TEST_F(FilesTest, PosixSemanticsMatchTheLastNameExactly) {
    make_dir("Spool");
    make_file("Spool/dfA1.2", "old");
    struct Case {
        const char* path;
        DWORD flags, disposition;
        bool opened;
        const char* file_on_disk; // the file that the handle writes to
    } cases[] = {
        {"C:\\SPOOL\\dfa1.2", 0, OPEN_EXISTING, true, "Spool/dfA1.2"},
        {"C:\\SPOOL\\dfa1.2", FILE_FLAG_POSIX_SEMANTICS, OPEN_EXISTING, false, nullptr},
        {"C:\\SPOOL\\dfA1.2", FILE_FLAG_POSIX_SEMANTICS, OPEN_EXISTING, true, "Spool/dfA1.2"},
        {"C:\\SPOOL\\dfa1.2", FILE_FLAG_POSIX_SEMANTICS, CREATE_ALWAYS, true, "Spool/dfa1.2"},
    };
    // The order of the cases matters. The last one creates dfa1.2 beside dfA1.2; if it ran
    // earlier, the second case would find its exact name and open it.
    for (const Case& c : cases) {
        HANDLE file = CreateFileA(c.path, GENERIC_WRITE, 0, nullptr, c.disposition,
                                  FILE_ATTRIBUTE_NORMAL | c.flags, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opened) << c.path << " " << c.flags;
        if (file == INVALID_HANDLE_VALUE) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
            // file_on_disk is null in a case that is not opened, so the checks below must not be
            // reached.
            continue;
        }
        DWORD written = 0;
        // "new" is as long as "old". OPEN_EXISTING does not truncate, so a shorter text would
        // leave part of the old contents behind.
        EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        CloseHandle(file);
        EXPECT_EQ(kvt::testing::read_file(on_c(c.file_on_disk)), "new") << c.path << " " << c.flags;
        // True only for the case that creates dfa1.2: the write must not have gone to the file
        // whose name differs in case.
        if (std::string(c.file_on_disk) != "Spool/dfA1.2") {
            EXPECT_EQ(kvt::testing::read_file(on_c("Spool/dfA1.2")), "old") << "the other name";
        }
        // Puts "old" back, since a case that wrote to this file has left "new" in it.
        make_file("Spool/dfA1.2", "old");
    }
}

// A file created as temporary is readable by its owner alone; others keep the umask's mode.
TEST_F(FilesTest, TemporaryFilesAreCreatedPrivate) {
    const struct Case {
        const char* name;
        DWORD attributes;
        mode_t others; // the group's and others' bits under a umask of 022
    } cases[] = {
        {"private.tmp", FILE_ATTRIBUTE_TEMPORARY, 0},
        {"private.ro", FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_READONLY, 0},
        {"plain.txt", FILE_ATTRIBUTE_NORMAL, 0044},
    };
    // The umask belongs to the whole process, so it is set to a known value here and put back
    // after the loop. With 022 a mode of 0666 becomes 0644, whose bits under 077 are the 044
    // expected of plain.txt.
    const mode_t mask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dos = std::string("C:\\") + c.name;
        HANDLE file =
            CreateFileA(dos.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, c.attributes, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        struct stat st {};
        ASSERT_EQ(::stat(on_c(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, c.others) << std::oct << st.st_mode;
    }
    ::umask(mask);
}

TEST_F(FilesTest, CreateFileErrors) {
    make_dir("Dir");
    // Made read-only by its mode. Linux lets root write to such a file anyway, so under root the
    // refusals below depend on a check of the mode itself.
    make_file("readonly.txt", "keep");
    ::chmod(on_c("readonly.txt").c_str(), 0444);
    struct Case {
        const char* name;
        DWORD access;
        DWORD disposition;
        DWORD flags;
        DWORD error;
    };
    // Dispositions 0 and 6 lie just outside the valid 1 to 5. TRUNCATE_EXISTING with GENERIC_READ
    // is a wrong parameter and not a denied access, because truncating calls for write access in
    // the request. A directory is refused unless the backup flag is given, as the end of this test
    // does.
    for (const Case& c :
         {Case{"C:\\Missing\\x.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
          Case{"C:\\Dir", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
          Case{"C:\\readonly.txt", GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
          Case{"C:\\readonly.txt", GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
          Case{"C:\\x.txt", GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
          Case{"C:\\x.txt", GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
          Case{"C:\\readonly.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
          Case{"C:\\a?b.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
          Case{"Q:\\x.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_DRIVE},
          Case{"COM9", GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND}}) {
        SetLastError(0);
        EXPECT_EQ(CreateFileA(c.name, c.access, 0, nullptr, c.disposition, c.flags, nullptr),
                  INVALID_HANDLE_VALUE)
            << c.name;
        EXPECT_EQ(GetLastError(), c.error) << c.name;
    }
    // The refused CREATE_ALWAYS and TRUNCATE_EXISTING must not have emptied the file before they
    // failed.
    EXPECT_EQ(kvt::testing::read_file(on_c("readonly.txt")), "keep");
    HANDLE directory = CreateFileA("C:\\Dir", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(directory, INVALID_HANDLE_VALUE);
    CloseHandle(directory);
}

TEST_F(FilesTest, ReadWriteAndThePointer) {
    HANDLE file = CreateFileA("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &count, nullptr));
    EXPECT_EQ(count, 11u);
    EXPECT_EQ(SetFilePointer(file, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "world");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr)); // at the end: TRUE, 0
    EXPECT_EQ(count, 0u);
    // The read of "world" left the pointer at 11, the end; 11 - 5 is 6, and one back from there is
    // 5.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_CURRENT), 5u);

    EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 5u); // unmoved by the failures

    // The high half goes in and comes out: together with the low half it forms the position, here
    // 2^32 + 16. Seeking beyond the end does not make the file longer.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 16, &high, FILE_BEGIN), 16u); // 4 GiB + 16
    EXPECT_EQ(high, 1);
    // The call wrote 1 back, so without this reset the next seek would go to 4 GiB + 5.
    high = 0;
    EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
    // Cuts the file at the pointer, which is at 5, leaving "hello".
    ASSERT_TRUE(SetEndOfFile(file));
    // Starts at 7 to show that the call writes the high half even when it is 0.
    DWORD size_high = 7;
    EXPECT_EQ(GetFileSize(file, &size_high), 5u);
    EXPECT_EQ(size_high, 0u);
    OVERLAPPED at{};
    // The read starts at the offset given here and not at the handle's pointer: 3 bytes from
    // offset 1 are "ell".
    at.Offset = 1;
    ASSERT_TRUE(ReadFile(file, buffer, 3, &count, &at));
    EXPECT_EQ(std::string(buffer, count), "ell");
    EXPECT_EQ(GetFileType(file), DWORD(FILE_TYPE_DISK));
    CloseHandle(file);
    EXPECT_EQ(kvt::testing::read_file(on_c("data.bin")), "hello");
}

TEST_F(FilesTest, AccessRightsOfAHandleAreEnforced) {
    make_file("a.txt", "abc");
    // Both handles share reading and writing; with a share mode of 0 the first would keep the
    // second from opening.
    HANDLE reader = CreateFileA("C:\\a.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE writer = CreateFileA("C:\\a.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    // Starts at 99 so that the check below proves the failed write set it to 0.
    DWORD count = 99;
    char buffer[4];
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(ReadFile(writer, buffer, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Moving the end changes the file, so it needs the right to write.
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
    CloseHandle(writer);
    EXPECT_EQ(kvt::testing::read_file(on_c("a.txt")), "abc");
}

TEST_F(FilesTest, HandlesThatAreNotFilesAreRefused) {
    make_file("a.txt");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("C:\\*", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    char buffer[4];
    DWORD count;
    // The search handle is live but of another kind, so it tests more than the two values that
    // name no object. It must stay open until the loop is done.
    for (HANDLE h : {INVALID_HANDLE_VALUE, HANDLE(nullptr), search}) {
        SetLastError(0);
        EXPECT_FALSE(ReadFile(h, buffer, 1, &count, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_EQ(kvt::file_descriptor(h), -1);
        EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
        EXPECT_EQ(GetFileType(h), DWORD(FILE_TYPE_UNKNOWN));
    }
    FindClose(search);
    HANDLE file = CreateFileA("C:\\a.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_GE(kvt::file_descriptor(file), 0);
    EXPECT_TRUE(CloseHandle(file));
    // No other handle is opened after the first close, so the value cannot have been given out
    // again and the second close must fail.
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(kvt::file_descriptor(file), -1);
}

TEST_F(FilesTest, ByteRangeLocksConflictBetweenHandles) {
    make_file("locked.dat", std::string(100, 'x'));
    // Both opens have to share reading and writing, or the second handle could not exist beside
    // the first.
    auto open = [] {
        return CreateFileA("C:\\locked.dat", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    };
    HANDLE first = open();
    HANDLE second = open();
    // Locks bytes 10 to 19. The attempt on 15 to 24 overlaps it and fails, while 20 to 29 only
    // touches it and is granted.
    ASSERT_TRUE(LockFile(first, 10, 0, 10, 0));
    EXPECT_FALSE(LockFile(second, 15, 0, 10, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_FALSE(LockFile(first, 19, 0, 1, 0)); // a handle's own locks never overlap
    EXPECT_EQ(GetLastError(), DWORD(ERROR_LOCK_VIOLATION));
    EXPECT_TRUE(LockFile(second, 20, 0, 10, 0));
    EXPECT_FALSE(UnlockFile(first, 10, 0, 5, 0)); // only exactly as locked
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    EXPECT_TRUE(UnlockFile(first, 10, 0, 10, 0));
    // Bytes 10 to 19 were refused to the second handle in part while the first held them; the
    // exact unlock has freed them.
    EXPECT_TRUE(LockFile(second, 10, 0, 10, 0));
    // Fails because the second handle now holds bytes 10 to 29. The same request succeeds once
    // that handle is closed.
    EXPECT_TRUE(LockFile(first, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF) == FALSE);
    CloseHandle(second); // closing releases its locks
    EXPECT_TRUE(LockFile(first, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF));
    CloseHandle(first);
}

TEST_F(FilesTest, InformationByHandle) {
    make_file(".hidden", "12345");
    // Opened under two spellings of one name, so that the matching index and volume serial below
    // show both handles lead to the same file.
    HANDLE a = CreateFileA("C:\\.HIDDEN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    HANDLE b = CreateFileA("C:\\.hidden", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    ASSERT_TRUE(GetFileInformationByHandle(a, &ia));
    ASSERT_TRUE(GetFileInformationByHandle(b, &ib));
    // The hidden bit comes from the leading dot of the name; nothing here sets it.
    EXPECT_EQ(ia.dwFileAttributes, DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ia.nFileSizeLow, 5u);
    EXPECT_EQ(ia.nNumberOfLinks, 1u);
    EXPECT_EQ(ia.nFileIndexLow, ib.nFileIndexLow);
    EXPECT_EQ(ia.dwVolumeSerialNumber, ib.dwVolumeSerialNumber);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(FilesTest, DeleteOnCloseRemovesTheFile) {
    HANDLE file = CreateFileA("C:\\scratch.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The file must exist while the handle is open, otherwise its absence after the close would
    // prove nothing.
    EXPECT_TRUE(exists_on_c("scratch.tmp"));
    CloseHandle(file);
    EXPECT_FALSE(exists_on_c("scratch.tmp"));
}

TEST_F(FilesTest, SixteenBitCallsWorkOnHfiles) {
    HFILE file = _lcreat("C:\\old.dat", 0);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_GT(file, 0);
    EXPECT_EQ(_lwrite(file, "0123456789", 10), 10u);
    // Origin 0 counts from the start, and origin 2, used below, from the end.
    EXPECT_EQ(_llseek(file, 4, 0), 4);
    EXPECT_EQ(_hwrite(file, "", 0), 0); // writing nothing ends the file here
    // The empty write cut the ten bytes at position 4, so the end is now at 4.
    EXPECT_EQ(_llseek(file, 0, 2), 4);
    EXPECT_EQ(_llseek(file, -1, 0), HFILE_ERROR);
    EXPECT_EQ(_lclose(file), 0);
    EXPECT_EQ(_lclose(file), HFILE_ERROR);

    file = _lopen("c:\\OLD.DAT", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[16] = {};
    // Asks for 16 bytes and gets the 4 that are left. The buffer began as zeros, which gives the
    // string comparison below its null.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "0123");
    // _lwrite returns an unsigned count, so its failure value is HFILE_ERROR converted to UINT.
    EXPECT_EQ(_lwrite(file, "x", 1), UINT(HFILE_ERROR)); // opened for reading only
    EXPECT_EQ(_hread(file, buffer, -1), HFILE_ERROR);
    _lclose(file);

    SetLastError(0);
    EXPECT_EQ(_lopen("C:\\missing.dat", OF_READ), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(_lread(HFILE(12345), buffer, 1), UINT(HFILE_ERROR));
    EXPECT_EQ(_lcreat("C:\\bad.dat", 0x10), HFILE_ERROR);

    file = _lcreat("C:\\ro.dat", FILE_ATTRIBUTE_READONLY);
    ASSERT_NE(file, HFILE_ERROR);
    // The attribute binds later opens: the file is read-only on disk, as the checks after the
    // close confirm, but this handle keeps its right to write.
    EXPECT_EQ(_lwrite(file, "ok", 2), 2u); // the creating handle may write
    _lclose(file);
    EXPECT_EQ(GetFileAttributesA("C:\\ro.dat") & FILE_ATTRIBUTE_READONLY,
              DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(_lopen("C:\\ro.dat", OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
}

// The in-system transfer goes from each handle's own position and moves both, as a read
// and a write would; what it cannot take is refused so that the caller reads and writes.
TEST_F(FilesTest, TransferMovesDataBetweenFilePositions) {
    make_file("from.dat", "0123456789");
    HANDLE from = CreateFileA("C:\\from.dat", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    HANDLE to =
        CreateFileA("C:\\to.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(from, INVALID_HANDLE_VALUE);
    ASSERT_NE(to, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(to, "ab", 2, &count, nullptr));
    // Both pointers now stand at 2, "from" before the digit 2 and "to" behind "ab".
    ASSERT_EQ(SetFilePointer(from, 2, nullptr, FILE_BEGIN), 2u);
    DWORD moved = 99;
    // Moves "23456", so both pointers go from 2 to 7.
    ASSERT_TRUE(TransferFileDataKVT(from, to, 5, &moved));
    EXPECT_EQ(moved, 5u);
    EXPECT_EQ(SetFilePointer(from, 0, nullptr, FILE_CURRENT), 7u);
    EXPECT_EQ(SetFilePointer(to, 0, nullptr, FILE_CURRENT), 7u);
    ASSERT_TRUE(TransferFileDataKVT(from, to, 100, &moved));
    // Of the 100 bytes asked for only "789" was left; a short transfer is a success, with the real
    // count in moved.
    EXPECT_EQ(moved, 3u);
    ASSERT_TRUE(TransferFileDataKVT(from, to, 100, &moved)); // at the end: TRUE, 0
    EXPECT_EQ(moved, 0u);

    // The handles' rights hold as for ReadFile and WriteFile.
    EXPECT_FALSE(TransferFileDataKVT(to, from, 100, &moved));
    // "to" may be read, so the refusal is due to "from", which was opened for reading only and
    // cannot be written.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    HANDLE null =
        CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(null, INVALID_HANDLE_VALUE);
    // Rewound so that there is data to take; at the end of the file an unmoved pointer would prove
    // nothing.
    ASSERT_EQ(SetFilePointer(from, 0, nullptr, FILE_BEGIN), 0u);
    EXPECT_FALSE(TransferFileDataKVT(from, null, 100, &moved));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    // A caller can fall back to ReadFile and WriteFile without losing data only if the refusal
    // leaves the pointer where it was.
    EXPECT_EQ(SetFilePointer(from, 0, nullptr, FILE_CURRENT), 0u) << "nothing taken";
    CloseHandle(null);
    CloseHandle(from);
    CloseHandle(to);
    // The "ab" written first, then "23456" and "789" from the two transfers.
    EXPECT_EQ(kvt::testing::read_file(on_c("to.dat")), "ab23456789");
}

TEST_F(FilesTest, NulDeviceSwallowsWrites) {
    HANDLE null =
        CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(null, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(null, "abc", 3, &count, nullptr));
    // The full count is reported although nothing is stored, so a caller sees an ordinary complete
    // write.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(GetFileType(null), DWORD(FILE_TYPE_CHAR));
    CloseHandle(null);
    // The current directory is C:\, so a NUL taken for an ordinary relative name would have
    // appeared here.
    EXPECT_FALSE(exists_on_c("NUL"));
}

} // namespace
