// DOS paths: the drive table, case-insensitive resolution, current directories, refusal
// of paths that leave every drive, and the path queries built on them.
#include "files_fixture.h"
#include "folded_names.h"
#include "win/kernel/linux_paths.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct MappingCase {
    const char* dos;
    const char* linux_below_root; // nullptr when the mapping fails
    DWORD error;
};

void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << '"' << c.dos << '"';
}

class DosPathMapping : public FilesTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(DosPathMapping, MapsThroughTheDriveTable) {
    make_file("Dir/Sub/File.txt");
    const MappingCase& c = GetParam();
    SetLastError(0);
    std::optional<std::string> mapped = kvt::linux_path_from_dos(c.dos);
    if (c.linux_below_root) {
        ASSERT_TRUE(mapped) << c.dos << " error " << GetLastError();
        EXPECT_EQ(*mapped, root_ + "/" + c.linux_below_root) << c.dos;
    } else {
        EXPECT_FALSE(mapped) << c.dos << " -> " << mapped.value_or("");
        EXPECT_EQ(GetLastError(), c.error) << c.dos;
    }
}

const std::string long_component(300, 'a');
const std::string long_path = [] {
    std::string path = "C:";
    for (int i = 0; i < 30; ++i) path += "\\abcdefghi";
    return path;
}();

INSTANTIATE_TEST_SUITE_P(
    Files, DosPathMapping,
    ::testing::Values(MappingCase{"C:\\Dir\\Sub\\File.txt", "c/Dir/Sub/File.txt", 0},
                      MappingCase{"c:/dir/SUB/file.TXT", "c/Dir/Sub/File.txt", 0},
                      MappingCase{"C:\\Dir\\Sub\\File.txt.", "c/Dir/Sub/File.txt", 0},
                      MappingCase{"C:\\..\\..\\Dir\\..\\..\\Dir\\Sub", "c/Dir/Sub", 0},
                      MappingCase{"\\DIR\\sub", "c/Dir/Sub", 0},
                      MappingCase{"dir\\sub\\New.txt", "c/Dir/Sub/New.txt", 0},
                      MappingCase{"C:\\", "c", 0}, MappingCase{"D:\\Other", "d/Other", 0},
                      MappingCase{"C:\\Dir\\Missing\\x", nullptr, ERROR_PATH_NOT_FOUND},
                      MappingCase{"C:\\Dir\\Sub\\File.txt\\x", nullptr, ERROR_PATH_NOT_FOUND},
                      MappingCase{"Q:\\x", nullptr, ERROR_INVALID_DRIVE},
                      MappingCase{"\\\\server\\share\\x", nullptr, ERROR_BAD_NETPATH},
                      MappingCase{"C:\\a<b", nullptr, ERROR_INVALID_NAME},
                      MappingCase{"C:\\a*b", nullptr, ERROR_INVALID_NAME},
                      MappingCase{"1:\\x", nullptr, ERROR_INVALID_NAME},
                      MappingCase{"", nullptr, ERROR_PATH_NOT_FOUND}));

TEST_F(FilesTest, OverlongPathsAreRefused) {
    for (const std::string& path : {"C:\\" + long_component, long_path, std::string(40000, 'x')}) {
        SetLastError(0);
        EXPECT_FALSE(kvt::linux_path_from_dos(path));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
        EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    }
}

