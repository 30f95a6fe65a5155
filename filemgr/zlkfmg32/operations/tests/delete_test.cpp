// Delete runs with their confirmations, rename runs and Create Directory, on temporary local
// trees through the switch and the local driver, with the dialogs answered as a user would.
#include "delete_run.h"
#include "progress.h"

#include "volume_fixture.h"

#include "testing/dialog_answer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zlkfmg32 {
namespace {

namespace fs = std::filesystem;
using namespace volume_test;
using kvt::testing::DialogAnswer;

// Runs delete, rename and directory creation against a small real tree and checks what is left on
// disk, which questions were asked and which refreshes followed. SetUp installs a fresh host whose
// hooks record their calls in the fixture, builds a folder with two files and two one-file
// directories, and opens it as the current directory. A test registers its dialog answers first,
// since the command under test waits on its dialogs, and then looks at the recorded state and the
// files.
class DeleteRuns : public VolumeTest {
  protected:
    void SetUp() override {
        // Assigning a new host drops hooks left by an earlier test; those would capture a fixture
        // that no longer exists.
        operation_host() = OperationHost{};
        operation_host().resources = GetModuleHandleA(nullptr);
        operation_host().refresh_display = [this](DisplaySide, RefreshMode mode) {
            refreshes.push_back(int(mode));
            return 0;
        };
        operation_host().change_display_directory = [this](const char* path) {
            moved_to = path;
            return 0;
        };
        operation_host().select_entry = [this](const char* name) { selected = name; };
        write_file("w/F1.TXT", "1");
        write_file("w/F2.TXT", "2");
        write_file("w/D1/G1.TXT", "g1");
        write_file("w/D2/G2.TXT", "g2");
        fs = open_local("\\W");
    }
    // Lists modal dialogs only: a message box by its text, another dialog by its template name.
    std::vector<std::string> asked() {
        std::vector<std::string> out;
        for (const auto& d : kvt::testing::shown_dialogs())
            if (d.modal) out.push_back(d.message_box ? d.message : d.template_name);
        return out;
    }
    bool exists(const char* name) { return fs::exists(on_c(std::string("w/") + name)); }

