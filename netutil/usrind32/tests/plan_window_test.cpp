// The finger daemon's plan editor in the test's own process: the default text when there is
// no PLAN.TXT and the prompt that saves it, the settings a fresh root is given, and a long plan
// file cut at 4096 bytes.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>

#include "daemon_window.h"
#include "usrind32_ids.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "kvtut32.h"
#include "win/kernel.h"

namespace {

std::string editor_text() {
    std::string text(8192, '\0');
    text.resize(size_t(GetWindowTextA(fingerd::daemon().editor, text.data(), int(text.size()))));
    return text;
}

void close_window() {
    SendMessageA(fingerd::daemon().window, WM_CLOSE, 0, 0);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

std::string status_text() {
    char text[512] = "";
    GetWindowTextA(fingerd::daemon().status, text, sizeof text);
    return text;
}

// No PLAN.TXT: the default plan is shown and served at once, the window says so (no box waits
// before the service starts), and closing asks to save it, into the first directory that can be
// written (C:\OTHER comes first but does not exist).
TEST(PlanWindow, MissingPlanShowsTheDefaultAndAsksToSaveIt) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\OTHER;C:\\CFG\n");
    kvt::testing::write_root_file("c/CFG/readme", "");
    kvt::testing::answer_with_button("Save changes to PLAN.TXT", IDYES);
    ASSERT_TRUE(fingerd::create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
    // The default plan's words each stand apart.
    const std::string shown = editor_text();
    EXPECT_EQ(shown.rfind("No plan information available.\r\n\r\nPlease type in your <name>, "
                          "<Company information>, and",
                          0),
              0u)
        << shown;
    EXPECT_NE(shown.find("by using the menu option <File> <Save Plan>."), std::string::npos)
        << shown;
    EXPECT_EQ(status_text(),
              "Serving the default plan (no PLAN.TXT); Ctrl+S saves it as C:\\CFG\\PLAN.TXT");
    close_window();
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/CFG/PLAN.TXT"), shown);
    std::vector<std::string> boxes;
    for (const auto& dialog : kvt::testing::shown_dialogs()) boxes.push_back(dialog.message);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Save changes to PLAN.TXT"}));
}

// The finger daemon may be the first program started on a fresh root: it makes the settings
// file with its default paths, and the plan is saved under the root, in the user's own
// configuration directory, never in the shipped one beside the programs.
TEST(PlanWindow, OnAFreshRootThePlanIsSavedUnderTheRoot) {
    const std::string settings = kvt::testing::root_dir() + "/c/WINDOWS/KVTPRO.INI";
    ASSERT_FALSE(std::filesystem::exists(settings));
    kvt::testing::answer_with_button("Save changes to PLAN.TXT", IDYES);
    ASSERT_TRUE(fingerd::create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
    EXPECT_NE(kvt::testing::read_file(settings).find("KVT_CFG="), std::string::npos);
    EXPECT_EQ(fingerd::daemon().plan_path, "C:\\KVT\\CONFIG\\PLAN.TXT");
    const std::string shown = editor_text();
    close_window();
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/KVT/CONFIG/PLAN.TXT"), shown);
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string shipped = program;
    shipped = shipped.substr(0, shipped.find_last_of("\\/")) + "\\config\\PLAN.TXT";
    EXPECT_EQ(GetFileAttributesA(shipped.c_str()), INVALID_FILE_ATTRIBUTES) << shipped;
}

TEST(PlanWindow, LongPlanIsCutAndAnUnchangedOneClosesQuietly) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\A;C:\\CFG\n");
    const std::string plan(5000, 'p');
    kvt::testing::write_root_file("c/CFG/PLAN.TXT", plan);
    ASSERT_TRUE(fingerd::create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
    EXPECT_EQ(fingerd::daemon().plan_path, "C:\\CFG\\PLAN.TXT");
    // Only the first 4096 bytes are read (the editor's 4086 limit applies to typing).
    EXPECT_EQ(editor_text(), plan.substr(0, 4096));
    close_window();
    EXPECT_TRUE(kvt::testing::shown_dialogs().empty());
    EXPECT_EQ(kvt::testing::read_file(kvt::testing::root_dir() + "/c/CFG/PLAN.TXT"), plan);
}

// A save that fills the disk (a small tmpfs over the plan's directory, in a mount namespace of
// the test's own) is refused with its warning and leaves the old plan as it was.
TEST(PlanWindow, SaveThatFillsTheDiskKeepsTheOldPlan) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI", "[Paths]\nKVT_CFG=C:\\CFG\n");
    const std::string directory = kvt::testing::root_dir() + "/c/CFG";
    std::filesystem::create_directories(directory);
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs in a mount namespace: " << std::strerror(errno);
    const std::string old_plan = "Office: room 12\r\n";
    kvt::testing::write_root_file("c/CFG/PLAN.TXT", old_plan);
    {
        std::ofstream filler(directory + "/filler", std::ios::binary);
        const std::string block(1024, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    kvt::testing::answer_with_button("Unable to open PLAN.TXT for writing", IDOK);
    kvt::testing::answer_with_button("Save changes to PLAN.TXT", IDNO);
    ASSERT_TRUE(fingerd::create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
    ASSERT_EQ(editor_text(), old_plan);
    SetWindowTextA(fingerd::daemon().editor, std::string(3000, 'n').c_str());
    SendMessageA(fingerd::daemon().window, WM_COMMAND, IDM_SAVE_PLAN, 0);
    EXPECT_EQ(kvt::testing::read_file(directory + "/PLAN.TXT"), old_plan);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"PLAN.TXT", "filler"}));
    close_window();
    std::vector<std::string> boxes;
    for (const auto& dialog : kvt::testing::shown_dialogs()) boxes.push_back(dialog.message);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to open PLAN.TXT for writing",
                                               "Save changes to PLAN.TXT"}));
    ::umount2(directory.c_str(), MNT_DETACH);
}

} // namespace
