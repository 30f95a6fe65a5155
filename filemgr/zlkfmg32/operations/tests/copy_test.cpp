// Copy runs on temporary local trees through the switch and the local driver: each way the
// copy options and the rename dialogs answer an existing or illegal name, Cancel in a rename
// dialog, a recursive copy, and the progress dialog's texts. Every copied file is compared
// byte for byte with its source.
#include "copy_run.h"
#include "progress.h"

#include "privileges.h"
#include "volume_fixture.h"

#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <linux/capability.h>
#include <map>
#include <sys/stat.h>

namespace zlkfmg32 {
namespace {

namespace fs = std::filesystem;
using namespace volume_test;
using kvt::testing::DialogAnswer;

std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] =
            e.is_directory() ? "<dir>" : kvt::testing::read_file(e.path().string());
    return out;
}

INT_PTR CALLBACK quiet_dialog(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

class CopyRuns : public VolumeTest {
  protected:
    void SetUp() override {
        operation_host() = OperationHost{};
        operation_host().resources = GetModuleHandleA(nullptr);
        operation_host().refresh_display = [this](DisplaySide side, RefreshMode mode) {
            refreshes.emplace_back(int(side), int(mode));
            return 0;
        };
        write_file("src/A.TXT", "new contents of a\r\n");
        write_file("src/B.TXT", "new b");
        write_file("dst/A.TXT", "old a");
        write_file("dst/B.TXT", "old b");
        source = open_local("\\SRC");
        destination = open_local("\\DST");
    }
    void options(IllegalNames illegal, ExistingNames existing, bool recursive = false) {
        copy_options() = CopyOptions{recursive, illegal, existing};
    }
    int copy(std::initializer_list<std::pair<const char*, int>> list) {
        Names names(list);
        return run_copy(source, destination, names.handle, true);
    }
    std::string dst(const std::string& name) {
        return kvt::testing::read_file(on_c("dst/" + name));
    }
    int files_in_dst() {
        return int(std::distance(fs::directory_iterator(on_c("dst")), fs::directory_iterator()));
    }
    std::vector<std::string> dialogs() {
        std::vector<std::string> out;
        for (const auto& d : kvt::testing::shown_dialogs())
            if (d.modal) out.push_back(d.message_box ? d.message : d.template_name);
        return out;
    }

    HGLOBAL source = nullptr, destination = nullptr;
    std::vector<std::pair<int, int>> refreshes;
};

TEST_F(CopyRuns, ExistingNamesAnsweredByOptionsWithoutAsking) {
    const struct {
        const char* what;
        IllegalNames illegal;
        ExistingNames existing;
        const char* a_in_dst; // what dst/A.TXT holds afterwards
        int files;            // files in dst afterwards
    } cases[] = {
        {"rename", IllegalNames::Prompt, ExistingNames::Rename, "old a", 3},
        {"skip", IllegalNames::Prompt, ExistingNames::Skip, "old a", 2},
        {"overwrite", IllegalNames::Prompt, ExistingNames::Overwrite, "new contents of a\r\n", 2},
        // Illegal names renamed automatically set rename-all from the start, so an existing
        // name is renamed rather than asked about.
        {"rename-all from AutoRename 0", IllegalNames::Rename, ExistingNames::Prompt, "old a", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("dst/A.TXT", "old a");
        for (const auto& e : fs::directory_iterator(on_c("dst")))
            if (e.path().filename() != "A.TXT" && e.path().filename() != "B.TXT") fs::remove(e);
        options(c.illegal, c.existing);
        kvt::testing::clear_dialog_answers();
        EXPECT_EQ(copy({{"A.TXT", FSNAME_FILE}}), 0);
        EXPECT_EQ(dst("A.TXT"), c.a_in_dst);
        EXPECT_EQ(files_in_dst(), c.files);
        EXPECT_TRUE(dialogs().empty());
        if (c.files == 3) {
            // The renamed copy is the source's bytes under a new name.
            int renamed = 0;
            for (const auto& e : fs::directory_iterator(on_c("dst")))
                if (e.path().filename() != "A.TXT" && e.path().filename() != "B.TXT") {
                    EXPECT_EQ(kvt::testing::read_file(e.path().string()), "new contents of a\r\n");
                    ++renamed;
                }
            EXPECT_EQ(renamed, 1);
        }
    }
    // The destination display is refreshed after each run, in the copy mode.
    ASSERT_FALSE(refreshes.empty());
    EXPECT_EQ(refreshes.back(), std::make_pair(int(DisplaySide::Other), int(RefreshMode::Copy)));
}

TEST_F(CopyRuns, RenameDialogAnswers) {
    options(IllegalNames::Prompt, ExistingNames::Prompt);
    std::vector<std::string> proposed;
    // Rename with a typed name for A, Overwrite for B.
    kvt::testing::answer_dialog("COPYRENAME_EXIST", [&](DialogAnswer& d) {
        proposed.push_back(d.text(421));
        if (d.text(400) == "A.TXT") {
            d.set_text(421, "TYPED.TXT");
            d.press(6);
        } else {
            d.press(7);
        }
    });
    EXPECT_EQ(copy({{"A.TXT", FSNAME_FILE}, {"B.TXT", FSNAME_FILE}}), 0);
    EXPECT_EQ(dst("TYPED.TXT"), "new contents of a\r\n");
    EXPECT_EQ(dst("A.TXT"), "old a");
    EXPECT_EQ(dst("B.TXT"), "new b");
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"COPYRENAME_EXIST", "COPYRENAME_EXIST"}));
    // The dialog proposes a new name rather than the existing one.
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_NE(proposed[0], "A.TXT");
    EXPECT_FALSE(proposed[0].empty());
}

