// SystemTest against a PC described by the test's platform.ini and an X server installation
// laid out in the test's root: the version and display limits, leaving or continuing after a
// note, and the installation found, missing or damaged.
#include "root.h"
#include "survey_fixture.h"

#include <filesystem>

using namespace sysprobe_test;
using kvt::testing::write_root_file;

namespace {

// Each test first describes a PC by rewriting platform.ini and laying out installation files, then
// lets run_survey go through SystemTest with one button pressed on every note. The outcome is
// checked three ways: the returned state, the notes that were shown and the lines in the log. The
// description has to be complete before the run, and the log is closed at its end so that logged()
// reads the finished text.
void describe_pc(int major, int minor, int width, int height) {
    write_root_file("platform.ini", "[Drives]\r\nC=c\r\nZ=/\r\n[Version]\r\nPlatform=NT\r\nMajor=" +
                                        std::to_string(major) +
                                        "\r\nMinor=" + std::to_string(minor) +
                                        "\r\n[Display]\r\nWidth=" + std::to_string(width) +
                                        "\r\nHeight=" + std::to_string(height) + "\r\n");
    // Rewriting the file does not by itself change settings the process has already read, so they
    // are loaded again here.
    kvt::reload_platform_settings();
}

// The X server installed in C:\OMBRIX: its settings file in the Windows directory names the
// directory, which holds the server program.
void install_product(bool with_program) {
    write_root_file("c/WINDOWS/ombrix.ini",
                    "[NVRAM]\r\nunit-installation-directory=C:\\OMBRIX\\\r\n");
    // Without the program the settings still point to C:\OMBRIX, which is the damaged
    // installation. Two bytes are enough for the program to be accepted as present.
    if (with_program) write_root_file("c/OMBRIX/OMBSRV.EXE", "MZ");
}

bool logged(const std::string& line) {
    // This matches anywhere in the log and says nothing about order; the leading spaces and CR LF
    // in the searched text are what tie it to a whole line.
    return log_contents().find(line) != std::string::npos;
}

struct Survey {
    int state;
    std::vector<SeenNote> notes;
};

Survey run_survey(int press, bool expect_installed) {
    Survey s;
    answer_notes(press, s.notes);
    EXPECT_GE(OpenLogFile(log_path), 0);
    s.state = SystemTest(nullptr, expect_installed);
    // The log is already open, so OpenLogFile just hands back its handle for closing.
    CloseLogFile(OpenLogFile(log_path));
    return s;
}

} // namespace

TEST(SystemTest, AnInstalledPcPassesAndLogsEachTest) {
    // The display is exactly the minimum size, which must still pass.
    describe_pc(4, 0, 640, 480);
    install_product(true);
    // The button is Exit Survey, so an unexpected note would also turn the state into
    // SURVEY_FAILED.
    Survey s = run_survey(1706, true);
    EXPECT_EQ(s.state, SURVEY_PASSED);
    EXPECT_TRUE(s.notes.empty());
    std::string log = log_contents();
    // Searching backwards from position 0 can match at the very start alone, so the banner has to
    // be the log's first text.
    EXPECT_EQ(log.rfind("*** PC-Ombrix Configuration Survey 4.0 started ", 0), 0u) << log;
    // describe_pc sets neither CPU nor mouse, so those two lines rest on what the platform reports
    // without such settings.
    for (const char* line :
         {"    Windows version 4.00\r\n", "    Windows NT detected\r\n",
          "    Display is 640x480 (minimum is 640x480)\r\n",
          "Operating System Test completed\r\n\r\n", "Resources Test\r\n",
          "    CPU is a Pentium\r\n", "    mouse has 3 buttons (mouse is required)\r\n",
          "    PC-Ombrix installed in C:\\OMBRIX\\\r\n",
          "Installed Software Test completed\r\n\r\n",
          "*** PC-Ombrix Configuration Survey passed "})
        EXPECT_TRUE(logged(line)) << line << "\n" << log;
}

