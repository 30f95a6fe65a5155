// The wizard's modem line on the virtual modem: hanging up lets the last line written leave
// the port before DTR drops.
#include "outside/mrlwn32/modem_line.h"

#include "root.h"
#include "virtual_modem.h"

#include "testing/testing.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using kvt::serial::VirtualModem;

// A modem whose receiver lags further behind than the 2 s for which it holds a line change
// for the bytes written before it: only a flush before the hang-up keeps the goodbye in the
// call, as on a real modem whose port still holds the last bytes when DTR drops.
TEST(ModemLine, HangingUpLetsTheLastLineLeaveFirst) {
    kvt::serial::ModemOptions options;
    options.numbers["5551234"] = {kvt::serial::DialOutcome::Connect, 0ms};
    auto modem = VirtualModem::start(kvt::testing::root_dir() + "/com1", options);
    ASSERT_TRUE(modem);
    kvt::testing::write_root_file(
        "platform.ini",
        "[Drives]\r\nC=c\r\nZ=/\r\n\r\n[Devices]\r\nCOM1=" + modem->device_path() + "\r\n");
    kvt::reload_platform_settings();

    mrlwn32::ModemLine line([] { return false; });
    ASSERT_TRUE(line.open("COM1"));
    ASSERT_EQ(line.command("ATDT5551234", {"CONNECT"}, 5s), "CONNECT");
    modem->set_line_delay(2500ms);
    ASSERT_TRUE(line.write("BYE\r\n"));
    line.hang_up();
    EXPECT_EQ(modem->state().remote_received(), "BYE\r\n");
    EXPECT_FALSE(modem->state().carrier());
}

} // namespace
