// Test support: the whole file manager started inside the test's process on a temporary tree
// below drive C:, its displays read back as the user sees them, and the OPENFS dialog answered
// for a vsftpd server on loopback.
#pragma once

#include "display.h"
#include "program_state.h"
#include "shell.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "testing/user_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fm_test {

// The names of a display's entries in display order (a "*" marks a selected entry).
std::vector<std::string> display_names(HWND display, bool mark_selected = false);
// The current path a display shows.
std::string display_path(HWND display);
// The display window of slot 0 or 1.
HWND slot_display(int slot);
// Text of the main window's title.
std::string main_title();
// Every dialog and message box shown so far, one per line (for failure messages).
std::string shown_summary();

class FileManagerTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes KVTPRO.INI (with extra settings lines) and makes C:\tree the current directory.
    void prepare(const std::string& settings = "");
    // Starts the program; OPENFS at the end of the start-up is cancelled unless answered.
    void start(const std::string& command_line = "");
    // Answers the next OPENFS with a server on 127.0.0.1:port, anonymous.
    void answer_open_fs(int port, const std::string& directory = "", int os_position = 0);
    // Sends a key down (and up) to a window, as the keyboard would reach it.
    void key(HWND w, UINT vk);
    void command(UINT id);
    void pump();
    // Lets the program paint, writes its main window as a PNG of that name to the tests' output
    // directory, checks that the file holds a picture, and ends the program.
    void snapshot_then_finish(const std::string& png_name);

    bool started_ = false;
};

} // namespace fm_test
