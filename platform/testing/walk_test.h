// The frame of every walk: a test run once without and once with a window manager (its
// parameter) on a display of its own, and the programs it starts ended before that display.
#pragma once

#include "testing/walk_display.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

namespace kvt::testing {

class WalkTest : public ::testing::TestWithParam<bool> {
  protected:
    bool with_window_manager() const { return GetParam(); }

    // Starts the display (openbox on it when the parameter asks); a part that does not come
    // up fails the test. Call it through ASSERT_NO_FATAL_FAILURE.
    void start_display();

    // Declared first, so that whatever a derived walk keeps ends before the display.
    WalkDisplay display;
};

// The cases' names: "WithWindowManager" and "WithoutWindowManager".
std::string window_manager_case(const ::testing::TestParamInfo<bool>& info);

// A program the walk started, ended (if it still runs) when the object goes.
struct StartedProgram {
    pid_t pid = -1;
    ~StartedProgram();
};

} // namespace kvt::testing
