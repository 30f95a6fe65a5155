// The setup launcher as a user meets it: a private copy of the distribution medium (the built
// program with an install folder per language, English and German holding a stand-in engine
// that records where it was started, French only a text file), the program started from a
// fresh root and desktop on a private X server, with and without a window manager. The screen
// shows the logo with French disabled; a real click on German starts German's engine in its
// folder, and the launcher ends.
#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <csignal>
#include <sys/wait.h>

#ifndef GOSETUP_PROGRAM
#error "GOSETUP_PROGRAM names the built program"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;

// The client area starts below the caption and inside the frame; the buttons' places on the
// 500x300 logo are those of the layout for 80x40 buttons (gx = 36, gy = 28).
constexpr int client_left = 3, client_top = 21;
ScreenRect button_at(int x, int y) {
    return {client_left + x, client_top + y, 80, 40};
}
const ScreenRect english = button_at(21, 28), french = button_at(137, 28),
                 german = button_at(369, 28), cancel = button_at(152, 164);

using kvt::testing::file_text;

void write_engine(const std::string& folder, const std::string& record) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/_setup.exe") << "#!/bin/sh\necho \"$PWD\" > '" << record << "'\n";
    std::filesystem::permissions(folder + "/_setup.exe", std::filesystem::perms::owner_all);
}

using LauncherUserPath = kvt::testing::WalkTest;

TEST_P(LauncherUserPath, FrenchIsDisabledAndAClickOnGermanStartsItsEngineInItsFolder) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(start_display());
    kvt::testing::XInput& x = display.input();
    kvt::testing::FreshDirectory root("gs-root"), desktop("gs-desk"), medium("gs-medium");
    const std::string program = medium.path() + "/gosetup";
    std::filesystem::copy_file(GOSETUP_PROGRAM, program);
    write_engine(medium.path() + "/install/english", medium.path() + "/ran-english");
    write_engine(medium.path() + "/install/deutsch", medium.path() + "/ran-deutsch");
    std::filesystem::create_directories(medium.path() + "/install/francais");
    std::ofstream(medium.path() + "/install/francais/readme.txt") << "no engine here\n";
    // The libraries it loads by name (the 3-D controls) are the build's.
    ::setenv("KVT_LIBPATH", std::filesystem::path(GOSETUP_PROGRAM).parent_path().c_str(), 1);
    kvt::testing::StartedProgram launcher{kvt::testing::start_program(
        program, {}, display.display_name(), root.path(), desktop.path())};
    ASSERT_GT(launcher.pid, 0);

    const unsigned long window = x.wait_for_window("LAN Farlane Pro for Windows 95/NT", 20s);
    ASSERT_NE(window, 0u) << "the launcher did not open";
    const ScreenRect area = x.area(window);
    ASSERT_EQ(area.width, 2 * client_left + 500) << "the client area is not the logo's size";
    // An enabled button's label is navy; a disabled one's is grey, etched in white. The
    // buttons paint one by one: the look is read once all four show a label and nothing is
    // left unpainted.
    kvt::testing::Screenshot shot;
    auto label_is_navy = [&](const ScreenRect& button) {
        return kvt::testing::share_of(shot, button, 0x000080) > 0.01;
    };
    auto label_is_etched = [&](const ScreenRect& button) {
        return kvt::testing::share_of(shot, button, 0xFFFFFF) > 0.01;
    };
    kvt::testing::eventually([&] {
        shot = kvt::testing::capture(x, area);
        return label_is_navy(english) && label_is_navy(german) && label_is_navy(cancel) &&
               (label_is_navy(french) || label_is_etched(french)) &&
               kvt::testing::faults_of_look(shot, false).empty();
    });
    EXPECT_TRUE(label_is_navy(english));
    EXPECT_TRUE(label_is_navy(german));
    EXPECT_TRUE(label_is_navy(cancel));
    EXPECT_TRUE(label_is_etched(french) && !label_is_navy(french))
        << "French has no engine but is not shown disabled";
    for (const std::string& fault : kvt::testing::faults_of_look(shot, false))
        ADD_FAILURE() << fault;
    if (HasFailure())
        shot.save_ppm(std::string(LAUNCHER_TEST_OUTPUT_DIR) + "/launcher_user_path.ppm");

    x.click(area.x + french.x + 40, area.y + french.y + 20);
    x.click(area.x + german.x + 40, area.y + german.y + 20);
    EXPECT_TRUE(kvt::testing::eventually([&] {
        return file_text(medium.path() + "/ran-deutsch") != "";
    })) << "the click on German started nothing";
    EXPECT_EQ(file_text(medium.path() + "/ran-deutsch"), medium.path() + "/install/deutsch\n");
    int status = 0;
    EXPECT_TRUE(kvt::testing::eventually([&] {
        return ::waitpid(launcher.pid, &status, WNOHANG) == launcher.pid;
    })) << "the launcher did not end after the choice";
    launcher.pid = -1;
    EXPECT_FALSE(std::filesystem::exists(medium.path() + "/ran-english"));
}

// One launcher at a time, only while it lives: a second start ends at once with the first
// still shown; once the first is killed (SIGKILL: nothing of it ends its marker), the next start
// shows the launcher again.
TEST_P(LauncherUserPath, OneLauncherAtATimeAndAfterAKillTheNextStartRuns) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(start_display());
    kvt::testing::XInput& x = display.input();
    kvt::testing::FreshDirectory root("gs-root"), desktop("gs-desk"), medium("gs-medium");
    const std::string program = medium.path() + "/gosetup";
    std::filesystem::copy_file(GOSETUP_PROGRAM, program);
    write_engine(medium.path() + "/install/english", medium.path() + "/ran-english");
    ::setenv("KVT_LIBPATH", std::filesystem::path(GOSETUP_PROGRAM).parent_path().c_str(), 1);
    const std::string caption = "LAN Farlane Pro for Windows 95/NT";
    auto start = [&] {
        return kvt::testing::start_program(program, {}, display.display_name(), root.path(),
                                           desktop.path());
    };
    auto ended = [](pid_t pid) {
        int status = 0;
        return kvt::testing::eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    };

    kvt::testing::StartedProgram first{start()};
    ASSERT_GT(first.pid, 0);
    ASSERT_NE(x.wait_for_window(caption, 20s), 0u) << "the launcher did not open";
    kvt::testing::StartedProgram second{start()};
    ASSERT_GT(second.pid, 0);
    EXPECT_TRUE(ended(second.pid)) << "a second launcher runs beside the first";
    second.pid = -1;
    EXPECT_TRUE(x.has_window(caption)) << "the first launcher went";

    ASSERT_EQ(::kill(first.pid, SIGKILL), 0);
    ASSERT_TRUE(ended(first.pid));
    first.pid = -1;
    ASSERT_TRUE(x.wait_gone(caption, 10s));
    kvt::testing::StartedProgram third{start()};
    ASSERT_GT(third.pid, 0);
    EXPECT_NE(x.wait_for_window(caption, 20s), 0u)
        << "after a launcher was killed, the next start shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Desktop, LauncherUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
