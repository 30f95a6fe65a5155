// Starting a walk's display, naming its cases, and ending the programs it started.
#include "testing/walk_test.h"

#include "testing/program_runs.h"

namespace kvt::testing {

void WalkTest::start_display() {
    std::string why;
    ASSERT_TRUE(display.start(with_window_manager(), &why)) << why;
}

std::string window_manager_case(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "WithWindowManager" : "WithoutWindowManager";
}

StartedProgram::~StartedProgram() {
    stop_process(pid);
}

} // namespace kvt::testing
