// The program run headless on the script files beside this test, without a terminal (the
// command line names only the script): its error boxes, MESSAGE and INPUT dialogs, the Trace
// and Status windows, the control panel's buttons pressed while the script runs, program
// starts, and scripts that are binary, over-long or nested past the parser's limit.
#include "control_panel.h"
#include "cuevan_ids.h"
#include "cuevan_main.h"
#include "processor_state.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using kvt::testing::DialogAnswer;

class ShellRun : public ::testing::Test {
  protected:
    void SetUp() override { kvt::testing::set_unanswered_limit(10s); }

    // Copies a fixture below C:\SCRIPTS and runs the program on it; its exit code.
    int run_fixture(const std::string& name) {
        write_script(name, kvt::testing::read_file(std::string(CUEVAN32_SCRIPTS_DIR) + "/" + name));
        return run_path("C:\\SCRIPTS\\" + name);
    }
    void write_script(const std::string& name, const std::string& text) {
        kvt::testing::write_root_file("c/SCRIPTS/" + name, text);
    }
    int run_path(const std::string& dos_path) {
        const std::string line = std::to_string(dos_path.size()) + " " + dos_path;
        return cuevan::CuevanMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW);
    }

    // Message boxes shown, as "caption|text".
    static std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box) out.push_back(shown.caption + "|" + shown.message);
        return out;
    }
};

TEST_F(ShellRun, SyntaxAndRangeErrorsEndTheRunWithTheirBox) {
    struct Case {
        const char* script;
        const char* box;
    } cases[] = {
        {"syntax_error.sqv", "Script Cuevane|syntax error\nLine Number = 3\n#r = (1 + 2"},
        {"range_error.sqv", "Script Cuevane|Out of range index or value\nLine Number = 3\n"
                            "%a[#i] = 1"},
    };
    for (const Case& c : cases) {
        kvt::testing::clear_dialog_answers();
        kvt::testing::answer_with_button("Script Cuevane", IDOK);
        EXPECT_EQ(run_fixture(c.script), 0);
        // The line after the error never runs: its MESSAGE would be a second box.
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << c.script;
        EXPECT_EQ(shown[0].substr(0, std::string(c.box).size()), c.box);
        EXPECT_FALSE(kvt::testing::shown_dialogs()[0].timed_out);
    }
}

TEST_F(ShellRun, MessageAndInputDialogsGiveTheButtonAndTheText) {
    std::vector<std::string> answers, prompts;
    char password_char = 0;
    kvt::testing::answer_with_button("Go on?", IDYES);
    kvt::testing::answer_dialog("Answer", [&](DialogAnswer& box) {
        answers.push_back(box.shown().message);
        box.press(IDOK);
    });
    kvt::testing::answer_dialog("INPUT_BOX", [&](DialogAnswer& dialog) {
        const std::string caption = dialog.shown().caption;
        prompts.push_back(caption + ":" + dialog.text(IDC_INPUT_PROMPT) + ":" +
                          dialog.text(IDC_INPUT_POSITIVE) + "/" + dialog.text(IDC_INPUT_NEGATIVE));
        if (caption == "Number") {
            EXPECT_EQ(dialog.text(IDC_INPUT_EDIT), "5") << "the default text";
            dialog.set_text(IDC_INPUT_EDIT, "abc");
            dialog.press(IDC_INPUT_POSITIVE);
        } else if (caption == "Secret") {
            password_char = char(
                SendMessageA(GetDlgItem(dialog.hwnd(), IDC_INPUT_EDIT), EM_GETPASSWORDCHAR, 0, 0));
            dialog.set_text(IDC_INPUT_EDIT, "pw");
            dialog.press(IDC_INPUT_POSITIVE);
        } else {
            EXPECT_EQ(GetDlgItem(dialog.hwnd(), IDC_INPUT_EDIT), nullptr) << "YES_NO has no edit";
            dialog.press(IDC_INPUT_NEGATIVE);
        }
    });
    EXPECT_EQ(run_fixture("dialogs.sqv"), 0);
    // MESSAGE gives the system's code (6 Yes); a number that is not one stores -32767; YES_NO
    // asks "prompt value ?" and No gives 2.
    EXPECT_EQ(answers, (std::vector<std::string>{"6", "-32767", "pw", "2"}));
    EXPECT_EQ(prompts,
              (std::vector<std::string>{"Number:How many:OK/Cancel", "Secret:Password:OK/Cancel",
                                        "Confirm:Keep pw ?:&Yes/&No"}));
    EXPECT_EQ(password_char, '*');
    for (const auto& shown : kvt::testing::shown_dialogs()) EXPECT_FALSE(shown.timed_out);
}

} // namespace
