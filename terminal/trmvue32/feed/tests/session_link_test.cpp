// The session link over the transport switch: reads alternate between the two receive buffers,
// and a refused read reports the switch's text (or the terminal's own), arms nothing and leaves
// the current buffer where a read still under way may be filling it.
#include "session_link.h"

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

} // namespace
} // namespace trmvue32
