// Processes: command lines joined, split and handed over verbatim; programs started through
// WinExec and CreateProcess with their exit codes and errors; the environment variables.
#include "command_line.h"
#include "module_search.h"
#include "testing/testing.h"
#include "win/kernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(CommandLine, JoinedArgumentsSplitBack) {
    // Each argument after the plain ones is a quoting hazard: a blank, a quote, backslashes inside
    // and at the end, a tab, an empty argument that would vanish without quotes, and backslashes
    // directly before a quote.
    const std::vector<std::string> arguments = {
        "prog",    "plain", "two words", "quo\"te", "back\\slash",
        "trail\\", "",      "tab\there", "\\\\\"",
    };
    std::string line = kvt::join_command_line(arguments);
    EXPECT_EQ(kvt::split_command_line(line), arguments) << line;
}

TEST(CommandLine, SplitsByWin32Rules) {
    struct Case {
        const char* line;
        std::vector<std::string> arguments;
    };
    // Backslashes are special only before a quote. In the fourth case four of them halve to two
    // and the quote then opens a quoted run, giving a\\b c; in the fifth the backslash in a\b
    // stays. In the last case a doubled quote inside a quoted run stands for one quote, so "say
    // ""hi""" gives say "hi".
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\x.exe\"  -z", {"C:\\Program Files\\x.exe", "-z"}},
        {"prog \"a b\" c\\\"d", {"prog", "a b", "c\"d"}},
        {"prog a\\\\\\\\\"b c\"", {"prog", "a\\\\b c"}},
        {"prog a\\b \"\"", {"prog", "a\\b", ""}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
    };
    for (const Case& c : cases) EXPECT_EQ(kvt::split_command_line(c.line), c.arguments) << c.line;
}

TEST(CommandLine, TailStartsAfterTheProgramAndItsBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"prog a  b", "a  b"},
        {"\"C:\\Program Files\\x.exe\"   -z \"q\"", "-z \"q\""},
        {"prog", ""},
        {"prog\t\t arg", "arg"},
        {"\"unclosed name", ""},
    };
    // The offset counts from the start of the line. With no arguments, or with an opening quote
    // that is not closed, it equals the line's length and so points at the terminator, which reads
    // as an empty tail.
    for (auto [line, tail] : cases)
        EXPECT_STREQ(std::string(line).c_str() + kvt::command_tail_offset(line), tail) << line;
}

TEST(CommandLine, IsThisProcesssArgumentsWhenNoParentGaveOne) {
    std::string line = GetCommandLineA();
    std::vector<std::string> arguments = kvt::split_command_line(line);
    ASSERT_FALSE(arguments.empty());
    // Only part of the program's name is checked, since its directory and the later arguments
    // depend on how the test was started.
    EXPECT_NE(arguments[0].find("kernel_process_test"), std::string::npos) << line;
}

// Runs the test program and reads back what it wrote.
class ProgramTest : public ::testing::Test {
  protected:
    std::string out_path() { return kvt::testing::root_dir() + "/kvtcmd.out"; }

