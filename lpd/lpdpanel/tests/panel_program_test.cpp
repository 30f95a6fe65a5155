// The LPDPANEL program itself, started as a user starts it: its frame appears with a window
// per queue, the command processor and the worker run behind it, a second start ends at once,
// and closing the panel ends every server process; so does terminating it or killing it, and the
// next panel then starts its own server on the same port.
#include "lpd_server_fixture.h"

#include "lpdcom32.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// Checks the condition about every 10 ms, up to 1000 times with the default limit, and once more
// after the last sleep. Only the sleeps are counted, so a slow condition stretches the real wait
// beyond the limit.
template <class F> bool eventually(F done, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(PanelProgram, StartsTheServerAndEndsItWhenClosed) {
    int port = lpdtest::free_port();
    ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL\\LP", nullptr));
    kvt::testing::write_root_file(
        "c/WINDOWS/KVTPRO.INI",
        "[LPD Print Server]\nPort=" + std::to_string(port) +
            "\nStartUp=1\nAliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\n");
    HANDLE panel = lpdtest::start_process("LPDPANEL.EXE").handle;
    ASSERT_NE(panel, nullptr);
    HWND frame = nullptr;
    // The condition also stores the window it finds, since the close is posted to that handle
    // further down.
    EXPECT_TRUE(
        eventually([&] { return (frame = FindWindowA(nullptr, LPD_PANEL_TITLE)) != nullptr; }));
    EXPECT_TRUE(eventually([] { return FindWindowA(LPD_WORKER_CLASS, "lp") != nullptr; }));
    EXPECT_TRUE(eventually([] { return FindWindowA(LPD_SERVER_CLASS, nullptr) != nullptr; }));
    EXPECT_TRUE(eventually([&] { return lpdtest::Client(port).connected(); }));

    // Started only after the waits for the first panel's window and servers, so that it meets a
    // panel already running.
    HANDLE second = lpdtest::start_process("LPDPANEL.EXE").handle;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WaitForSingleObject(second, 10000), WAIT_OBJECT_0) << "a second panel ends";
    CloseHandle(second);

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(panel, 10000), WAIT_OBJECT_0);
    CloseHandle(panel);
    // The servers are processes of their own and may still be ending when the panel's handle is
    // signalled, so their windows are polled for.
    EXPECT_TRUE(eventually([] {
        return !FindWindowA(LPD_SERVER_CLASS, nullptr) && !FindWindowA(LPD_WORKER_CLASS, nullptr);
    }));
    // The settings written above have no WinState, and a missing entry would read as the default
    // -1; a 0 therefore has to come from the closing panel.
    EXPECT_EQ(GetPrivateProfileIntA(LPD_PANEL_SECTION, "WinState", -1, "C:\\WINDOWS\\KVTPRO.INI"),
              0)
        << "the frame's state is kept";
}

// The null title matches a window of the class whatever its name, so a worker left for another
// queue counts too.
bool servers_gone() {
    return !FindWindowA(LPD_SERVER_CLASS, nullptr) && !FindWindowA(LPD_WORKER_CLASS, nullptr);
}

// The panel program started and its servers listening and working.
lpdtest::StartedProcess start_panel_program(int port) {
    // The checks here are EXPECT because ASSERT cannot be used in a function that returns a value.
    // The caller has to close the returned handle.
    lpdtest::StartedProcess panel = lpdtest::start_process("LPDPANEL.EXE");
    EXPECT_NE(panel.handle, nullptr);
    EXPECT_TRUE(eventually([] { return FindWindowA(nullptr, LPD_PANEL_TITLE) != nullptr; }));
    EXPECT_TRUE(eventually([] { return FindWindowA(LPD_WORKER_CLASS, "lp") != nullptr; }));
    EXPECT_TRUE(eventually([&] { return lpdtest::Client(port).connected(); }));
    return panel;
}

struct EndCase {
    // Becomes the last part of the test's name, so it may hold only letters and digits.
    const char* what;
    int signal;
    bool closes; // ends through the panel's own close, which keeps the frame's state
};

class PanelEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(PanelEnd, TakesItsServersAndTheNextPanelServesTheSamePort) {
    int port = lpdtest::free_port();
    ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL", nullptr));
    ASSERT_TRUE(CreateDirectoryA("C:\\SPOOL\\LP", nullptr));
    // WinState starts at 7, which is neither the 0 of an ordinary close nor the default -1: after
    // SIGTERM it reads 0, after SIGKILL still 7.
    kvt::testing::write_root_file(
        "c/WINDOWS/KVTPRO.INI",
        "[LPD Print Server]\nPort=" + std::to_string(port) +
            "\nStartUp=1\nWinState=7\nAliases=lp\n[lp]\nSpoolDirectory=C:\\SPOOL\\LP\n");
    lpdtest::StartedProcess panel = start_panel_program(port);
    ASSERT_EQ(::kill(pid_t(panel.id), GetParam().signal), 0);
    EXPECT_EQ(WaitForSingleObject(panel.handle, 10000), WAIT_OBJECT_0);
    CloseHandle(panel.handle);
    EXPECT_TRUE(eventually(servers_gone)) << "the servers outlived the panel";
    // The port must refuse connections before the next panel starts, or the old server could
    // satisfy that panel's connection check.
    EXPECT_TRUE(eventually([&] { return !lpdtest::Client(port).connected(); }));
    EXPECT_EQ(GetPrivateProfileIntA(LPD_PANEL_SECTION, "WinState", -1, "C:\\WINDOWS\\KVTPRO.INI"),
              GetParam().closes ? 0 : 7);

    lpdtest::StartedProcess next = start_panel_program(port);
    PostMessageA(FindWindowA(nullptr, LPD_PANEL_TITLE), WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(next.handle, 10000), WAIT_OBJECT_0);
    CloseHandle(next.handle);
    EXPECT_TRUE(eventually(servers_gone));
}

// SIGKILL cannot be caught, so that case ends the panel without any of its own code running.
INSTANTIATE_TEST_SUITE_P(Signals, PanelEnd,
                         ::testing::Values(EndCase{"Terminated", SIGTERM, true},
                                           EndCase{"Killed", SIGKILL, false}),
                         [](const auto& info) { return std::string(info.param.what); });

} // namespace
