// The Print and Print Options dialogs in the running program: the options are written to the
// settings file only when a control was touched, and the bypass flag reaches the printer
// controller's print; the Print dialog offers Selected Area only while a selection exists and
// prints the chosen area on the default file printer.
#include "app_state.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "print_ids.h"
#include "resource_ids.h"
#include "terminal_main.h"
#include "tests/program_run.h"

#include "kvtut32.h"
#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace trmvue32;

// The error code keeps a missing directory from throwing: before the first print it does not
// exist, and the count is 0.
std::size_t printed_jobs() {
    std::size_t jobs = 0;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(kvt::testing::root_dir() + "/printed", ignored)) {
        (void)entry;
        ++jobs;
    }
    return jobs;
}

class PrintDialogsTest : public test_support::ProgramRunTest {
  protected:
    // The default of -1 is no valid setting, so it shows that the key was never written.
    static int setting(const char* key) { return GetProfileIntKVT("HostTermora", key, -1, 0, 0); }
};

TEST_F(PrintDialogsTest, OptionsAreWrittenOnlyWhenTouched) {
    int round = 0;
    std::string first_status;
    // Called each time the dialog opens. The first round presses OK untouched; the second chooses
    // text mode and switches the bypass box on.
    kvt::testing::answer_dialog("Print Options", [&](kvt::testing::DialogAnswer& d) {
        if (++round == 1) {
            first_status = d.text(IDC_PRINT_STATUS);
        } else {
            SendMessageA(d.hwnd(), WM_COMMAND, IDC_PRINT_TEXT, 0);
            SendMessageA(d.hwnd(), WM_COMMAND, IDC_PRINT_BYPASS, 0);
        }
        d.press(IDOK);
    });
    int mode_untouched = 0, bypass_untouched = 0;
    bool bypass_reached_controller = false;
    run([&] {
        // The dialog is modal, so SendMessageA returns only after it has closed and the settings
        // can be read on the next line.
        SendMessageA(app().main_window, WM_COMMAND, IDM_PRINT_OPTIONS, 0);
        mode_untouched = setting("PrintMode");
        bypass_untouched = setting("BypassPrinter");
        SendMessageA(app().main_window, WM_COMMAND, IDM_PRINT_OPTIONS, 0);
        // Read while the program is still running, and checked after it has ended.
        bypass_reached_controller = EmuWiredServices().print_capture().bypass_printer();
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_EQ(round, 2);
    // The status line already carries the help of the button the dialog opened on, here graphics
    // mode.
    EXPECT_EQ(first_status, "Print character colors and attributes");
    EXPECT_EQ(mode_untouched, -1);
    EXPECT_EQ(bypass_untouched, -1);
    EXPECT_EQ(setting("PrintMode"), 1);
    EXPECT_EQ(setting("BypassPrinter"), 1);
    EXPECT_EQ(app().print_mode, 1);
    EXPECT_TRUE(bypass_reached_controller);
}

TEST_F(PrintDialogsTest, SelectedAreaIsOfferedOnlyWithASelection) {
    struct Seen {
        bool selection_enabled = false;
        bool selection_checked = false;
    };
    std::vector<Seen> seen;
    // The first opening has no selection and is cancelled. The second finds Selected Area
    // preselected and picks the screen instead, which counts as a touch.
    kvt::testing::answer_dialog("Print", [&](kvt::testing::DialogAnswer& d) {
        seen.push_back({IsWindowEnabled(GetDlgItem(d.hwnd(), IDC_PRINT_SELECTION)) != FALSE,
                        d.checked(IDC_PRINT_SELECTION) == BST_CHECKED});
        if (seen.size() == 1) {
            d.press(IDCANCEL);
            return;
        }
        SendMessageA(d.hwnd(), WM_COMMAND, IDC_PRINT_SCREEN, 0);
        d.press(IDOK);
    });
    std::size_t jobs_before = 0;
    run([&] {
        jobs_before = printed_jobs();
        SendMessageA(app().main_window, WM_COMMAND, IDM_PRINT, 0);
        // Creates the selection between the two openings, the only thing that differs when the
        // dialog comes up again.
        EmuSelectAll();
        SendMessageA(app().main_window, WM_COMMAND, IDM_PRINT, 0);
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].selection_enabled);
    EXPECT_FALSE(seen[0].selection_checked);
    EXPECT_TRUE(seen[1].selection_enabled);
    EXPECT_TRUE(seen[1].selection_checked);
    EXPECT_EQ(app().print_area, 1);
    // Written because the screen button was pressed: 751 - 750 = 1.
    EXPECT_EQ(setting("PrintSize"), 1);
    // Exactly one more job: the cancelled dialog printed nothing, and OK printed once.
    EXPECT_EQ(printed_jobs(), jobs_before + 1);
}

} // namespace