    std::map<std::string, std::string> report() {
        std::map<std::string, std::string> fields;
        std::istringstream in(kvt::testing::read_file(out_path()));
        for (std::string line; std::getline(in, line);) {
            // Splits at the first '=', so a value may hold more of them, as a command line can. A
            // field the program did not write reads as "" through the map's operator[] and fails
            // the comparison in the test.
            size_t eq = line.find('=');
            fields[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return fields;
    }

    // Waits (bounded) for the program's report to appear.
    bool wait_for_report() {
        // WinExec hands back no process handle to wait on, so the file is polled for every 5 ms,
        // for 30 seconds at most.
        for (auto deadline = std::chrono::steady_clock::now() + 30s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(5ms))
            if (std::filesystem::exists(out_path())) return true;
        return false;
    }

    // Waits (bounded) for the process to end and returns its exit code.
    DWORD wait_for_exit(HANDLE process) {
        // A timeout is recorded as a failure but does not stop the test; the code returned is then
        // that of a running process, STILL_ACTIVE.
        EXPECT_EQ(WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        return code;
    }

    // The line is taken by value because CreateProcessA wants a writable buffer. A startup given
    // by the caller replaces the default one whole, so the caller must set cb itself. The result
    // starts zeroed, which lets callers test hProcess for null, and its two handles are theirs to
    // close with finish.
    PROCESS_INFORMATION start(const char* application, std::string line,
                              const STARTUPINFOA* startup = nullptr,
                              const char* directory = nullptr) {
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (startup) si = *startup;
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   directory, &si, &pi))
            << line << ": error " << GetLastError();
        return pi;
    }

    void finish(PROCESS_INFORMATION& pi) {
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
};

TEST_F(ProgramTest, CreateProcessPassesTheCommandLineVerbatim) {
    // The double blanks and the tab would be lost if the line were split and joined again. The
    // code 300 does not fit a Unix exit status, which keeps 8 bits and would give 44, so it has to
    // reach the parent in another way.
    const std::string line = "KVTCMDTEST.EXE  \"quoted  arg\"   two\tblanks \"a\\\"b\" /exit:300";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // wShowWindow counts only with this flag set; without it the program sees the default, 10, as
    // the next test checks.
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = 3;
    PROCESS_INFORMATION pi = start(nullptr, line, &si);
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_EQ(wait_for_exit(pi.hProcess), 300u) << "the whole 32-bit exit code";
    auto fields = report();
    EXPECT_EQ(fields["line"], line);
    EXPECT_EQ(fields["tail"], "\"quoted  arg\"   two\tblanks \"a\\\"b\" /exit:300");
    EXPECT_EQ(fields["show"], "3");
    EXPECT_EQ(fields["previous"], "0");
    EXPECT_EQ(fields["inherited"], "0") << "the hand-over variables are gone before WinMain";
    EXPECT_EQ(fields["module"], "1");
    EXPECT_EQ(pi.dwProcessId, pi.dwThreadId);
    DWORD code = 0;
    // The thread handle stands for the process here: the two ids are equal and it yields the same
    // exit code.
    EXPECT_TRUE(GetExitCodeProcess(pi.hThread, &code));
    EXPECT_EQ(code, 300u);
    finish(pi);
}

TEST_F(ProgramTest, ApplicationNameFindsTheProgramAndTheLineStaysAsGiven) {
    // The application name alone decides what runs, and it is found by its file name although this
    // test creates no such directory. The first word of the line is still dropped from the tail,
    // even though it does not name the program.
    PROCESS_INFORMATION pi = start("C:\\ANYWHERE\\KVTCMDTEST.EXE", "whatever /exit:7");
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_EQ(wait_for_exit(pi.hProcess), 7u);
    auto fields = report();
    EXPECT_EQ(fields["line"], "whatever /exit:7");
    EXPECT_EQ(fields["tail"], "/exit:7");
    EXPECT_EQ(fields["show"], "10") << "SW_SHOWDEFAULT when the parent asked for nothing";
    finish(pi);
}

TEST_F(ProgramTest, WinExecStartsTheProgram) {
    // WinExec reports success by a value above 31; lower values are error codes.
    EXPECT_GT(WinExec("kvtcmdtest \"x y\"", 7), 31u);
    ASSERT_TRUE(wait_for_report());
    auto fields = report();
    EXPECT_EQ(fields["line"], "kvtcmdtest \"x y\"");
    EXPECT_EQ(fields["tail"], "\"x y\"");
    EXPECT_EQ(fields["show"], "7");
}

TEST_F(ProgramTest, LinuxToolsGetArgvAndTheirChildrenTheirOwnLine) {
    // The shell must receive exit 42 as one argument, so the line has to be split by the quoting
    // rules before the tool starts.
    PROCESS_INFORMATION pi = start(nullptr, "/bin/sh -c \"exit 42\"");
    EXPECT_EQ(wait_for_exit(pi.hProcess), 42u);
    finish(pi);

    // A suite program started by a Linux tool must not take the line meant for the tool.
    std::string program = kvt::program_directory() + "/kvtcmdtest";
    // The final exit 0 keeps the shell running as the program's parent, where a shell may
    // otherwise replace itself with its last command, and it fixes the exit code checked below.
    pi = start(nullptr, "/bin/sh -c \"" + program + " from shell; exit 0\"");
    EXPECT_EQ(wait_for_exit(pi.hProcess), 0u);
    finish(pi);
    EXPECT_EQ(report()["line"], program + " from shell");
}

TEST_F(ProgramTest, RunsInTheDirectoryGiven) {
    std::filesystem::create_directories(kvt::testing::root_dir() + "/c/work");
    // The DOS directory, given in another case, must lead to the c/work made above; the relative
    // where.txt shows where the shell really ran.
    PROCESS_INFORMATION pi = start(nullptr, "/bin/sh -c \"pwd > where.txt\"", nullptr, "C:\\WORK");
    EXPECT_EQ(wait_for_exit(pi.hProcess), 0u);
    finish(pi);
    std::string where = kvt::testing::read_file(kvt::testing::root_dir() + "/c/work/where.txt");
    EXPECT_NE(where.find("/c/work"), std::string::npos) << where;

    char line[] = "/bin/true";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION none{};
    EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr,
                                "C:\\NO\\SUCH\\DIR", &si, &none));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

TEST_F(ProgramTest, TerminateProcessSetsTheExitCode) {
    // The /wait argument keeps the program running, so that STILL_ACTIVE can be seen and there is
    // something to terminate.
    PROCESS_INFORMATION pi = start(nullptr, "kvtcmdtest.exe /wait");
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    // The second handle is opened while the child still runs. Unix hands out a child's exit status
    // once, so both handles can report 77 only if the layer keeps the status it collected.
    HANDLE opened = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 77));
    EXPECT_EQ(wait_for_exit(pi.hProcess), 77u);
    EXPECT_EQ(wait_for_exit(opened), 77u) << "OpenProcess names the same child";
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1)) << "already gone";
    CloseHandle(opened);
    finish(pi);
}

