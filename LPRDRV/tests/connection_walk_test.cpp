// Connecting a printer port as a user does it: the built file manager on a private X server,
// with and without a window manager, driven only by real X keys. File > Print Setup,
// Network..., Browse... (the LPR client's list of the hosts it knows), OK, Connect; and in the
// same dialog Disconnect of the connection it lists. The root's registry names no network
// provider, as a user's does not; LPT1 is connected already, so the dialog offers LPT2. The
// connections are read back from the settings file the print provider reads them from.
#include "file_manager_walk.h"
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

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;

class ConnectionWalk : public lpr_testing::FileManagerWalk {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        start_file_manager("[KVTNetwork]\r\n"
                           "Hosts=printhost\r\n"
                           "LPT1:=\\\\printhost\\raw\r\n"
                           "[Host-printhost]\r\n"
                           "Printers=raw\r\n",
                           "", "connection_walk");
    }

    // File > Print Setup, Network...: the connection dialog's window, or 0.
    unsigned long open_connection_dialog() {
        // The start-up offers a server; the walks stay local.
        if (!reach("Open Remote File System")) return 0;
        x->key("Escape");
        if (!x->wait_gone("Open Remote File System", 10s)) return 0;
        if (!reach("Zelkor FTP")) return 0;
        x->key("f", true);
        // Two items of the menu take "r" (Print Setup... and Create Directory...): the key
        // moves to the first, Return takes it.
        x->key("r");
        x->key("Return");
        if (!reach("Print Setup")) return 0;
        x->key("n", true); // Network...
        return reach("Connect Network Printer");
    }
};

TEST_P(ConnectionWalk, PrintSetupNetworkBrowsesAKnownHostAndConnectsLpt2) {
    const unsigned long connection = open_connection_dialog();
    ASSERT_NE(connection, 0u) << "File > Print Setup, Network... opened no connection dialog";
    x->key("b", true); // Browse...
    const unsigned long browse = reach("Browse Network");
    ASSERT_NE(browse, 0u) << "Browse... opened nothing";
    // The host list (the left half, below the caption) shows its first host selected, in the
    // highlight colour; with no host known it would show none.
    const kvt::testing::ScreenRect area = x->area(browse);
    const kvt::testing::ScreenRect hosts{0, 40, area.width / 2, area.height - 80};
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::share_of(kvt::testing::capture(*x, area), hosts, 0x000080) > 0.002;
    })) << "the browse dialog lists no host";
    // The known host is chosen with its first queue; OK answers them to the connection dialog.
    x->key("Return");
    ASSERT_TRUE(x->wait_gone("Browse Network", 10s)) << "the browse list stays";
    ASSERT_TRUE(x->wait_for_focus(connection, 10s));
    x->key("Return"); // Connect
    ASSERT_TRUE(x->wait_gone("Connect Network Printer", 10s)) << "Connect did not connect the port";
    EXPECT_TRUE(eventually([&] {
        return settings().find("LPT2:=\\\\printhost\\raw") != std::string::npos;
    })) << settings();
    EXPECT_NE(settings().find("LPT1:=\\\\printhost\\raw"), std::string::npos) << settings();

    ASSERT_NE(reach("Print Setup"), 0u);
    x->key("Escape");
    EXPECT_TRUE(x->wait_gone("Print Setup", 10s)) << "Print Setup stays";
}

// The dialog lists LPT1's connection, selected; Disconnect (Alt+I) cancels it: its key leaves
// the settings file and the list empties.
TEST_P(ConnectionWalk, PrintSetupNetworkDisconnectsTheListedConnection) {
    const unsigned long connection = open_connection_dialog();
    ASSERT_NE(connection, 0u) << "File > Print Setup, Network... opened no connection dialog";
    // The list of current connections: the lower part, left of the buttons.
    const kvt::testing::ScreenRect area = x->area(connection);
    const kvt::testing::ScreenRect connections{0, area.height * 3 / 5, area.width * 7 / 10,
                                               area.height * 3 / 10};
    auto selected_shown = [&] {
        return kvt::testing::share_of(kvt::testing::capture(*x, area), connections, 0x000080) >
               0.005;
    };
    EXPECT_TRUE(eventually(selected_shown)) << "the dialog shows no connection selected";
    x->key("i", true); // Disconnect
    EXPECT_TRUE(eventually([&] { return settings().find("LPT1:") == std::string::npos; }))
        << settings();
    EXPECT_TRUE(eventually([&] { return !selected_shown(); })) << "the list still shows it";
    EXPECT_NE(settings().find("Hosts=printhost"), std::string::npos) << settings();

    x->key("Escape");
    ASSERT_TRUE(x->wait_gone("Connect Network Printer", 10s));
    ASSERT_NE(reach("Print Setup"), 0u);
    x->key("Escape");
    EXPECT_TRUE(x->wait_gone("Print Setup", 10s)) << "Print Setup stays";
}

INSTANTIATE_TEST_SUITE_P(Desktop, ConnectionWalk, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
