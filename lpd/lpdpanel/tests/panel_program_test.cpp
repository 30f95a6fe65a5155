// The LPDPANEL program itself, started as a user starts it: its frame appears with a window
// per queue, the command processor and the worker run behind it, a second start ends at once,
// and closing the panel ends every server process.
#include "lpd_server_fixture.h"

#include "lpdcom32.h"
#include "testing/testing.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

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
    EXPECT_TRUE(
        eventually([&] { return (frame = FindWindowA(nullptr, LPD_PANEL_TITLE)) != nullptr; }));
    EXPECT_TRUE(eventually([] { return FindWindowA(LPD_WORKER_CLASS, "lp") != nullptr; }));
    EXPECT_TRUE(eventually([] { return FindWindowA(LPD_SERVER_CLASS, nullptr) != nullptr; }));
    EXPECT_TRUE(eventually([&] { return lpdtest::Client(port).connected(); }));

    HANDLE second = lpdtest::start_process("LPDPANEL.EXE").handle;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WaitForSingleObject(second, 10000), WAIT_OBJECT_0) << "a second panel ends";
    CloseHandle(second);

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(panel, 10000), WAIT_OBJECT_0);
    CloseHandle(panel);
    EXPECT_TRUE(eventually([] {
        return !FindWindowA(LPD_SERVER_CLASS, nullptr) && !FindWindowA(LPD_WORKER_CLASS, nullptr);
    }));
    EXPECT_EQ(GetPrivateProfileIntA(LPD_PANEL_SECTION, "WinState", -1, "C:\\WINDOWS\\KVTPRO.INI"),
              0)
        << "the frame's state is kept";
}

} // namespace
