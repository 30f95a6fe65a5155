// The session link over the transport switch: reads alternate between the two receive buffers,
// and a refused read reports the switch's text (or the terminal's own), arms nothing and leaves
// the current buffer where a read still under way may be filling it; the hold for a launched
// script, which ends with the script processor's process when it never asked for the data.
#include "session_link.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trmvue32 {
namespace {

TEST(SwitchSessionLink, RefusedReadIsReportedAndWritesFail) {
    std::vector<std::string> reports;
    SwitchSessionLink link([&](const std::string& text) { reports.push_back(text); });
    EXPECT_FALSE(link.connected());
    link.open(0x0101, 0x0100); // no such service is configured
    EXPECT_TRUE(link.connected());
    unsigned char* before = link.current_buffer();
    EXPECT_FALSE(link.arm_term_read());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].empty());
    EXPECT_EQ(link.current_buffer(), before) << "a refused read moved the current buffer";
    EXPECT_FALSE(link.read_outstanding());
    EXPECT_LT(link.term_write(3, "abc"), 0);

    link.set_script(true, 0, 0);
    EXPECT_TRUE(link.script_waiting_for_advise());
    link.set_script(true, 0, 1);
    EXPECT_FALSE(link.script_waiting_for_advise()) << "a display advise lets the data through";
    link.close();
    EXPECT_FALSE(link.connected());
}

// A launched script processor holds the host's data from its launch until it asks for it; one
// that ends without ever asking (it never reached the terminal) holds nothing any more.
TEST(SwitchSessionLink, ScriptHoldEndsWithAProcessThatNeverAsked) {
    SwitchSessionLink link([](const std::string&) {});
    std::string command = "/bin/sleep 60";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &started));
    // Both handles name the process: the link takes one, the test ends the process by the other.
    link.set_script_running(started.hProcess);
    EXPECT_TRUE(link.script_waiting_for_advise()) << "held from the launch on";
    TerminateProcess(started.hThread, 1);
    EXPECT_EQ(WaitForSingleObject(started.hThread, 30000), WAIT_OBJECT_0);
    CloseHandle(started.hThread);
    EXPECT_FALSE(link.script_waiting_for_advise()) << "held for a process that has ended";
}

} // namespace
} // namespace trmvue32
