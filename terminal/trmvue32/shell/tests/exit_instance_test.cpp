// The program's end: the code-set library that start-up bound is let go again, its contexts
// destroyed and the library freed, once the message loop ends.
#include "app_state.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "resource_ids.h"
#include "tests/program_run.h"

#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifndef STAND_IN_DADU32_DIR
#error "STAND_IN_DADU32_DIR names the stand-in code-set library's directory"
#endif

namespace {

using namespace trmvue32;

class ExitInstanceTest : public test_support::ProgramRunTest {
  protected:
    void SetUp() override {
        ProgramRunTest::SetUp();
        setenv("KVT_LIBPATH", STAND_IN_DADU32_DIR, 1);
    }
    // The environment is process-wide, so a value left set would reach later tests.
    void TearDown() override { unsetenv("KVT_LIBPATH"); }
};

TEST_F(ExitInstanceTest, TheCodeSetLibraryBoundAtStartUpIsFreedAtTheEnd) {
    bool loaded_while_running = false;
    bool module_while_running = false;
    // Sampled from the timer inside the message loop, because by the time run() returns
    // TerminalMain has already ended.
    run([&] {
        loaded_while_running = EmuWiredServices().code_sets().loaded();
        // GetModuleHandleA adds no reference, so this check cannot itself keep the library loaded.
        module_while_running = GetModuleHandleA("DADU32.DLL") != nullptr;
        PostMessageA(app().main_window, WM_COMMAND, IDM_EXIT, 0);
    });
    EXPECT_TRUE(loaded_while_running) << "start-up did not bind the stand-in library";
    EXPECT_TRUE(module_while_running);
    // The program's flag, the service and the process's module list are checked separately, since
    // clearing a flag alone would not unload the library.
    EXPECT_FALSE(app().code_sets_loaded);
    EXPECT_FALSE(EmuWiredServices().code_sets().loaded());
    EXPECT_EQ(GetModuleHandleA("DADU32.DLL"), nullptr) << "the library stays loaded";
}

} // namespace
