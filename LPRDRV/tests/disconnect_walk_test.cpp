// Giving a connection up as a user does it, in the built file manager on a private X server in
// a network namespace of the test's own, driven only by real X input: LPT2 is connected to the
// scripted LPD host's queue; File > Print Setup, Network... lists it, selected; Disconnect
// removes its key from the settings file and the list empties; the printer on LPT2 chosen in
// Print Setup, a file printed with File > Print is refused with the spooler's box, and nothing
// reaches the host.
#include "file_manager_walk.h"
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::ScreenRect;

// The local pane's first row, from the main window's corner (as the file manager draws it).
constexpr int first_row_y = 81, name_x = 75;

class DisconnectWalk : public lpr_testing::FileManagerWalk {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        if (!lpr_testing::enter_private_network(why)) GTEST_SKIP() << why;
        host = std::make_unique<lpr_testing::ScriptedPeer>();
        ASSERT_TRUE(host->listening());
        start_file_manager("[KVTNetwork]\r\nHosts=localhost\r\nLPT2:=\\\\localhost\\raw\r\n"
                           "[Host-localhost]\r\nPrinters=raw\r\n",
                           "For a port given up\r\n", "disconnect_walk");
    }

    std::unique_ptr<lpr_testing::ScriptedPeer> host;
};

TEST_P(DisconnectWalk, DisconnectedPortsPrinterSaysThePortIsNotConnected) {
    ASSERT_NE(reach("Open Remote File System"), 0u) << "no Open Remote dialog";
    x->key("Escape");
    ASSERT_TRUE(x->wait_gone("Open Remote File System", 10s));
    const unsigned long main = reach("Zelkor FTP - (C:)");
    ASSERT_NE(main, 0u) << "the main window did not get the keyboard";
    // The letter selected by a click, so that File > Print offers it later.
    const ScreenRect window = x->area(main);
    x->click(window.x + name_x, window.y + first_row_y);
    x->move_pointer(window.x + window.width / 2, window.y + window.height / 2);

    x->key("f", true);
    // Two items of the menu take "r" (Print Setup... and Create Directory...): the key moves to
    // the first, Return takes it.
    x->key("r");
    x->key("Return");
    ASSERT_NE(reach("Print Setup"), 0u) << "File > Print Setup opened nothing";
    x->key("n", true); // Network...
    const unsigned long connection = reach("Connect Network Printer");
    ASSERT_NE(connection, 0u) << "Network... opened nothing";
    // The list of current connections: the lower part, left of the buttons.
    const ScreenRect area = x->area(connection);
    const ScreenRect connections{0, area.height * 3 / 5, area.width * 7 / 10, area.height * 3 / 10};
    auto selected_shown = [&] {
        return kvt::testing::share_of(kvt::testing::capture(*x, area), connections, 0x000080) >
               0.005;
    };
    EXPECT_TRUE(eventually(selected_shown)) << "the dialog shows LPT2's connection unselected";
    x->key("i", true); // Disconnect
    EXPECT_TRUE(eventually([&] { return settings().find("LPT2:") == std::string::npos; }))
        << settings();
    EXPECT_TRUE(eventually([&] { return !selected_shown(); })) << "the list still shows it";
    x->key("Escape");
    ASSERT_TRUE(x->wait_gone("Connect Network Printer", 10s));

    // The printer on LPT2 (the third: the file printer, LPT1, LPT2), OK.
    ASSERT_NE(reach("Print Setup"), 0u);
    x->key("p", true);
    x->key("Home");
    x->key("Down");
    x->key("Down");
    x->key("Return");
    ASSERT_TRUE(x->wait_gone("Print Setup", 10s)) << "Print Setup stays";

    ASSERT_NE(reach("Zelkor FTP - (C:)"), 0u);
    x->key("f", true);
    x->key("p");
    const unsigned long dialog = x->wait_for_window("Print Files", 20s);
    ASSERT_NE(dialog, 0u) << "File > Print opened nothing";
    ASSERT_TRUE(x->wait_for_focus(dialog, 10s));
    x->key("p", true); // Print
    ASSERT_NE(reach("Print Spooler"), 0u) << "the port given up was not said";
    x->key("Return");
    EXPECT_TRUE(x->wait_gone("Print Spooler", 10s));
    EXPECT_EQ(host->connections(), 0) << "a document reached the host after the disconnect";
}

INSTANTIATE_TEST_SUITE_P(Desktop, DisconnectWalk, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