TEST_F(CopyRuns, RenameAllStopsTheQuestionsForTheRun) {
    options(IllegalNames::Prompt, ExistingNames::Prompt);
    kvt::testing::answer_dialog("COPYRENAME_EXIST", [](DialogAnswer& d) { d.press(30); });
    EXPECT_EQ(copy({{"A.TXT", FSNAME_FILE}, {"B.TXT", FSNAME_FILE}}), 0);
    EXPECT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(files_in_dst(), 4);
    EXPECT_EQ(dst("A.TXT"), "old a");
    EXPECT_EQ(dst("B.TXT"), "old b");
    // The next run asks again.
    kvt::testing::clear_dialog_answers();
    kvt::testing::answer_dialog("COPYRENAME_EXIST", [](DialogAnswer& d) { d.press(7); });
    EXPECT_EQ(copy({{"A.TXT", FSNAME_FILE}}), 0);
    EXPECT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dst("A.TXT"), "new contents of a\r\n");
}

TEST_F(CopyRuns, OverwriteAllDoesNotCarryIntoTheNextRun) {
    options(IllegalNames::Prompt, ExistingNames::Overwrite);
    EXPECT_EQ(copy({{"A.TXT", FSNAME_FILE}}), 0);
    options(IllegalNames::Prompt, ExistingNames::Prompt);
    kvt::testing::answer_dialog("COPYRENAME_EXIST", [](DialogAnswer& d) { d.press(7); });
    EXPECT_EQ(copy({{"B.TXT", FSNAME_FILE}}), 0);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"COPYRENAME_EXIST"});
}

TEST_F(CopyRuns, CancelInARenameDialogStopsTheCopyWithoutAnErrorBox) {
    options(IllegalNames::Prompt, ExistingNames::Prompt);
    write_file("src/C.TXT", "c");
    kvt::testing::answer_dialog("COPYRENAME_EXIST", [](DialogAnswer& d) { d.press(IDCANCEL); });
    EXPECT_GE(copy({{"A.TXT", FSNAME_FILE}, {"C.TXT", FSNAME_FILE}}), 0);
    EXPECT_EQ(dialogs(), std::vector<std::string>{"COPYRENAME_EXIST"});
    EXPECT_FALSE(fs::exists(on_c("dst/C.TXT")));
    EXPECT_EQ(dst("A.TXT"), "old a");
}

// A destination folder removed after the display showed it, and a link that leads nowhere:
// one message names each, and the copy ends (it used to rename without end).
TEST_F(CopyRuns, WhatIsMissingIsNamedInOneMessage) {
    fs::create_symlink(on_c("src/NOWHERE"), on_c("src/DANGLING"));
    const std::string dangling = "Could not copy: DANGLING. No such file or directory.";
    const std::string gone = "Could not copy: C:\\dst. No such file or directory.";
    kvt::testing::answer_with_button(dangling, IDOK);
    kvt::testing::answer_with_button(gone, IDOK);
    EXPECT_EQ(copy({{"DANGLING", FSNAME_FILE}}), 0);
    EXPECT_EQ(dialogs(), std::vector<std::string>{dangling});

    fs::remove_all(on_c("dst"));
    EXPECT_EQ(copy({{"A.TXT", FSNAME_FILE}, {"B.TXT", FSNAME_FILE}}), 0);
    EXPECT_EQ(dialogs(), (std::vector<std::string>{dangling, gone}));
    EXPECT_FALSE(fs::exists(on_c("dst")));
}

