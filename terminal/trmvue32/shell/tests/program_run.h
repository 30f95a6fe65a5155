// The terminal program run inside a test's own process: a settings file naming the shipped
// tables and the profile directory, Cancel for the Open Session dialog, and the test's body
// run from a timer in the program's own message loop.
#pragma once

#include "terminal_main.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>

namespace trmvue32::test_support {

// A Linux directory as the program names it: "Z:" and the path with backslashes.
inline std::string dos_path(const std::string& linux_path) {
    std::string out = "Z:";
    for (char c : linux_path) out += c == '/' ? '\\' : c;
    return out;
}

class ProgramRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                      "[Paths]\nKVT_CFG=" + dos_path(TRMVUE32_CONFIG_DIR) +
                                          "\nPROFILE=C:\\PROFILES\n");
        kvt::testing::write_root_file("c/PROFILES/.keep", "");
        kvt::testing::set_unanswered_limit(std::chrono::seconds(10));
        kvt::testing::answer_with_button("#804", IDCANCEL);
    }
    // Runs the program with no host; the body runs from a timer in its loop.
    void run(std::function<void()> body) {
        static std::function<void()> stored;
        stored = std::move(body);
        step_ = &stored;
        SetTimer(nullptr, 0, 50, &ProgramRunTest::tick);
        EXPECT_EQ(TerminalMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW), 0);
    }

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        (*step_)();
    }
    static inline std::function<void()>* step_ = nullptr;
};

} // namespace trmvue32::test_support
