// Both panes drawn on a private X server and written to a PNG beside the tests: a smoke test of
// the buttons, the splitter, the titles, path bars and lists drawn together, not a pixel golden.
#include "file_manager_fixture.h"

#include "resource_ids.h"

#include "testing/xvfb.h"

#include "win/kernel.h"

#include <filesystem>

using namespace fm_test;

namespace {

class FmScreenshot : public FileManagerTest {};

TEST_F(FmScreenshot, TwoLocalPanesBriefAndDetailed) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    prepare("Executable=exe\nText=txt\nShowFileTypes=1\n");
    for (const char* dir : {"docs", "src", "build"})
        std::filesystem::create_directories(kvt::testing::root_dir() + "/c/tree/" + dir);
    for (int i = 0; i < 40; ++i)
        kvt::testing::write_root_file("c/tree/file_" + std::to_string(i) +
                                          (i % 3 ? ".txt" : ".exe"),
                                      std::string(static_cast<size_t>(i) * 10, 'x'));
    // Deep enough that the second display's path bar needs its arrows.
    const std::string deep =
        "docs/a_very_long_directory_name_for_the_path_bar/another_quite_long_directory_name/last";
    kvt::testing::write_root_file("c/tree/" + deep + "/a_rather_long_document_name.txt", "doc");
    kvt::testing::answer_dialog("OPENFS", [](kvt::testing::DialogAnswer& d) { d.press(IDCANCEL); });
    start();
    kvt::testing::answer_dialog("OPENLOCAL", [](kvt::testing::DialogAnswer& d) {
        d.set_text(
            254, "C:\\tree\\docs\\a_very_long_directory_name_for_the_path_bar\\another_quite_long_"
                 "directory_name\\last");
        d.press(IDOK);
    });
    command(IDM_OPENLOCAL);
    command(IDM_DETAILED);
    HWND path = DisplayPathWindow(slot_display(1));
    LPDISPLAY_STATE state = LockDisplayState(path);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->path.flags & PBF_ARROWS) << "the long path should need the arrows";
    UnlockDisplayState(path);
    // The right arrow scrolls the hidden start away as "...".
    SendMessageA(path, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    SendMessageA(path, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    state = LockDisplayState(path);
    EXPECT_EQ(state->path.first_visible, 2);
    UnlockDisplayState(path);
    snapshot_then_finish("file_manager_local.png");
    xvfb.stop();
}

// A fresh root at the program's own first size, then maximised: every button whole inside the
// client area, and the button column painted like the rest of the window.
TEST_F(FmScreenshot, FirstSizeAndMaximisedShowTheWholeButtonColumn) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    kvt::testing::Xvfb xvfb;
    std::string why;
    ASSERT_TRUE(xvfb.start_as_display(&why)) << why;
    std::filesystem::create_directories(kvt::testing::root_dir() + "/c/tree/sub");
    SetCurrentDirectoryA("C:\\tree");
    kvt::testing::answer_with_button("OPENFS", IDCANCEL);
    start();
    RECT window{};
    GetWindowRect(Program().hMain, &window);
    EXPECT_EQ(window.right - window.left, 500);
    EXPECT_EQ(window.bottom - window.top, 300);
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised);
        if (maximised) ShowWindow(Program().hMain, SW_MAXIMIZE);
        pump();
        RECT client{};
        GetClientRect(Program().hMain, &client);
        for (HWND button : Program().hButtons) {
            RECT r{};
            GetWindowRect(button, &r);
            MapWindowPoints(nullptr, Program().hMain, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.bottom, client.bottom) << "a button is cut off at the bottom";
            EXPECT_LE(r.right, client.right);
        }
    }
    snapshot_then_finish("file_manager_maximised.png");
    xvfb.stop();
}

} // namespace
