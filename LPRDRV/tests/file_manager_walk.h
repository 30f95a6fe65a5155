// What the walks of printing from the file manager share: the built program started in C:\tree
// of a fresh root whose KVTPRO.INI holds the walk's network settings, on a private X server (with
// or without a window manager), its screen kept when the walk fails.
#pragma once

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#ifndef ZLKFMG32_PROGRAM
#error "ZLKFMG32_PROGRAM names the built file manager"
#endif
#ifndef LPR_TEST_OUTPUT_DIR
#error "LPR_TEST_OUTPUT_DIR names where a failed walk's screen is kept"
#endif

namespace lpr_testing {

class FileManagerWalk : public kvt::testing::WalkTest {
  protected:
    // The display started, C:\tree holding letter.txt with `letter` (none when it is empty), the
    // settings written, and the file manager started in C:\tree; a failed walk's screen goes to
    // `shot`_bare.ppm or `shot`_wm.ppm.
    void start_file_manager(const std::string& settings, const std::string& letter,
                            const std::string& shot) {
        ASSERT_NO_FATAL_FAILURE(start_display());
        x = &display.input();
        tree = root.path() + "/c/tree";
        std::filesystem::create_directories(root.path() + "/c/WINDOWS");
        std::filesystem::create_directories(tree);
        if (!letter.empty()) std::ofstream(tree + "/letter.txt", std::ios::binary) << letter;
        std::ofstream(settings_path(), std::ios::binary) << settings;
        // The file manager opens the directory it starts in.
        char previous[4096] = {};
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(tree.c_str()), 0);
        program.pid = kvt::testing::start_program(ZLKFMG32_PROGRAM, {}, display.display_name(),
                                                  root.path(), desktop.path());
        ASSERT_EQ(chdir(previous), 0);
        ASSERT_GT(program.pid, 0);
        keep = std::make_unique<kvt::testing::ScreenOnFailure>(
            *x, std::string(LPR_TEST_OUTPUT_DIR) + "/" + shot + "_" +
                    (with_window_manager() ? "wm" : "bare") + ".ppm");
    }

    // Waits for a window, puts the pointer over it (without a manager, keys go to the window
    // under the pointer) and waits for the keyboard to be in it.
    unsigned long reach(const std::string& title) {
        using namespace std::chrono_literals;
        const unsigned long window = x->wait_for_window(title, 20s);
        if (!window) return 0;
        const kvt::testing::ScreenRect area = x->area(window);
        x->move_pointer(area.x + area.width / 2, area.y + 8);
        return x->wait_for_focus(window, 10s) ? window : 0;
    }

    std::string settings_path() const { return root.path() + "/c/WINDOWS/KVTPRO.INI"; }
    std::string settings() const { return kvt::testing::file_text(settings_path()); }

    kvt::testing::FreshDirectory root{"lpr-walk-root"}, desktop{"lpr-walk-desk"};
    std::string tree;
    kvt::testing::StartedProgram program;
    kvt::testing::XInput* x = nullptr;
    std::unique_ptr<kvt::testing::ScreenOnFailure> keep;
};

} // namespace lpr_testing
