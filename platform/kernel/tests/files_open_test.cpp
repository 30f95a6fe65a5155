// OpenFile with its OF_* modes and search path, GetTempFileName and SearchPath.
#include "files_fixture.h"

#include <cstring>
#include <filesystem>

namespace {

// OF_PARSE only fills in the record: the name is completed from the current directory and 0 is
// returned in place of a handle, whether or not the file exists.
TEST_F(FilesTest, OpenFileParsesWithoutTouchingTheDisk) {
    make_dir("Dir");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Dir"));
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("new.dat", &of, OF_PARSE), 0);
    EXPECT_STREQ(of.szPathName, "C:\\Dir\\new.dat");
    EXPECT_EQ(of.cBytes, sizeof(OFSTRUCT));
    EXPECT_EQ(of.fFixedDisk, 1);
    EXPECT_FALSE(exists_on_c("Dir/new.dat"));
}

TEST_F(FilesTest, OpenFileExistChecksAndCloses) {
    make_file("here.txt");
    OFSTRUCT of{};
    HFILE result = OpenFile("C:\\HERE.TXT", &of, OF_EXIST);
    EXPECT_GT(result, 0);
    // The record repeats the spelling of the request, not that of the entry on disk.
    EXPECT_STREQ(of.szPathName, "C:\\HERE.TXT");
    EXPECT_EQ(of.nErrCode, 0);
    EXPECT_EQ(_lclose(result), HFILE_ERROR); // already closed
    // Share mode 0 is refused while another handle to the file is open, so success here shows that
    // OF_EXIST closed its own.
    HANDLE writer =
        CreateFileA("C:\\here.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "OF_EXIST leaves nothing open";
    CloseHandle(writer);

    EXPECT_EQ(OpenFile("C:\\gone.txt", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    // A missing directory is told apart from a missing file in an existing one.
    EXPECT_EQ(OpenFile("C:\\nodir\\gone.txt", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_PATH_NOT_FOUND);
}

// The search goes through the current directory, then WINDOWS, then SYSTEM. The steps place files
// so that each of the three supplies a hit in turn.
TEST_F(FilesTest, OpenFileSearchesCurrentWindowsAndSystemDirectories) {
    make_dir("Dir");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Dir"));
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "windows");
    kvt::testing::write_root_file("c/WINDOWS/SYSTEM/KVTSYS.DLL", "system");
    OFSTRUCT of{};
    HFILE file = OpenFile("kvtpro.ini", &of, OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\kvtpro.ini");
    char buffer[16] = {};
    // Seven bytes is the length of "windows", which shows that the file reported is also the one
    // opened.
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 7u);
    _lclose(file);
    EXPECT_GT(OpenFile("KVTSYS.DLL", &of, OF_EXIST), 0);
    EXPECT_STREQ(of.szPathName, "C:\\WINDOWS\\SYSTEM\\KVTSYS.DLL");

    // The same name now exists in two places, and the current directory has to win over WINDOWS.
    make_file("Dir/KVTPRO.INI", "current");
    EXPECT_GT(OpenFile("KVTPRO.INI", &of, OF_EXIST), 0);
    EXPECT_STREQ(of.szPathName, "C:\\Dir\\KVTPRO.INI");
    EXPECT_EQ(OpenFile("NOWHERE.INI", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    // After a search without a hit, the record names the place in the current directory.
    EXPECT_STREQ(of.szPathName, "C:\\Dir\\NOWHERE.INI");
}

TEST_F(FilesTest, OpenFileCreatesDeletesAndReopens) {
    // A decoy on the search path: if OF_CREATE searched, it would truncate this file instead of
    // making a new one.
    kvt::testing::write_root_file("c/WINDOWS/made.txt", "elsewhere");
    OFSTRUCT of{};
    HFILE file = OpenFile("made.txt", &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(file, HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "C:\\made.txt"); // created here, never searched for
    EXPECT_EQ(_lwrite(file, "new", 3), 3u);
    _lclose(file);
    EXPECT_EQ(kvt::testing::read_file(on_c("WINDOWS/made.txt")), "elsewhere");

    OFSTRUCT again = of;
    // OF_REOPEN takes the path from the record, which is why the name may be null.
    file = OpenFile(nullptr, &again, OF_REOPEN | OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    char buffer[8] = {};
    EXPECT_EQ(_lread(file, buffer, sizeof buffer), 3u);
    _lclose(file);

    // OF_DELETE reports success as 1, which is not a handle to close.
    EXPECT_EQ(OpenFile("C:\\made.txt", &of, OF_DELETE), 1);
    EXPECT_FALSE(exists_on_c("made.txt"));
    EXPECT_EQ(OpenFile("C:\\made.txt", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, OpenFileShareModes) {
    make_file("exclusive.txt");
    OFSTRUCT first{}, second{};
    HFILE file = OpenFile("C:\\exclusive.txt", &first, OF_READ | OF_SHARE_EXCLUSIVE);
    ASSERT_NE(file, HFILE_ERROR);
    // The second open asks for nothing but reading and denies nothing, so the refusal can come
    // only from the first one's exclusive mode.
    EXPECT_EQ(OpenFile("C:\\exclusive.txt", &second, OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);
    EXPECT_EQ(second.nErrCode, ERROR_SHARING_VIOLATION);
    _lclose(file);
    file = OpenFile("C:\\exclusive.txt", &first, OF_READ | OF_SHARE_DENY_WRITE);
    EXPECT_NE(OpenFile("C:\\exclusive.txt", &second, OF_READ | OF_SHARE_DENY_NONE), HFILE_ERROR);
    // The extra reader denies nothing, so it is the first handle's OF_SHARE_DENY_WRITE that keeps
    // the writer out.
    EXPECT_EQ(OpenFile("C:\\exclusive.txt", &second, OF_WRITE | OF_SHARE_DENY_NONE), HFILE_ERROR);
    _lclose(file);
}

TEST_F(FilesTest, OpenFileRefusesPathsThatDoNotFitItsRecord) {
    std::string deep = "C:\\";
    // The path grows to 169 characters, more than the 128 bytes of szPathName but well below
    // MAX_PATH, so it is the record that sets the limit.
    for (int i = 0; i < 14; ++i) deep += "directory" + std::to_string(i) + "\\";
    deep += "file.txt";
    OFSTRUCT of{};
    std::memset(of.szPathName, 'x', sizeof of.szPathName);
    EXPECT_EQ(OpenFile(deep.c_str(), &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(OpenFile("C:\\x", nullptr, OF_EXIST), HFILE_ERROR);
}

TEST_F(FilesTest, TempFileNamesAreUniqueAndUpperCaseHex) {
    char temp_dir[MAX_PATH];
    // Eight is the length of "C:\TEMP\", with its closing backslash and without the terminator.
    ASSERT_EQ(GetTempPathA(sizeof temp_dir, temp_dir), 8u);
    char first[MAX_PATH], second[MAX_PATH];
    // Number 0 asks the function to choose a free number and create the file, which keeps the next
    // call from getting the same name. Only the first three letters of the prefix are used.
    UINT a = GetTempFileNameA(temp_dir, "TFTPSV", 0, first);
    UINT b = GetTempFileNameA(temp_dir, "TFTPSV", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    std::string name = first;
    ASSERT_TRUE(name.starts_with("C:\\TEMP\\TFT") && name.ends_with(".TMP")) << name;
    // Cuts out the digits: 11 characters of "C:\TEMP\TFT" before them and 4 of ".TMP" after them
    // make 15.
    std::string hex = name.substr(11, name.size() - 15);
    EXPECT_TRUE(!hex.empty() && hex.size() <= 4 &&
                hex.find_first_not_of("0123456789ABCDEF") == std::string::npos)
        << name;
    EXPECT_EQ(std::stoul(hex, nullptr, 16), a);
    EXPECT_TRUE(std::filesystem::exists(*kvt::linux_path_from_dos(first)));
    EXPECT_TRUE(std::filesystem::exists(*kvt::linux_path_from_dos(second)));

    char given[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA("C:\\TEMP", "KVT", 0x1A2B, given), 0x1A2Bu);
    EXPECT_STREQ(given, "C:\\TEMP\\KVT1A2B.TMP");
    EXPECT_FALSE(exists_on_c("TEMP/KVT1A2B.TMP")); // a given number creates nothing
    EXPECT_EQ(GetTempFileNameA("C:\\nowhere", "KVT", 0, given), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

TEST_F(FilesTest, SearchPathFindsAlongAGivenPath) {
    make_file("One/other.txt");
    make_file("Two/tool.exe");
    char found[MAX_PATH];
    LPSTR part = nullptr;
    // "tool" has no extension, so ".exe" is added. One is searched first but holds only another
    // file, so the hit comes from Two.
    DWORD length = SearchPathA("C:\\One;C:\\Two", "tool", ".exe", sizeof found, found, &part);
    EXPECT_STREQ(found, "C:\\Two\\tool.exe");
    EXPECT_EQ(length, std::strlen(found));
    EXPECT_STREQ(part, "tool.exe");
    char small[4];
    // With too small a buffer the result is the size needed, terminator included: 15 characters
    // and 1, so 16. On success the terminator is not counted.
    EXPECT_EQ(SearchPathA("C:\\One;C:\\Two", "tool.exe", nullptr, sizeof small, small, nullptr),
              std::strlen("C:\\Two\\tool.exe") + 1);
    EXPECT_EQ(SearchPathA("C:\\One", "tool.exe", nullptr, sizeof found, found, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    kvt::testing::write_root_file("c/WINDOWS/SYSTEM/KVTLIB.DLL", "");
    // A null path selects the default search, which reaches SYSTEM.
    EXPECT_GT(SearchPathA(nullptr, "kvtlib.dll", nullptr, sizeof found, found, nullptr), 0u);
    EXPECT_STREQ(found, "C:\\WINDOWS\\SYSTEM\\kvtlib.dll");
}

} // namespace
