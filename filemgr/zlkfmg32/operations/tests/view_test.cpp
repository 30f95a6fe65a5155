// View: the transfer mode by extension, the viewer's arguments from WIN.INI associations (the
// association rules worked by hand for each row), the command line read back by the
// platform's own Win32 splitting, the view temporaries' rights and clean-up, and a view run
// on a local tree that starts a recording viewer.
#include "view_files.h"
#include "progress.h"

#include "volume_fixture.h"

#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <sys/stat.h>

namespace zlkfmg32 {
namespace {

namespace fs = std::filesystem;
using namespace volume_test;

TEST(ViewModes, ExtensionsOfTheBinaryKindsAreReadUnconverted) {
    const SettingLookup lookup = [](const char* key) -> std::string {
        if (std::string(key) == "Binary") return "bin zip";
        if (std::string(key) == "Executable") return "exe,com";
        if (std::string(key) == "Text") return "txt doc";
        return key;
    };
    const struct {
        const char* name;
        int view;
        int print;
    } cases[] = {
        {"README", FS_OPEN_TEXT | FS_OPEN_READ, FS_OPEN_READ},
        {"a.ZIP", FS_OPEN_READ, FS_OPEN_READ},
        {"prog.Exe", FS_OPEN_READ, FS_OPEN_READ},
        {"x.binx", FS_OPEN_TEXT | FS_OPEN_READ, FS_OPEN_READ}, // whole words only
        {"notes.txt", FS_OPEN_TEXT | FS_OPEN_READ, FS_OPEN_TEXT | FS_OPEN_READ},
        {"sheet.spreadsheet", FS_OPEN_READ, FS_OPEN_READ}, // the key's own name
        {"archive.tar.bin", FS_OPEN_READ, FS_OPEN_READ},   // after the last dot
    };
    for (const auto& c : cases) {
        EXPECT_EQ(view_open_mode(c.name, lookup), c.view) << c.name;
        EXPECT_EQ(print_open_mode(c.name, lookup), c.print) << c.name;
    }
}

TEST(ViewerArguments, AssociationRules) {
    const std::string t = "C:\\TMP\\ZFV12.TMP";
    using Args = std::vector<std::string>;
    const struct {
        const char* association;
        Args expected;
    } cases[] = {
        {"notepad.exe ", {"notepad.exe", t}},
        {"write.exe ^.wri", {"write.exe", t}},
        {"viewer.exe -r ^.doc", {"viewer.exe", "-r", t}},
        {"a.exe ^.x -p ^.y", {"a.exe", t, "-p", t}},
        {"^.txt", {"^.txt", t}}, // no piece: the association and the path
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewer_arguments(c.association, t), c.expected) << c.association;
}

TEST(ViewerArguments, CommandLineKeepsEachArgumentWhole) {
    // A path with blanks, quotes and trailing backslashes stays one argument: checked by
    // starting the recording viewer, whose argv the platform splits by the Win32 rules.
    const std::string record = kvt::testing::root_dir() + "/args.txt";
    setenv("ZLKFMG32_VIEWER_RECORD", record.c_str(), 1);
    const std::vector<std::string> arguments = {RECORDING_VIEWER, "C:\\My Files\\a \"b\".tmp",
                                                "x\\\\", "", "; rm -rf /"};
    ASSERT_TRUE(start_viewer(arguments));
    // The viewer writes its whole record at once.
    for (int i = 0; i < 200 && kvt::testing::read_file(record).empty(); ++i) Sleep(10);
    std::string expected;
    for (const auto& a : arguments) expected += a + "\n";
    EXPECT_EQ(
        kvt::testing::read_file(record).substr(kvt::testing::read_file(record).find('\n') + 1),
        expected.substr(expected.find('\n') + 1) + "\n");
}

// The Linux path of a DOS path on drive C: (the test's root) or Z: (the whole tree).
std::string linux_path_of(const std::string& dos) {
    std::string rest = dos.substr(3);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    const char drive = char(std::toupper(static_cast<unsigned char>(dos[0])));
    return drive == 'Z' ? "/" + rest : kvt::testing::root_dir() + "/c/" + rest;
}

TEST(ViewTemporaries, PrivateExclusiveAndOnlyOursRemoved) {
    const std::string first = make_view_temporary();
    const std::string second = make_view_temporary();
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, second);
    EXPECT_NE(first.find("zfv"), std::string::npos);
    // Readable by the user alone.
    const std::string linux_path = linux_path_of(first);
    struct stat st {};
    ASSERT_EQ(stat(linux_path.c_str(), &st), 0) << linux_path;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another instance's temporary beside ours.
    char directory[MAX_PATH] = {};
    GetTempPathA(sizeof directory, directory);
    const std::string others = std::string(directory) + "zfvBEEF.TMP";
    HANDLE h = CreateFileA(others.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    ASSERT_NE(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);
    remove_view_temporaries();
    EXPECT_EQ(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(second.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(others.c_str()), INVALID_FILE_ATTRIBUTES);
}

class ViewRuns : public VolumeTest {
  protected:
    void SetUp() override {
        operation_host() = OperationHost{};
        operation_host().resources = GetModuleHandleA(nullptr);
        record = kvt::testing::root_dir() + "/viewed.txt";
        setenv("ZLKFMG32_VIEWER_RECORD", record.c_str(), 1);
        WriteProfileStringA("Extensions", "txt",
                            (std::string(RECORDING_VIEWER) + " ^.txt").c_str());
        WriteProfileStringA("Extensions", "bin",
                            (std::string(RECORDING_VIEWER) + " -b ^.bin").c_str());
    }
    std::string record;
};

TEST_F(ViewRuns, EachFileDownloadedAndViewedDirectoriesReported) {
    std::string binary;
    for (int i = 0; i < 5000; ++i) binary += char(i % 256);
    write_file("v/NOTES.TXT", "line one\r\nline two\r\n");
    write_file("v/DATA.BIN", binary);
    fs::create_directories(on_c("v/SUB"));
    HGLOBAL fs = open_local("\\V");
    kvt::testing::answer_with_button("Could not view directory: SUB. Invalid file name format.",
                                     IDOK);
    Names names{{"NOTES.TXT", 0}, {"SUB", 0}, {"DATA.BIN", 0}};
    const int result = run_view(fs, names.handle);
    EXPECT_GE(result, 0);
    for (const auto& d : kvt::testing::shown_dialogs())
        EXPECT_FALSE(d.timed_out) << d.template_name << d.message;
    for (int i = 0; i < 300; ++i) {
        if (fs::exists(record)) {
            const std::string so_far = kvt::testing::read_file(record);
            if (std::count(so_far.begin(), so_far.end(), '\n') >= 7) break;
        }
        Sleep(10);
    }
    // Two viewers, each on a temporary of this instance holding the file's bytes. The viewers
    // run on their own, so their records may come in either order.
    ASSERT_EQ(view_temporaries().size(), 2u) << "one temporary for each file";
    const std::string text = kvt::testing::read_file(record);
    std::vector<std::string> records;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find("\n\n", at);
        if (end == std::string::npos) break;
        records.push_back(text.substr(at, end + 1 - at));
        at = end + 2;
    }
    std::sort(records.begin(), records.end());
    const std::string viewer = RECORDING_VIEWER;
    // The viewer is a program of this machine: it is handed the Linux paths of the files.
    std::vector<std::string> expected = {
        viewer + "\n" + linux_path_of(view_temporaries()[0]) + "\n",
        viewer + "\n-b\n" + linux_path_of(view_temporaries()[1]) + "\n"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(records, expected) << text;
    auto contents = [](const std::string& dos) {
        HANDLE h = CreateFileA(dos.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
        std::string out(100000, '\0');
        DWORD got = 0;
        ReadFile(h, out.data(), DWORD(out.size()), &got, nullptr);
        CloseHandle(h);
        out.resize(got);
        return out;
    };
    EXPECT_EQ(contents(view_temporaries()[0]), "line one\r\nline two\r\n");
    EXPECT_EQ(contents(view_temporaries()[1]), binary);
    bool reported = false;
    for (const auto& d : kvt::testing::shown_dialogs())
        reported |= d.message_box && d.message.starts_with("Could not view directory: SUB.");
    EXPECT_TRUE(reported);
    remove_view_temporaries();
}

TEST_F(ViewRuns, ALocalFileIsOpenedAndAMissingViewerSaysHowToAddOne) {
    write_file("v/PLAN.ZZZ", "no viewer for this");
    write_file("v/PLAN.YYY", "nor for this");
    // The viewers the associations name are no programs here.
    WriteProfileStringA("Extensions", "ZZZ", "nosuchviewer.exe ^.ZZZ");
    WriteProfileStringA("Extensions", "YYY", "notaviewer.exe ^.YYY");
    HGLOBAL fs = open_local("\\V");
    EXPECT_EQ(viewing_text(fs), "Opening file for viewing.");
    const auto no_viewer = [](const std::string& name, const std::string& extension) {
        return "Could not associate a viewer for " + name + ". Add one as a line " + extension +
               "=<program> ^." + extension + " in section [Extensions] of C:\\WINDOWS\\WIN.INI.";
    };
    const std::string zzz = no_viewer("PLAN.ZZZ", "ZZZ"), yyy = no_viewer("PLAN.YYY", "YYY");
    kvt::testing::answer_with_button(zzz, IDOK);
    kvt::testing::answer_with_button(yyy, IDOK);
    Names names{{"PLAN.ZZZ", 0}, {"PLAN.YYY", 0}};
    EXPECT_GE(run_view(fs, names.handle), 0);
    std::vector<std::string> told;
    for (const auto& d : kvt::testing::shown_dialogs())
        if (d.message_box) told.push_back(d.message);
    EXPECT_EQ(told, (std::vector<std::string>{zzz, yyy}));
    remove_view_temporaries();
}

} // namespace
} // namespace zlkfmg32