// Local files that cannot be read (names no DOS name reaches) are named together in one
// message once the copy is over, and the rest of the tree arrives.
TEST_F(CopyRuns, UnreadableFilesAreNamedOnceAndTheRestIsCopied) {
    write_file("src/TREE/A\nB.TXT", "unreachable");
    write_file("src/TREE/C\\D.TXT", "unreachable");
    write_file("src/TREE/E.TXT", "e");
    write_file("src/TREE/SUB/F.TXT", "f");
    options(IllegalNames::Rename, ExistingNames::Prompt, true);
    // The two come in the order the directory lists them.
    const std::string told = "Could not copy: A\nB.TXT, C\\D.TXT. Open source file failed.";
    const std::string told_other = "Could not copy: C\\D.TXT, A\nB.TXT. Open source file failed.";
    kvt::testing::answer_with_button(told, IDOK);
    kvt::testing::answer_with_button(told_other, IDOK);
    EXPECT_EQ(copy({{"TREE", FSNAME_DIRECTORY}}), 0);
    const std::vector<std::string> shown = dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0] == told || shown[0] == told_other) << shown[0];
    const std::map<std::string, std::string> expected = {
        {"E.TXT", "e"}, {"SUB", "<dir>"}, {"SUB/F.TXT", "f"}};
    EXPECT_EQ(tree(on_c("dst/TREE")), expected);
}

// A tree copied by a user who may not read one of its folders (mode 000; root gives up reading
// past permissions first): the folder is named in the end-of-copy message with the files that
// cannot be read, nothing of it is made, and the rest of the tree arrives.
KVT_CHILD_MAIN(copy_tree_with_an_unreadable_folder) {
    if (!netutil_test::give_up_capability(CAP_DAC_OVERRIDE) ||
        !netutil_test::give_up_capability(CAP_DAC_READ_SEARCH))
        return 20;
    if (DIR* still_readable = ::opendir(on_c("src/TREE/LOCKED").c_str())) {
        ::closedir(still_readable);
        return 21;
    }
    operation_host() = OperationHost{};
    operation_host().resources = GetModuleHandleA(nullptr);
    operation_host().refresh_display = [](DisplaySide, RefreshMode) { return 0; };
    copy_options() = CopyOptions{true, IllegalNames::Rename, ExistingNames::Prompt};
    HGLOBAL source = VolumeTest::local_volume();
    HGLOBAL destination = VolumeTest::local_volume();
    if (!source || !destination || VolumeTest::chdir(source, "\\SRC") < 0 ||
        VolumeTest::chdir(destination, "\\DST") < 0)
        return 22;
    const std::string told = "Could not copy: LOCKED. Open source file failed.";
    kvt::testing::answer_with_button(told, IDOK);
    Names names{{"TREE", FSNAME_DIRECTORY}};
    const int result = run_copy(source, destination, names.handle, true);
    FSClose(source);
    FSClose(destination);
    if (result != 0) return 23;
    std::vector<std::string> shown;
    for (const auto& d : kvt::testing::shown_dialogs())
        if (d.modal) shown.push_back(d.message_box ? d.message : d.template_name);
    if (shown != std::vector<std::string>{told}) return 24;
    const std::map<std::string, std::string> expected = {
        {"E.TXT", "e"}, {"SUB", "<dir>"}, {"SUB/F.TXT", "f"}};
    return tree(on_c("dst/TREE")) == expected ? 0 : 25;
}

TEST_F(CopyRuns, AnUnreadableFolderIsNamedAndTheRestIsCopied) {
    write_file("src/TREE/E.TXT", "e");
    write_file("src/TREE/LOCKED/IN.TXT", "locked in");
    write_file("src/TREE/SUB/F.TXT", "f");
    ASSERT_EQ(::chmod(on_c("src/TREE/LOCKED").c_str(), 0), 0);
    const int outcome = kvt::testing::run_child("copy_tree_with_an_unreadable_folder");
    ::chmod(on_c("src/TREE/LOCKED").c_str(), 0755);
    if (outcome == 20) GTEST_SKIP() << "this process cannot give up reading past permissions";
    // 21: the folder could still be read; 23: the copy failed; 24: the messages shown were
    // not the one naming the folder; 25: the copied tree is not the readable rest.
    EXPECT_EQ(outcome, 0);
}

TEST_F(CopyRuns, IllegalNamesOnADosDestination) {
    write_file("src/longfilename.txt", "long");
    FS_OPEN_INFO info{};
    info.bKind = FS_KIND_LOCAL;
    info.bOSType = FSOS_DOS;
    HGLOBAL dos = nullptr;
    ASSERT_GE(FSOpen(&dos, "dos", "", "", "C:\\", &info), 0);
    opened_.push_back(dos);
    ASSERT_GE(chdir(dos, "\\DST"), 0);
    Names names{{"longfilename.txt", FSNAME_FILE}};

    options(IllegalNames::Skip, ExistingNames::Prompt);
    EXPECT_EQ(run_copy(source, dos, names.handle, false), 0);
    EXPECT_EQ(files_in_dst(), 2);

    options(IllegalNames::Prompt, ExistingNames::Prompt);
    kvt::testing::answer_dialog("COPYRENAME_ILLNAME", [](DialogAnswer& d) {
        d.set_text(421, "SHORT.TXT");
        d.press(6);
    });
    EXPECT_EQ(run_copy(source, dos, names.handle, false), 0);
    EXPECT_EQ(dst("SHORT.TXT"), "long");
}