// The start of a small file opened by its DOS name; "(none)" when it cannot be opened.
std::string contents(const char* dos) {
    HANDLE file =
        CreateFileA(dos, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(none)";
    char buffer[64] = {};
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer - 1, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

// A name looked up without regard to case finds what the directory holds now, after the
// layer's own creates, renames and deletes and after changes made by anyone else, and the least
// of several names of one case-folded form.
TEST_F(FilesTest, NamesOfAnyCaseFollowEveryChangeOfTheDirectory) {
    namespace fs = std::filesystem;
    auto present = [](const char* dos) {
        return GetFileAttributesA(dos) != INVALID_FILE_ATTRIBUTES;
    };
    make_file("fold/Alpha.txt", "first");
    EXPECT_EQ(contents("C:\\FOLD\\ALPHA.TXT"), "first");

    // Someone else replaces it under another case.
    fs::remove(on_c("fold/Alpha.txt"));
    make_file("fold/aLPHA.txt", "outside");
    EXPECT_EQ(contents("C:\\fold\\alpha.txt"), "outside");

    HANDLE made =
        CreateFileA("C:\\fold\\Gamma.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    EXPECT_TRUE(present("C:\\fold\\GAMMA.TXT"));
    EXPECT_TRUE(MoveFileA("C:\\fold\\gamma.txt", "C:\\fold\\Delta.txt"));
    EXPECT_FALSE(present("C:\\fold\\GAMMA.TXT"));
    EXPECT_TRUE(present("C:\\fold\\delta.TXT"));
    EXPECT_TRUE(DeleteFileA("C:\\fold\\DELTA.txt"));
    EXPECT_FALSE(present("C:\\fold\\delta.txt"));
    EXPECT_TRUE(CreateDirectoryA("C:\\fold\\Sub", nullptr));
    EXPECT_TRUE(present("C:\\fold\\SUB"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\fold\\sub"));
    EXPECT_FALSE(present("C:\\fold\\SUB"));

    // After the layer's own changes, one by someone else.
    make_file("fold/Epsilon.txt", "e");
    EXPECT_TRUE(present("C:\\fold\\EPSILON.TXT"));
    // A name the kept names lacked, made by someone else under the very name asked for.
    EXPECT_FALSE(present("C:\\fold\\zeta.txt"));
    make_file("fold/zeta.txt", "z");
    EXPECT_TRUE(present("C:\\fold\\zeta.txt"));

    // Several names of one folded form: the least in byte order, then the next once it goes.
    make_file("fold/x.txt", "lower");
    make_file("fold/X.txt", "upper");
    EXPECT_EQ(contents("C:\\fold\\X.TXT"), "upper");
    EXPECT_TRUE(DeleteFileA("C:\\fold\\X.txt"));
    EXPECT_EQ(contents("C:\\fold\\X.TXT"), "lower");
}

// The layer's own renames within one directory keep its names known, so that a file written
// beside its name and then put in its place costs no reading of the whole directory again: each
// rename leaves the directory's kept names current (a name never made is known absent without a
// look at the disk) and right (the old name gone, the new one found in any case).
TEST_F(FilesTest, RenamesWithinADirectoryKeepItsNamesKnown) {
    make_file("keep/Old.txt", "old");
    make_file("keep/.~Put.txt.0", "put");
    make_file("keep/Put.txt", "replaced");
    make_file("keep/case.txt", "case");
    const std::string keep = on_c("keep");
    ASSERT_EQ(contents("C:\\KEEP\\OLD.TXT"), "old"); // the directory's names are read here
    const struct {
        const char* from;
        const char* to;
        DWORD flags;
        const char* gone;  // a spelling of the old name, or nullptr when it stays
        const char* found; // a spelling of the new name
        const char* contents;
    } renames[] = {
        {"C:\\keep\\old.txt", "C:\\keep\\New.txt", 0, "C:\\KEEP\\OLD.TXT", "C:\\keep\\NEW.TXT",
         "old"},
        {"C:\\keep\\.~put.txt.0", "C:\\keep\\Put.txt", MOVEFILE_REPLACE_EXISTING,
         "C:\\keep\\.~PUT.TXT.0", "C:\\keep\\put.TXT", "put"},
        {"C:\\keep\\case.txt", "C:\\keep\\CASE.TXT", 0, nullptr, "C:\\keep\\Case.Txt", "case"},
    };
    for (const auto& r : renames) {
        SCOPED_TRACE(r.to);
        ASSERT_TRUE(MoveFileExA(r.from, r.to, r.flags));
        struct stat now;
        ASSERT_EQ(::stat(keep.c_str(), &now), 0);
        EXPECT_TRUE(kvt::known_absent(keep, "never-made.txt", now));
        if (r.gone) {
            EXPECT_TRUE(kvt::known_absent(keep, std::strrchr(r.gone, '\\') + 1, now));
            EXPECT_EQ(contents(r.gone), "(none)");
        }
        EXPECT_EQ(contents(r.found), r.contents);
    }
    EXPECT_EQ(*kvt::linux_path_from_dos("C:\\keep\\case.txt"), on_c("keep/CASE.TXT"));
}

// A directory found without regard to case gives way to one named exactly as written once
// that one is made, also for a path resolved in it a moment before.
TEST_F(FilesTest, ADirectoryMadeWithTheExactNameWinsAtOnce) {
    make_file("dir/file.txt", "lower");
    HANDLE first = CreateFileA("C:\\DIR\\file.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    CloseHandle(first);
    make_file("DIR/file.txt", "upper");
    HANDLE second = CreateFileA("C:\\DIR\\file.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD read = 0;
    ReadFile(second, buffer, sizeof buffer - 1, &read, nullptr);
    CloseHandle(second);
    EXPECT_EQ(std::string(buffer, read), "upper");
}

TEST_F(FilesTest, ExactNameWinsOverOtherCases) {
    make_file("readme.txt", "lower");
    make_file("README.TXT", "upper");
    EXPECT_EQ(*kvt::linux_path_from_dos("C:\\README.TXT"), on_c("README.TXT"));
    EXPECT_EQ(*kvt::linux_path_from_dos("C:\\readme.txt"), on_c("readme.txt"));
    // Neither spelling given: the same one every time, the first in search order.
    EXPECT_EQ(*kvt::linux_path_from_dos("C:\\ReadMe.Txt"), on_c("README.TXT"));
}

TEST_F(FilesTest, Utf8NamesResolveWithoutRegardToCase) {
    make_file("\xC3\x84rger.txt");         // "Ärger.txt"
    make_file("\xD0\x9C\xD0\xB8\xD1\x80"); // "Мир"
    EXPECT_EQ(*kvt::linux_path_from_dos("C:\\\xC3\xA4RGER.TXT"), on_c("\xC3\x84rger.txt"));
    EXPECT_EQ(*kvt::linux_path_from_dos("C:\\\xD0\xBC\xD0\x98\xD0\xA0"),
              on_c("\xD0\x9C\xD0\xB8\xD1\x80"));
}

TEST_F(FilesTest, LinksThatLeaveEveryDriveAreRefused) {
    std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    ASSERT_EQ(::symlink(outside.c_str(), on_c("out").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/created.txt").c_str(), on_c("dangling").c_str()), 0);
    make_dir("Dir");
    ASSERT_EQ(::symlink(on_c("Dir").c_str(), on_c("inside").c_str()), 0);

    SetLastError(0);
    EXPECT_FALSE(kvt::linux_path_from_dos("C:\\out\\file.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileA("C:\\dangling", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(std::filesystem::exists(outside + "/created.txt"));
    // A link reached through another spelling of its name is still a link.
    EXPECT_FALSE(kvt::linux_path_from_dos("C:\\OUT\\file.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(kvt::linux_path_from_dos("C:\\Dir\\..\\OUT"));
    EXPECT_EQ(CreateFileA("C:\\DANGLING", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(kvt::linux_path_from_dos("C:\\inside\\new.txt"));
    EXPECT_TRUE(kvt::linux_path_from_dos("C:\\INSIDE\\new.txt"));
}

// A read of an existing file opens it by the name written when it can: a link on the way
// must still keep it inside the drives.
TEST_F(FilesTest, ReadsThroughLinksOpenOnlyWhatLiesInsideADrive) {
    std::string outside = root_ + "/outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/secret.txt") << "secret";
    ASSERT_EQ(::symlink(outside.c_str(), on_c("out").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/secret.txt").c_str(), on_c("secret.txt").c_str()), 0);
    make_dir("Dir");
    make_file("Dir/Data.txt");
    ASSERT_EQ(::symlink(on_c("Dir").c_str(), on_c("inside").c_str()), 0);

    for (const char* refused : {"C:\\out\\secret.txt", "C:\\OUT\\secret.txt", "C:\\secret.txt"}) {
        SetLastError(0);
        EXPECT_EQ(
            CreateFileA(refused, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE)
            << refused;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << refused;
    }
    for (const char* opened :
         {"C:\\Dir\\Data.txt", "C:\\inside\\Data.txt", "C:\\INSIDE\\data.TXT"}) {
        HANDLE file =
            CreateFileA(opened, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE) << opened;
        CloseHandle(file);
    }
}

TEST_F(FilesTest, DosPathsOfLinuxPathsUseTheLongestDriveRoot) {
    EXPECT_EQ(kvt::dos_path_from_linux(on_c("Dir/File.txt")), "C:\\Dir\\File.txt");
    EXPECT_EQ(kvt::dos_path_from_linux(root_ + "/d"), "D:\\");
    EXPECT_EQ(kvt::dos_path_from_linux("/etc/passwd"), "");

    kvt::testing::write_root_file("platform.ini", "[Drives]\r\nC=c\r\nZ=/\r\n");
    kvt::reset_drive_state();
    EXPECT_EQ(kvt::dos_path_from_linux("/etc/passwd"), "Z:\\etc\\passwd");
    EXPECT_EQ(kvt::dos_path_from_linux(on_c("x")), "C:\\x");
    EXPECT_EQ(kvt::dos_path_from_linux("/"), "Z:\\");
}

TEST_F(FilesTest, EachDriveKeepsItsCurrentDirectory) {
    make_dir("Dir");
    std::filesystem::create_directories(root_ + "/d/Sub");
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\dir"));
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    ASSERT_TRUE(SetCurrentDirectoryA("sub"));
    char buffer[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 6u);
    EXPECT_STREQ(buffer, "D:\\Sub"); // the name as it is on disk
    EXPECT_EQ(kvt::full_dos_path("C:File.txt"), "C:\\Dir\\File.txt");
    EXPECT_EQ(kvt::full_dos_path("..\\x"), "D:\\x");
    EXPECT_EQ(kvt::full_dos_path("\\x"), "D:\\x");

    EXPECT_EQ(GetCurrentDirectoryA(3, buffer), 7u); // the size needed, with the terminator
    make_file("plain.txt");
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\plain.txt"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\missing"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA("Q:\\"));
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 6u);
}

struct FullPathCase {
    const char* input;
    const char* full;
    const char* file_part; // nullptr when there is none
};

void PrintTo(const FullPathCase& c, std::ostream* out) {
    *out << '"' << c.input << '"';
}

class FullPathName : public FilesTest, public ::testing::WithParamInterface<FullPathCase> {};

TEST_P(FullPathName, FollowsWin32Rules) {
    make_dir("Dir");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\Dir"));
    const FullPathCase& c = GetParam();
    char buffer[MAX_PATH];
    std::memset(buffer, 'x', sizeof buffer);
    LPSTR part = buffer;
    DWORD length = GetFullPathNameA(c.input, sizeof buffer, buffer, &part);
    EXPECT_EQ(length, std::strlen(c.full)) << c.input;
    EXPECT_STREQ(buffer, c.full);
    if (c.file_part) {
        EXPECT_STREQ(part, c.file_part);
    } else {
        EXPECT_EQ(part, nullptr);
    }

    std::string small(std::strlen(c.full), 'a'); // one short of the terminator
    EXPECT_EQ(GetFullPathNameA(c.input, DWORD(small.size()), small.data(), nullptr),
              std::strlen(c.full) + 1);
    EXPECT_EQ(small, std::string(std::strlen(c.full), 'a'));
}

INSTANTIATE_TEST_SUITE_P(Files, FullPathName,
                         ::testing::Values(FullPathCase{"f.txt", "C:\\Dir\\f.txt", "f.txt"},
                                           FullPathCase{"C:\\Dir\\.\\x\\..\\f.txt",
                                                        "C:\\Dir\\f.txt", "f.txt"},
                                           FullPathCase{"..\\..\\..\\a", "C:\\a", "a"},
                                           FullPathCase{"C:\\Dir\\", "C:\\Dir\\", nullptr},
                                           FullPathCase{"D:", "D:\\", nullptr},
                                           FullPathCase{"*.txt", "C:\\Dir\\*.txt", "*.txt"},
                                           FullPathCase{"name.", "C:\\Dir\\name", "name"}));

TEST_F(FilesTest, FullPathNameErrors) {
    char buffer[MAX_PATH];
    EXPECT_EQ(GetFullPathNameA("", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    EXPECT_EQ(GetFullPathNameA(long_path.c_str(), sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(GetFullPathNameA("Q:\\x", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DRIVE));
}

TEST_F(FilesTest, ShortPathNamesAreStableAndResolveBack) {
    make_file("Program Files/readme.txt");
    make_file("Program Folder/A Long Document.text");
    char buffer[MAX_PATH];
    DWORD length =
        GetShortPathNameA("c:\\program folder\\a long document.text", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "C:\\PROGRA~2\\ALONGD~1.TEX");
    EXPECT_EQ(length, std::strlen(buffer));
    EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\readme.txt", buffer, sizeof buffer), 22u);
    EXPECT_STREQ(buffer, "C:\\PROGRA~1\\readme.txt");
    EXPECT_EQ(*kvt::linux_path_from_dos("C:\\PROGRA~2\\alongd~1.tex"),
              on_c("Program Folder/A Long Document.text"));

    char small[5] = "abcd";
    EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\readme.txt", small, sizeof small), 23u);
    EXPECT_STREQ(small, "abcd");
    EXPECT_EQ(GetShortPathNameA("C:\\Program Files\\missing.txt", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetShortPathNameA("C:\\Missing\\missing.txt", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(FilesTest, WellKnownDirectoriesExistFromFirstUse) {
    struct Case {
        UINT (*query)(char*, UINT);
        const char* dos;
        const char* below_c;
    };
    auto temp_path = [](char* buffer, UINT size) { return UINT(GetTempPathA(size, buffer)); };
    for (const Case& c : {Case{GetWindowsDirectoryA, "C:\\WINDOWS", "WINDOWS"},
                          Case{GetSystemDirectoryA, "C:\\WINDOWS\\SYSTEM", "WINDOWS/SYSTEM"},
                          Case{+temp_path, "C:\\TEMP\\", "TEMP"}}) {
        char buffer[MAX_PATH];
        EXPECT_EQ(c.query(buffer, sizeof buffer), std::strlen(c.dos));
        EXPECT_STREQ(buffer, c.dos);
        EXPECT_TRUE(std::filesystem::is_directory(on_c(c.below_c))) << c.dos;
        char small[3] = "ab";
        EXPECT_EQ(c.query(small, sizeof small), std::strlen(c.dos) + 1);
        EXPECT_STREQ(small, "ab");
    }
    // One that is removed comes back at the next use.
    for (const Case& c : {Case{GetSystemDirectoryA, "C:\\WINDOWS\\SYSTEM", "WINDOWS/SYSTEM"},
                          Case{+temp_path, "C:\\TEMP\\", "TEMP"}}) {
        std::filesystem::remove_all(on_c(c.below_c));
        char buffer[MAX_PATH];
        c.query(buffer, sizeof buffer);
        EXPECT_TRUE(std::filesystem::is_directory(on_c(c.below_c))) << c.dos;
    }
    EXPECT_EQ(kvt::windows_directory_linux(), on_c("WINDOWS"));
}

} // namespace

// The Linux path a program of the machine is handed: resolved as every DOS path is (any case,
// a last component still to be made), sized as Win32's path queries size their answers.
TEST_F(FilesTest, LinuxPathNamesFollowTheDriveTable) {
    make_file("Dir/File.txt");
    char path[MAX_PATH] = {};
    DWORD length = GetLinuxPathNameA("C:\\DIR\\FILE.TXT", path, sizeof path);
    EXPECT_EQ(std::string(path), on_c("Dir/File.txt"));
    EXPECT_EQ(length, DWORD(on_c("Dir/File.txt").size()));
    EXPECT_EQ(std::string(path, GetLinuxPathNameA("d:\\new.txt", path, sizeof path)),
              root_ + "/d/new.txt");
    // Too small a buffer: the size needed, the buffer untouched.
    char small[4] = {'x', 0, 0, 0};
    EXPECT_EQ(GetLinuxPathNameA("C:\\Dir\\File.txt", small, sizeof small),
              DWORD(on_c("Dir/File.txt").size() + 1));
    EXPECT_EQ(small[0], 'x');
    SetLastError(0);
    EXPECT_EQ(GetLinuxPathNameA("Q:\\x", path, sizeof path), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DRIVE));
    EXPECT_EQ(GetLinuxPathNameA("C:\\No\\Such\\x", path, sizeof path), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetLinuxPathNameA("", path, sizeof path), 0u);
}