TEST(SystemTest, VersionAndDisplayLimits) {
    struct Case {
        int major, minor, width, height;
        const char* note; // the note's caption, or "" for none
    };
    // The cases sit on either side of the limits: 3.10 is below the required 3.50 and 3.50 itself
    // passes, while 639 and 479 each miss the minimum by one pixel in one direction. Each faulty
    // case breaks one limit, so one note is expected.
    const Case cases[] = {
        {3, 10, 1024, 768, "Unsupported Windows Version"},
        {3, 50, 1024, 768, ""},
        {4, 0, 639, 480, "Inadequate Display Resolution"},
        {4, 0, 640, 479, "Inadequate Display Resolution"},
    };
    for (const Case& c : cases) {
        // The last round's answer still refers to that round's notes, so it is removed before
        // run_survey registers a new one.
        kvt::testing::clear_dialog_answers();
        DeleteFileA(log_path);
        describe_pc(c.major, c.minor, c.width, c.height);
        install_product(true);
        Survey s = run_survey(1704, true); // Continue
        std::string label = std::to_string(c.major) + "." + std::to_string(c.minor) + " " +
                            std::to_string(c.width) + "x" + std::to_string(c.height);
        if (*c.note) {
            ASSERT_EQ(s.notes.size(), 1u) << label;
            EXPECT_EQ(s.notes[0].caption, c.note) << label;
            // Continuing after an error lowers the state to marginal, not failed, and so the later
            // tests still run.
            EXPECT_EQ(s.state, SURVEY_MARGINAL) << label;
            EXPECT_TRUE(logged("*** ERROR: " + std::string(c.note) + " ***"));
            EXPECT_TRUE(logged("Survey marginal ")) << label;
            EXPECT_TRUE(logged("Resources Test\r\n")) << "Continue goes on: " << label;
        } else {
            EXPECT_TRUE(s.notes.empty()) << label;
            EXPECT_EQ(s.state, SURVEY_PASSED) << label;
        }
    }
}

TEST(SystemTest, LeavingAtTheFirstNoteSkipsTheRest) {
    describe_pc(3, 10, 1024, 768);
    install_product(true);
    Survey s = run_survey(1706, true); // Exit Survey
    EXPECT_EQ(s.state, SURVEY_FAILED);
    ASSERT_EQ(s.notes.size(), 1u);
    EXPECT_EQ(s.notes[0].text, "\n\n\nPC-Ombrix has detected that your PC is currently running "
                               "Microsoft Windows Version 3.10.  Microsoft Windows NT Version "
                               "3.5 is required.\n\nPC-Ombrix will not function until this is "
                               "corrected.");
    // The two lines are adjacent: leaving at the version note skips the display check, yet the
    // test still logs its completion.
    EXPECT_TRUE(logged("    Windows version 3.10\r\nOperating System Test completed"));
    EXPECT_FALSE(logged("Resources Test"));
    EXPECT_FALSE(logged("Installed Software Test"));
    EXPECT_TRUE(logged("*** PC-Ombrix Configuration Survey FAILED "));
}

TEST(SystemTest, MissingOrDamagedInstallation) {
    struct Case {
        // expect_installed decides what counts as an error: a missing installation brings a note
        // when one is expected and a plain log line when not, and a complete one that was not
        // expected is logged as already installed.
        bool settings, program, expect_installed;
        const char* line; // logged, or "" when a note is expected
    };
    const Case cases[] = {
        {true, false, true, ""},
        {false, false, true, ""},
        {false, false, false, "    PC-Ombrix is not installed\r\n"},
        {true, true, false, "    PC-Ombrix already installed in C:\\OMBRIX\\\r\n"},
    };
    int index = 0;
    for (const Case& c : cases) {
        kvt::testing::clear_dialog_answers();
        DeleteFileA(log_path);
        // Files stay in the root between rounds. Without this clearing, the second case would
        // still find the settings written by the first.
        std::filesystem::remove_all(kvt::testing::root_dir() + "/c/OMBRIX");
        std::filesystem::remove(kvt::testing::root_dir() + "/c/WINDOWS/ombrix.ini");
        describe_pc(4, 0, 1024, 768);
        if (c.settings) install_product(c.program);
        Survey s = run_survey(1704, c.expect_installed);
        if (*c.line) {
            EXPECT_TRUE(s.notes.empty()) << index;
            EXPECT_TRUE(logged(c.line)) << index;
        } else {
            ASSERT_EQ(s.notes.size(), 1u) << index;
            EXPECT_EQ(s.notes[0].caption, "PC-Ombrix Not Found");
            EXPECT_EQ(s.notes[0].text, "\n\nThe PC-Ombrix installation is missing or damaged."
                                       "\n\nYou might try:\n- Re-installing PC-Ombrix\n\n"
                                       "PC-Ombrix will not function until this is corrected.");
            // The note was answered with Continue, so the survey ends marginal although the
            // product was not found.
            EXPECT_EQ(s.state, SURVEY_MARGINAL);
        }
        ++index;
    }
}
