// The shell driving the operations and profiles: the Copy and Delete buttons, the start-up's
// command-line profiles and DOSPROF.PRF.
#include "file_manager_fixture.h"

#include "profile_files.h"
#include "resource_ids.h"
#include "testing/about_box.h"

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/user.h"

#include <filesystem>

using namespace fm_test;

namespace {

class FmWiring : public FileManagerTest {
  protected:
    static std::string on_c(const std::string& relative) {
        return kvt::testing::root_dir() + "/c/" + relative;
    }
};

// Help > About names the file manager from its own version block and shows its icon, not the
// utility library's defaults ("About Utilities", no product).
TEST_F(FmWiring, TheAboutBoxNamesTheFileManagerAndShowsItsIcon) {
    const auto seen = kvt::testing::read_about_box("About Zelkor FTP");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    command(IDM_ABOUT);
    EXPECT_EQ(seen->caption, "About Zelkor FTP");
    EXPECT_EQ(seen->product, "Zelkor FTP");
    EXPECT_EQ(seen->row_name, "ZLKFMG32.EXE");
    EXPECT_EQ(seen->row_version, ": 4.0");
    EXPECT_GT(seen->icon_pixels, 50) << "no icon shown";
}

TEST_F(FmWiring, CopyButtonCopiesTheSelectionIntoTheOtherDisplaysDirectory) {
    prepare();
    std::filesystem::create_directories(on_c("tree/target"));
    std::string bytes;
    for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
    kvt::testing::write_root_file("c/tree/data.bin", bytes);
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    kvt::testing::answer_dialog("OPENLOCAL", [](kvt::testing::DialogAnswer& d) {
        d.set_text(254, "C:\\tree\\target");
        d.press(IDOK);
    });
    command(IDM_OPENLOCAL);
    ASSERT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    // Back to the first display; its first entry (the directory "target") moves to data.bin.
    SendMessageA(Program().slots[0].frame, WM_MOUSEACTIVATE, 0, 0);
    HWND first = slot_display(0);
    key(DisplayListWindow(first), VK_END);
    ASSERT_EQ(display_names(first, true), (std::vector<std::string>{"target", "*data.bin"}));
    command(IDB_COPY);
    EXPECT_EQ(kvt::testing::read_file(on_c("tree/target/data.bin")), bytes) << shown_summary();
    EXPECT_EQ(display_names(slot_display(1)), (std::vector<std::string>{"data.bin"}));
}

TEST_F(FmWiring, DeleteButtonReportsAFailedDeleteOnce) {
    prepare("ConfirmFileDelete=0\nConfirmDirDelete=0\n");
    kvt::testing::write_root_file("c/tree/full/inner.txt", "kept");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    ASSERT_EQ(display_names(slot_display(0), true), (std::vector<std::string>{"*full"}));
    // Without recursive delete the directory is not emptied, so its removal fails.
    const std::string failure = "Could not complete delete request. User is not the owner.";
    kvt::testing::answer_with_button(failure, IDOK);
    command(IDB_DELETE);
    int shown = 0;
    for (const auto& d : kvt::testing::shown_dialogs()) shown += d.message == failure;
    EXPECT_EQ(shown, 1) << shown_summary();
    EXPECT_TRUE(std::filesystem::exists(on_c("tree/full/inner.txt")));
}

TEST_F(FmWiring, AMissingCommandLineProfileIsRefusedOnceAndTheLocalDriveStillOpens) {
    prepare();
    kvt::testing::answer_with_button("The specified file is not a valid FTP profile.", IDOK);
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start("NOSUCH");
    int refused = 0;
    for (const auto& d : kvt::testing::shown_dialogs())
        refused += d.message.find("not a valid FTP profile") != std::string::npos;
    EXPECT_EQ(refused, 1) << shown_summary();
    EXPECT_EQ(Program().nOpenFileSystems, 1);
    EXPECT_EQ(display_path(slot_display(0)), "C:\\tree");
}

TEST_F(FmWiring, DosProfileOpensItsFirstDrivesWhileADisplayIsFree) {
    prepare();
    // C: and Z: exist on the platform's default drive table; E: is never tried.
    ASSERT_GT(zlkfmg32::write_dos_profile(nullptr, zlkfmg32::dos_profile_path().c_str(), "CZE"), 0);
    start();
    EXPECT_EQ(Program().nOpenFileSystems, 2) << shown_summary();
    EXPECT_EQ(display_path(slot_display(0)).substr(0, 2), "C:");
    EXPECT_EQ(display_path(slot_display(1)).substr(0, 2), "Z:");
    EXPECT_EQ(main_title(), "Zelkor FTP - (C:)(Z:)");
    // With both displays bound, OPENFS is not offered.
    for (const auto& d : kvt::testing::shown_dialogs()) EXPECT_NE(d.template_name, "OPENFS");
}

} // namespace
