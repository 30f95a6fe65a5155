// The uninstall relauncher as a user meets it: a fresh root whose product directory holds a
// copy of the built program, a stand-in uninstall engine (a script that records where it runs
// and removes the uninstall log, as a finished uninstall does) and the log. The product's copy
// is started with the README's command line on a private X server, with and without a window
// manager; the copy it leaves in the temporary directory runs the engine in the Windows
// directory, waits for it, asks for a restart (answered with the Enter key), and removes
// itself.
#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef RMKVT_PROGRAM
#error "RMKVT_PROGRAM names the built program"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;

using kvt::testing::file_text;

using RelauncherUserPath = kvt::testing::WalkTest;

TEST_P(RelauncherUserPath, TheTemporaryCopyRunsTheEngineAsksForARestartAndRemovesItself) {
    if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NO_FATAL_FAILURE(start_display());
    kvt::testing::XInput& x = display.input();
    kvt::testing::FreshDirectory root("rm-root"), desktop("rm-desk");
    const std::string product = root.path() + "/c/KVT";
    std::filesystem::create_directories(product);
    std::filesystem::copy_file(RMKVT_PROGRAM, product + "/rmkvt.exe");
    const std::string record = root.path() + "/record.txt";
    std::ofstream(product + "/uninst.exe")
        << "#!/bin/sh\necho \"$PWD\" >> '" << record << "'\nrm -f '" << product << "/uninst.log'\n";
    std::filesystem::permissions(product + "/uninst.exe", std::filesystem::perms::owner_all);
    std::ofstream(product + "/uninst.log") << "files the install made\n";
    const std::string temporary_copy = root.path() + "/c/TEMP/rmkvt.exe";

    const pid_t relauncher = kvt::testing::start_program(
        product + "/rmkvt.exe", {"1", "C:\\KVT\\uninst.exe", "-f\"C:\\KVT\\uninst.log\""},
        display.display_name(), root.path(), desktop.path());
    ASSERT_GT(relauncher, 0);
    const kvt::testing::StartedProgram end{relauncher};

    const unsigned long box = x.wait_for_window("Uninstall LAN Farlane Pro", 20s);
    ASSERT_NE(box, 0u) << "no restart message; the engine ran in: " << file_text(record);
    EXPECT_EQ(file_text(record), root.path() + "/c/WINDOWS\n")
        << "the engine runs once, in the Windows directory, and has ended before the question";
    EXPECT_TRUE(std::filesystem::exists(temporary_copy)) << "the question comes from the copy";
    const ScreenRect area = x.area(box);
    // Mapped before painted: the look is read once it has settled, or at the bound.
    kvt::testing::Screenshot shot;
    kvt::testing::eventually([&] {
        shot = kvt::testing::capture(x, area);
        return kvt::testing::faults_of_look(shot, false).empty();
    });
    for (const std::string& fault : kvt::testing::faults_of_look(shot, false))
        ADD_FAILURE() << fault;
    if (HasFailure())
        shot.save_ppm(std::string(RELAUNCHER_TEST_OUTPUT_DIR) + "/relauncher_user_path.ppm");

    // Keys go to the window under the pointer when no manager gives the focus.
    x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    ASSERT_TRUE(x.wait_for_focus(box, 10s)) << "the message box did not get the keyboard";
    x.key("Return");
    EXPECT_TRUE(kvt::testing::eventually([&] {
        return !x.has_window("Uninstall LAN Farlane Pro");
    })) << "Enter did not answer the message box";
    EXPECT_TRUE(kvt::testing::eventually([&] { return !std::filesystem::exists(temporary_copy); }))
        << "the temporary copy did not remove itself";
    EXPECT_TRUE(std::filesystem::exists(product + "/rmkvt.exe")) << "only the copy goes";
}

INSTANTIATE_TEST_SUITE_P(Desktop, RelauncherUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
