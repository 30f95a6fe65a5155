// The uninstall relauncher: its command line, the copy of itself it starts from the temporary
// directory (with the product's or the install folder's file, or none), the engine's run in the
// Windows directory, the restart message only when the log is gone, and that it deletes
// nothing but its own copy. The engine and the product's program file are stand-in scripts
// that record how they were started.
#include "relauncher.h"
#include "uninstall_command.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

constexpr const char* engine_line = "C:\\KVT\\uninst.exe -f\"C:\\KVT\\uninst.log\"";
constexpr const char* restart_text =
    "To complete uninstallation of LAN Farlane Pro,\nplease restart your PC now.";

std::string root() {
    return kvt::testing::root_dir();
}

// A script at a path below the root that appends "name|$PWD|command line" to the record and
// runs `then` afterwards.
void stand_in(const std::string& relative, const std::string& name, const std::string& then = "") {
    kvt::testing::write_root_file(relative, "#!/bin/sh\nprintf '%s|%s|%s\\n' " + name +
                                                " \"$PWD\" \"$KVT_CMDLINE\" >> '" + root() +
                                                "/record.txt'\n" + then);
    ::chmod((root() + "/" + relative).c_str(), 0755);
}

std::string record(int wait_ms = 5000) {
    for (int waited = 0; waited < wait_ms; waited += 20) {
        std::string text = kvt::testing::read_file(root() + "/record.txt");
        if (!text.empty()) return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
}

bool exists(const char* dos_path) {
    return GetFileAttributesA(dos_path) != INVALID_FILE_ATTRIBUTES;
}

rmkvt::Places places() {
    rmkvt::Places p = rmkvt::system_places();
    p.own_path = "C:\\KVT\\rmkvt.exe";
    return p;
}

TEST(UninstallCommand, FormsAndTheLogOption) {
    struct Case {
        const char* line;
        bool relaunch;
        const char* engine;
        const char* log;
        const char* source;
    };
    const Case cases[] = {
        {"1 uninst.exe -f\"C:\\KVT\\uninst.log\"", true, "uninst.exe -f\"C:\\KVT\\uninst.log\"",
         "C:\\KVT\\uninst.log", "C:\\KVT"},
        {"1   uninst.exe -f\"C:\\A B\\x.log\"", true, "uninst.exe -f\"C:\\A B\\x.log\"",
         "C:\\A B\\x.log", "C:\\A B"},
        {"uninst.exe -f\"D:\\P\\u.log\"", false, "-f\"D:\\P\\u.log\"", "D:\\P\\u.log", "D:\\P"},
        // A shell's words joined into one line: the quotes around the path come escaped.
        {"1 C:\\KVT\\uninst.exe \"-f\\\"C:\\KVT\\uninst.log\\\"\"", true,
         "C:\\KVT\\uninst.exe \"-f\\\"C:\\KVT\\uninst.log\\\"\"", "C:\\KVT\\uninst.log", "C:\\KVT"},
        // Without "-f" the text from the third character on stands in for the log's.
        {"1 C:\\X\\run.exe", true, "C:\\X\\run.exe", "C:\\X\\run.ex", "C:\\X"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rmkvt::is_relaunch(c.line), c.relaunch) << c.line;
        EXPECT_EQ(rmkvt::engine_command(c.line), c.engine) << c.line;
        EXPECT_EQ(rmkvt::log_path(c.line), c.log) << c.line;
        EXPECT_EQ(rmkvt::source_directory(c.line), c.source) << c.line;
    }
}

struct RelaunchCase {
    const char* name;
    const char* product_copy; // where the product's rmkvt.exe is, or null
    const char* expected;     // who was started
};

class Relaunch : public ::testing::TestWithParam<RelaunchCase> {};

// "1 engine -f"log"" starts the temporary copy with the command line less its "1 ", or the
// engine itself when there is nothing to copy; it does not wait.
TEST_P(Relaunch, StartsTheTemporaryCopyOrTheEngine) {
    const RelaunchCase& c = GetParam();
    if (c.product_copy) stand_in(c.product_copy, "copy");
    stand_in("c/KVT/uninst.exe", "engine");
    rmkvt::Places p = places();
    std::string copy = rmkvt::relaunch(std::string("1 ") + engine_line, p);
    std::string expected = std::string(c.expected) + "|";
    if (c.product_copy) {
        EXPECT_EQ(copy, p.temp_directory + "rmkvt.exe");
        expected += "*|" + copy + " " + engine_line + "\n";
    } else {
        EXPECT_EQ(copy, "");
        expected += "*|" + std::string(engine_line) + "\n";
    }
    std::string seen = record();
    // The working directory is the caller's; compare the rest.
    size_t first = seen.find('|'), second = seen.find('|', first + 1);
    ASSERT_NE(second, std::string::npos) << seen;
    EXPECT_EQ(seen.substr(0, first + 1) + "*" + seen.substr(second), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, Relaunch,
    ::testing::Values(RelaunchCase{"ProductDirectory", "c/KVT/rmkvt.exe", "copy"},
                      RelaunchCase{"InstallFolder", "c/KVT/install/rmkvt.exe", "copy"},
                      RelaunchCase{"NoCopy", nullptr, "engine"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RunCase {
    const char* name;
    bool engine_deletes_log;
    bool restart_shown;
};

class Run : public ::testing::TestWithParam<RunCase> {};

TEST_P(Run, WaitsForTheEngineAndAsksForARestartOnlyWhenTheLogIsGone) {
    const RunCase& c = GetParam();
    kvt::testing::write_root_file("c/KVT/uninst.log", "log\n");
    stand_in("c/KVT/uninst.exe", "engine",
             c.engine_deletes_log ? "sleep 0.2\nrm -f '" + root() + "/c/KVT/uninst.log'\n" : "");
    kvt::testing::answer_with_button(restart_text, IDOK);
    ASSERT_TRUE(rmkvt::run_uninstall(engine_line, places()));
    auto shown = kvt::testing::shown_dialogs();
    ASSERT_EQ(shown.size(), c.restart_shown ? 1u : 0u);
    if (c.restart_shown) {
        EXPECT_EQ(shown[0].caption, "Uninstall LAN Farlane Pro");
        EXPECT_TRUE(shown[0].message_box_type & MB_ICONWARNING);
    }
    std::string seen = record(100);
    EXPECT_EQ(seen, "engine|" + root() + "/c/WINDOWS|" + engine_line + "\n")
        << "started in the Windows directory and finished before the check";
}

INSTANTIATE_TEST_SUITE_P(Logs, Run,
                         ::testing::Values(RunCase{"LogDeleted", true, true},
                                           RunCase{"LogLeft", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program as the uninstall entry starts it: the command line after the program's name is
// the relaunch form.
TEST(RelauncherProgram, RelaunchesFromTheCommandLine) {
    stand_in("c/KVT/rmkvt.exe", "copy");
    std::string line = std::string("RMKVT.EXE 1 ") + engine_line;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started));
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    std::string seen = record();
    EXPECT_EQ(seen.substr(0, 5), "copy|");
    EXPECT_NE(seen.find("rmkvt.exe " + std::string(engine_line)), std::string::npos) << seen;
}

// The temporary copy removes itself after its run; the product's files stay.
TEST(RunAsTheCopy, DeletesOnlyItsOwnCopy) {
    rmkvt::Places p = places();
    std::string copy = p.temp_directory + "rmkvt.exe";
    kvt::testing::write_root_file("c/KVT/seed", "the running copy\n");
    ASSERT_TRUE(CopyFileA("C:\\KVT\\seed", copy.c_str(), FALSE));
    p.own_path = copy;
    kvt::testing::write_root_file("c/KVT/uninst.log", "log\n");
    kvt::testing::write_root_file("c/KVT/rmkvt.exe", "product copy\n");
    stand_in("c/KVT/uninst.exe", "engine");
    rmkvt::run_relauncher(engine_line, p);
    EXPECT_FALSE(exists(copy.c_str()));
    for (const char* kept : {"C:\\KVT\\uninst.log", "C:\\KVT\\rmkvt.exe", "C:\\KVT\\uninst.exe"})
        EXPECT_TRUE(exists(kept)) << kept;
    // Run from the product directory, nothing at all is deleted.
    rmkvt::run_relauncher(engine_line, places());
    EXPECT_TRUE(exists("C:\\KVT\\rmkvt.exe"));
}

} // namespace
