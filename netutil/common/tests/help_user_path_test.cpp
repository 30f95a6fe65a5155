// Help as a user meets it on a fresh root, where no help file is installed: each program's Help
// command (and Using Help), chosen with the menu's keys on a private X server with and without a
// window manager, opens the help stand-in's window naming the file that is missing, rather than
// nothing at all. One case a program and command.
#include "network_walk.h"
#include "program_runner.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kvt::testing::ScreenRect;
using kvt::testing::TitleMatch;

struct Key {
    const char* keysym;
    bool alt = false;
};

struct HelpCase {
    const char* what;
    const char* program; // in the suite's binary directory
    const char* title;   // its main window's, whole
    std::vector<Key> keys;
    const char* help_file; // the file the stand-in's window names
};

const std::vector<HelpCase>& help_cases() {
    static const std::vector<HelpCase> cases{
        {"Ping's Help...", "echopr32", "Ping", {{"h", true}}, "echopr32.hlp"},
        {"the remote shell's Using Remote Shell", "rmtshl32", "Remote Shell",
         {{"h", true}, {"r"}}, "rmtshl32.hlp"},
        {"the remote shell's Using Help", "rmtshl32", "Remote Shell", {{"h", true}, {"u"}},
         "WINHLP32.HLP"},
        {"the finger client's Using Finger", "usrinf32", "Finger", {{"h", true}, {"f"}},
         "USRINF32.HLP"},
        {"the finger client's Using Help", "usrinf32", "Finger", {{"h", true}, {"u"}},
         "WINHLP32.HLP"},
        {"the LPD panel's Using LPD Print Server", "lpdpanel", "LPD Print Server",
         {{"h", true}, {"u"}}, "LPDPANEL32.HLP"},
    };
    return cases;
}

class HelpUserPath : public netutil_test::NetworkWalk {
  protected:
    HelpUserPath() : NetworkWalk("help_user_path") {}
    void TearDown() override {
        NetworkWalk::TearDown();
        kvt::testing::stop_process(program);
    }
    pid_t program = -1;
};

TEST_P(HelpUserPath, EveryProgramsHelpOpensTheStandInWhenTheFileIsMissing) {
    kvt::testing::XInput& x = display.input();
    for (const HelpCase& c : help_cases()) {
        SCOPED_TRACE(c.what);
        kvt::testing::FreshDirectory root("help-root"), desktop("help-desk");
        program = kvt::testing::start_program(netutil_test::binary_directory() + "/" + c.program,
                                              {}, display.display_name(), root.path(),
                                              desktop.path());
        ASSERT_GT(program, 0);
        const unsigned long window = x.wait_for_window(c.title, 20s, TitleMatch::exact);
        ASSERT_NE(window, 0u) << c.program << " did not open";
        const ScreenRect area = x.area(window);
        x.move_pointer(area.x + area.width / 2, area.y + area.height / 2);
        ASSERT_TRUE(x.wait_for_focus(window, 10s)) << c.program << " did not get the keyboard";
        for (const Key& k : c.keys) x.key(k.keysym, k.alt);
        const std::string help_title = std::string(c.help_file) + " - Help Contents";
        EXPECT_NE(x.wait_for_window(help_title, 20s, TitleMatch::exact), 0u)
            << c.what << " opened nothing and said nothing";
        kvt::testing::stop_process(program);
        program = -1;
        EXPECT_TRUE(x.wait_gone(c.title, 10s, TitleMatch::exact));
        EXPECT_TRUE(x.wait_gone(help_title, 10s, TitleMatch::exact));
    }
}

INSTANTIATE_TEST_SUITE_P(Desktop, HelpUserPath, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