    // The member shares its name with the namespace alias, yet fs::exists still works in this
    // class: looking up a name before :: passes over variables.
    HGLOBAL fs = nullptr;
    std::vector<int> refreshes;
    std::string moved_to, selected;
};

TEST_F(DeleteRuns, YesToAllForFilesStillConfirmsDirectories) {
    // Recursion and both confirmations are on. Button 30 is Yes to All; in the directory question
    // below, 6 is Yes and 7 is No.
    delete_options() = {true, true, true};
    kvt::testing::answer_dialog("DELETEFILE_CONFIRM", [](DialogAnswer& d) { d.press(30); });
    int directory_questions = 0;
    kvt::testing::answer_dialog("DELETEDIR_CONFIRM", [&](DialogAnswer& d) {
        ++directory_questions;
        d.press(d.text(400) == "D1" ? 6 : 7);
    });
    Names names{{"F1.TXT", FSNAME_FILE},
                {"F2.TXT", FSNAME_FILE},
                {"D1", FSNAME_DIRECTORY},
                {"D2", FSNAME_DIRECTORY}};
    EXPECT_EQ(delete_command(fs, names.handle), 0);
    EXPECT_FALSE(exists("F1.TXT"));
    EXPECT_FALSE(exists("F2.TXT"));
    EXPECT_FALSE(exists("D1"));
    // Files come before their directory, so D2 is emptied and then kept.
    EXPECT_FALSE(exists("D2/G2.TXT"));
    EXPECT_TRUE(exists("D2"));
    EXPECT_EQ(directory_questions, 2);
    // One file question: its Yes to All answered the rest, G1.TXT inside D1 included.
    int file_questions = 0;
    for (const auto& a : asked()) file_questions += a == "DELETEFILE_CONFIRM";
    EXPECT_EQ(file_questions, 1);
    EXPECT_EQ(refreshes, std::vector<int>{int(RefreshMode::Delete)});
}

TEST_F(DeleteRuns, AConfirmationLeavesTheDeletingFilesBoxInSight) {
    delete_options() = {false, true, true};
    // Both rectangles are filled while the question is still up, since neither window need exist
    // once the command has returned. If the box is not found, its rectangle stays empty and the
    // height check fails, instead of the overlap test passing for nothing.
    RECT box{}, question{};
    kvt::testing::answer_dialog("DELETEFILE_CONFIRM", [&](DialogAnswer& d) {
        GetWindowRect(FindWindowA(nullptr, "Deleting Files"), &box);
        GetWindowRect(d.hwnd(), &question);
        d.press(7);
    });
    Names names{{"F1.TXT", FSNAME_FILE}};
    EXPECT_GE(delete_command(fs, names.handle), 0);
    ASSERT_GT(box.bottom, box.top) << "no Deleting Files box while asking";
    RECT overlap{};
    EXPECT_FALSE(IntersectRect(&overlap, &box, &question))
        << "the question covers the box from " << overlap.top << " to " << overlap.bottom;
}

TEST_F(DeleteRuns, NoSkipsAndCancelEndsTheRunWithoutAnErrorBox) {
    delete_options() = {false, true, true};
    // No for F1.TXT leaves that file and goes on; Cancel at F2.TXT ends the run, so F3.TXT is not
    // asked about. That makes two questions, three surviving files and a result that is not
    // negative.
    kvt::testing::answer_dialog("DELETEFILE_CONFIRM", [](DialogAnswer& d) {
        d.press(d.text(400) == "F1.TXT" ? 7 : IDCANCEL);
    });
    write_file("w/F3.TXT", "3");
    Names names{{"F1.TXT", FSNAME_FILE}, {"F2.TXT", FSNAME_FILE}, {"F3.TXT", FSNAME_FILE}};
    EXPECT_GE(delete_command(fs, names.handle), 0);
    EXPECT_TRUE(exists("F1.TXT"));
    EXPECT_TRUE(exists("F2.TXT"));
    EXPECT_TRUE(exists("F3.TXT"));
    EXPECT_EQ(asked(), (std::vector<std::string>{"DELETEFILE_CONFIRM", "DELETEFILE_CONFIRM"}));
    EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(DeleteRuns, WithoutConfirmationsOrRecursionDirectoriesStay) {
    // Without recursion D1 is not emptied first, so deleting it fails because G1.TXT is still
    // inside. F1.TXT comes earlier in the list and is gone by then, without a question.
    delete_options() = {false, false, false};
    // The local driver reports a directory that is not empty as -1.
    const std::string failure = "Could not complete delete request. User is not the owner.";
    kvt::testing::answer_with_button(failure, IDOK);
    Names names{{"F1.TXT", FSNAME_FILE}, {"D1", FSNAME_DIRECTORY}};
    EXPECT_LT(delete_command(fs, names.handle), 0);
    EXPECT_EQ(asked(), std::vector<std::string>{failure});
    EXPECT_FALSE(exists("F1.TXT"));
    EXPECT_TRUE(exists("D1/G1.TXT"));
    for (const auto& a : asked()) EXPECT_NE(a, "DELETEFILE_CONFIRM");
}

TEST_F(DeleteRuns, RenameWalksTheNamesAndStopsAtAFailure) {
    std::vector<std::string> yes_enabled;
    kvt::testing::answer_dialog("RENAMEPROMPT", [&](DialogAnswer& d) {
        EXPECT_EQ(d.text(414), "Rename: F1.TXT");
        // Unchanged or empty text leaves Yes disabled.
        yes_enabled.push_back(IsWindowEnabled(GetDlgItem(d.hwnd(), 6)) ? "on" : "off");
        d.set_text(421, "");
        yes_enabled.push_back(IsWindowEnabled(GetDlgItem(d.hwnd(), 6)) ? "on" : "off");
        d.set_text(421, "NEW1.TXT");
        yes_enabled.push_back(IsWindowEnabled(GetDlgItem(d.hwnd(), 6)) ? "on" : "off");
        d.press(6);
    });
    Names one{{"F1.TXT", FSNAME_FILE}};
    EXPECT_EQ(rename_command(fs, one.handle), 0);
    EXPECT_EQ(yes_enabled, (std::vector<std::string>{"off", "off", "on"}));
    EXPECT_TRUE(exists("NEW1.TXT"));
    EXPECT_FALSE(exists("F1.TXT"));
    EXPECT_EQ(last_new_name(), "NEW1.TXT");
    EXPECT_EQ(selected, "NEW1.TXT");
    // The path comes back in the case it has on disk, with a small w, though the volume was opened
    // at \W.
    EXPECT_EQ(moved_to, "C:\\w");

    // A failed rename shows its message and the second name is not offered.
    kvt::testing::clear_dialog_answers();
    int prompts = 0;
    kvt::testing::answer_dialog("RENAMEPROMPT", [&](DialogAnswer& d) {
        ++prompts;
        // F2.TXT already exists, so renaming NEW1.TXT to it fails, and D1, next in the list, gets
        // no prompt.
        d.set_text(421, "F2.TXT");
        d.press(6);
    });
    // The local driver reports a name taken by another file as -1.
    const std::string failure = "Could not rename:  User is not the owner.";
    kvt::testing::answer_with_button(failure, IDOK);
    Names two{{"NEW1.TXT", FSNAME_FILE}, {"D1", FSNAME_DIRECTORY}};
    // Drops what the first rename recorded, so the check at the end counts the failed run alone:
    // one refresh, despite the failure.
    refreshes.clear();
    EXPECT_LT(rename_command(fs, two.handle), 0);
    EXPECT_EQ(prompts, 1);
    for (const auto& d : kvt::testing::shown_dialogs())
        EXPECT_FALSE(d.timed_out) << d.template_name << d.message;
    EXPECT_TRUE(exists("NEW1.TXT"));
    EXPECT_TRUE(exists("D1"));
    EXPECT_EQ(refreshes, std::vector<int>{int(RefreshMode::Rename)});
}

TEST_F(DeleteRuns, MakeDirectoryAndChangeIntoIt) {
    EXPECT_EQ(make_directory(fs, "NEWDIR"), 0);
    EXPECT_TRUE(fs::is_directory(on_c("w/NEWDIR")));
    EXPECT_EQ(refreshes, std::vector<int>{int(RefreshMode::NewDirectory)});
    EXPECT_GE(chdir(fs, "NEWDIR"), 0);
    EXPECT_EQ(pwd(fs), "C:\\w\\NEWDIR");

    kvt::testing::answer_with_button("Could not create directory. User is not the owner.", IDOK);
    // Back to the parent first: inside NEWDIR the same name would still be free, and the second
    // creation would succeed instead of meeting the existing directory.
    ASSERT_GE(chdir(fs, "\\W"), 0);
    EXPECT_LT(make_directory(fs, "NEWDIR"), 0);
    const auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].message.starts_with("Could not create directory. ")) << shown[0].message;
    EXPECT_FALSE(shown[0].timed_out);
}

} // namespace
} // namespace zlkfmg32