TEST_F(CopyRuns, DirectoriesAreCopiedAsTreesOnlyWithRecursiveCopyAndLeftWithAWord) {
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary += char(i * 131 % 251);
    write_file("src/TREE/ONE.BIN", binary);
    write_file("src/TREE/SUB/TWO.TXT", "two\r\n");
    write_file("src/TREE/SUB/DEEP/THREE.TXT", "");
    fs::create_directories(on_c("src/TYPED"));
    write_file("src/C.TXT", "c");
    // Without trees the directories are left, and the user is told which and where the
    // option is, also for a typed name whose kind the list does not know; the file goes.
    options(IllegalNames::Rename, ExistingNames::Prompt, false);
    const std::string told = "Directories are copied only when \"Recursively Copy Directory "
                             "Trees\" is checked in Options, Copy Options. Not copied: TREE, "
                             "TYPED.";
    kvt::testing::answer_with_button(told, IDOK);
    EXPECT_EQ(copy({{"TREE", FSNAME_DIRECTORY}, {"C.TXT", FSNAME_FILE}, {"TYPED", FSNAME_UNKNOWN}}),
              0);
    EXPECT_FALSE(fs::exists(on_c("dst/TREE")));
    EXPECT_EQ(dst("C.TXT"), "c");
    EXPECT_EQ(dialogs(), std::vector<std::string>{told});
    options(IllegalNames::Rename, ExistingNames::Prompt, true);
    kvt::testing::clear_dialog_answers();
    EXPECT_EQ(copy({{"TREE", FSNAME_DIRECTORY}}), 0);
    EXPECT_EQ(tree(on_c("dst/TREE")), tree(on_c("src/TREE")));
    EXPECT_TRUE(dialogs().empty()) << "nothing to tell";
}

TEST_F(CopyRuns, ProgressShowsBytesAndPercentOnlyWithAnExpectedSize) {
    HWND dialog = create_progress_dialog("COPYINFO", quiet_dialog);
    ASSERT_NE(dialog, nullptr);
    auto shown = [&] {
        char text[64] = {};
        GetDlgItemTextA(dialog, 403, text, sizeof text);
        return std::string(text);
    };
    set_cancel(false);
    EXPECT_EQ(CopyCallBack(LPARAM(dialog), FSCB_TRANSFER_START, 0, 200), 0);
    EXPECT_EQ(CopyCallBack(LPARAM(dialog), FSCB_PROGRESS, 0, 50), 0);
    EXPECT_EQ(shown(), "50 - 25%");
    EXPECT_EQ(CopyCallBack(LPARAM(dialog), FSCB_DIRECTORY, LPARAM("C:\\SRC"), 0), 0);
    set_cancel(true);
    EXPECT_EQ(CopyCallBack(LPARAM(dialog), FSCB_POLL, 0, 0), FSERR_CANCELLED);
    set_cancel(false);
    DestroyWindow(dialog);
}

TEST(CopyPolicy, DecisionsByOptionAndError) {
    const struct {
        IllegalNames illegal;
        ExistingNames existing;
        CopyRunFlags flags;
        int error;
        int reply;
        bool ask;
    } cases[] = {
        {IllegalNames::Skip, ExistingNames::Prompt, {}, FSERR_BADNAME, FSCB_SKIP, false},
        {IllegalNames::Prompt, ExistingNames::Prompt, {}, FSERR_BADNAME, 0, true},
        {IllegalNames::Prompt,
         ExistingNames::Prompt,
         {true, false},
         FSERR_BADNAME,
         FSCB_RENAME,
         false},
        {IllegalNames::Prompt,
         ExistingNames::Prompt,
         {false, true},
         FSERR_EXIST,
         FSCB_RENAME,
         false},
        {IllegalNames::Prompt, ExistingNames::Overwrite, {}, FSERR_EXIST, FSCB_OVERWRITE, false},
        {IllegalNames::Prompt, ExistingNames::Prompt, {}, FSERR_ACCES, FSERR_ACCES, false},
        {IllegalNames::Prompt, ExistingNames::Prompt, {}, 0, 0, false},
    };
    for (const auto& c : cases) {
        const NameDecision d =
            decide_name_problem({false, c.illegal, c.existing}, c.flags, c.error, "A.TXT");
        EXPECT_EQ(d.reply, c.reply) << c.error;
        EXPECT_EQ(d.ask, c.ask) << c.error;
    }
}

} // namespace
} // namespace zlkfmg32