// The starter's exit-code pipe is closed by the time its child ends: the child's report of
// its exit code must not kill it with SIGPIPE, and its exit handlers still run.
TEST_F(ProgramTest, ChildWhoseStarterEndedFirstExitsNormally) {
    // The orphaned grandchild comes to this process, so its status can be read here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The starter launches a child of its own, leaves that child's process id in starter.out and
    // ends first.
    PROCESS_INFORMATION pi = start(nullptr, "KVTCMDTEST.EXE /starter");
    ASSERT_NE(pi.hProcess, nullptr);
    EXPECT_EQ(wait_for_exit(pi.hProcess), 0u);
    finish(pi);
    std::string starter_out = kvt::testing::root_dir() + "/starter.out";
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !std::filesystem::exists(starter_out) && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    // Text without a number converts to 0, and the check below stops the test there: waitpid takes
    // 0 or a negative id to mean a group of children, not this one.
    pid_t child = pid_t(std::strtol(kvt::testing::read_file(starter_out).c_str(), nullptr, 10));
    ASSERT_GT(child, 0);

    int status = 0;
    pid_t reaped = 0;
    // With WNOHANG, waitpid gives 0 while the child runs, its id once it has ended and -1 on an
    // error. Either of the last two ends the loop, and the assertion after it tells them apart.
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         (reaped = ::waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_EQ(reaped, child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::filesystem::exists(kvt::testing::root_dir() + "/outlived.out"))
        << "the exit handlers ran";
}

TEST_F(ProgramTest, MissingOrUnrunnableProgramsFailAsWin32) {
    kvt::testing::write_root_file("c/notes.exe", "just text\n");
    struct Case {
        const char* line;
        UINT win_exec;
    };
    // These codes are 2, 3 and 11, all below 32, so WinExec can return them directly.
    // CreateProcessA returns FALSE for the same lines and leaves the same code in GetLastError.
    // The file notes.exe exists but is plain text, hence the format error.
    const Case cases[] = {
        {"NOSUCHPROGRAM.EXE arg", ERROR_FILE_NOT_FOUND},
        {"C:\\NO\\SUCH\\DIR\\NOSUCH.EXE", ERROR_PATH_NOT_FOUND},
        {"C:\\NOTES.EXE", ERROR_BAD_FORMAT},
        {"", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WinExec(c.line, 1), c.win_exec) << c.line;
        std::string line = c.line;
        PROCESS_INFORMATION pi{};
        STARTUPINFOA si{};
        si.cb = sizeof si;
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, &si, &pi));
        EXPECT_EQ(GetLastError(), DWORD(c.win_exec)) << c.line;
    }
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The id is kept after the first look; a forked child must not go on with its parent's.
TEST(ProcessId, IsTheChildsOwnAfterAFork) {
    // This first call is what gets the id stored before the fork; without it the child would have
    // no old value to repeat and the test would prove nothing.
    ASSERT_EQ(GetCurrentProcessId(), DWORD(::getpid()));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit ends the child at once, without running the exit handlers or flushing the output
    // buffers it copied from the test process.
    if (child == 0) _exit(GetCurrentProcessId() == DWORD(::getpid()) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(GetCurrentProcessId(), DWORD(::getpid()));
}

TEST(Environment, FollowsWin32Rules) {
    ASSERT_TRUE(SetEnvironmentVariableA("KVT_SAMPLE", "value"));
    char buffer[16];
    EXPECT_EQ(GetEnvironmentVariableA("KVT_SAMPLE", buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "value");
    EXPECT_EQ(GetEnvironmentVariableA("kvt_sample", buffer, sizeof buffer), 5u)
        << "names compare without case";
    // "value" needs 5 bytes and a terminator. A buffer of 5 is one short, so the result is the
    // size needed, 6, where a successful read gives the length without the terminator, 5.
    EXPECT_EQ(GetEnvironmentVariableA("KVT_SAMPLE", buffer, 5), 6u)
        << "too small: the size needed with the terminator";
    EXPECT_EQ(GetEnvironmentVariableA("KVT_SAMPLE", nullptr, 0), 6u);

    ASSERT_TRUE(SetEnvironmentVariableA("kvt_sample", "other"));
    // std::getenv does compare case, so finding the new value under the old spelling shows that no
    // second variable was made beside it.
    EXPECT_STREQ(std::getenv("KVT_SAMPLE"), "other") << "replaces the variable of any case";

    // A null value deletes the variable, and reading it afterwards is an error rather than an
    // empty value.
    ASSERT_TRUE(SetEnvironmentVariableA("KVT_SAMPLE", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("KVT_SAMPLE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ENVVAR_NOT_FOUND));
    EXPECT_FALSE(SetEnvironmentVariableA("BAD=NAME", "x"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Environment, ExpandsKnownNamesOnly) {
    SetEnvironmentVariableA("KVT_DIR", "C:\\KVT");
    const char* source = "%KVT_DIR%\\BIN;%NO_SUCH_NAME%;100%;%%KVT_DIR%";
    // Unknown names stay with their percent signs. In 100%;%%KVT_DIR% the first two signs enclose
    // only a semicolon, which is no known name, so they stay and the rest expands. The result has
    // 38 characters, so the call returns 39 with the terminator, whether or not the buffer is
    // large enough.
    const std::string expected = "C:\\KVT\\BIN;%NO_SUCH_NAME%;100%;%C:\\KVT";
    char buffer[64];
    EXPECT_EQ(ExpandEnvironmentStringsA(source, buffer, sizeof buffer), expected.size() + 1);
    EXPECT_EQ(buffer, expected);
    char small[4] = "abc";
    EXPECT_EQ(ExpandEnvironmentStringsA(source, small, sizeof small), expected.size() + 1);
    EXPECT_STREQ(small, "abc") << "nothing written when it does not fit";

    LPSTR block = GetEnvironmentStrings();
    bool found = false;
    // The block is a run of terminated strings ended by an empty one, so each step skips a string
    // and its terminator.
    for (const char* p = block; *p; p += std::strlen(p) + 1)
        if (std::string(p) == "KVT_DIR=C:\\KVT") found = true;
    EXPECT_TRUE(found);
    EXPECT_TRUE(FreeEnvironmentStringsA(block));
}

} // namespace
