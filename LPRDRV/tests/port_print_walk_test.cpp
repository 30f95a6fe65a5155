// Printing to a remote queue as a user does it, in the built file manager on a private X server
// in a network namespace of the test's own, driven only by real X input: File > Print Setup,
// Network..., LPT2 connected to \\localhost\raw by typing its path, the printer on LPT2 chosen
// in the same list, OK; a file selected by a click and File > Print sends it to the scripted
// LPD host on port 515 as one job whose data file holds the file's text. The printer on LPT3,
// whose port nobody connected, is refused with the spooler's box.
#include "file_manager_walk.h"
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;

// The local pane's rows, from the main window's corner (as the file manager draws them).
constexpr int first_row_y = 81, name_x = 75;

class PortPrintWalk : public lpr_testing::FileManagerWalk {
  protected:
    void SetUp() override {
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        std::string why;
        if (!lpr_testing::enter_private_network(why)) GTEST_SKIP() << why;
        host = std::make_unique<lpr_testing::ScriptedPeer>();
        ASSERT_TRUE(host->listening());
        // LPT1 is connected already, so the connection dialog offers LPT2.
        start_file_manager("[KVTNetwork]\r\nHosts=localhost\r\nLPT1:=\\\\localhost\\other\r\n"
                           "[Host-localhost]\r\nPrinters=raw\r\n",
                           "Dear printer on the far side\r\n", "port_print_walk");
    }

    // File > Print Setup, the printer `downs` rows below the first chosen, OK.
    void choose_printer(int downs) {
        ASSERT_NE(reach("Zelkor FTP - (C:)"), 0u);
        x->key("f", true);
        // Two items of the menu take "r" (Print Setup... and Create Directory...): the key
        // moves to the first, Return takes it.
        x->key("r");
        x->key("Return");
        ASSERT_NE(reach("Print Setup"), 0u) << "File > Print Setup opened nothing";
        x->key("p", true);
        x->key("Home");
        for (int i = 0; i < downs; ++i) x->key("Down");
        x->key("Return");
        ASSERT_TRUE(x->wait_gone("Print Setup", 10s)) << "Print Setup stays";
    }

    // Selects letter.txt, the pane's first row, with a click and prints it with File > Print.
    void print_letter() {
        const unsigned long main = reach("Zelkor FTP - (C:)");
        ASSERT_NE(main, 0u);
        const kvt::testing::ScreenRect window = x->area(main);
        // Print is offered once a click has selected the file; it stays selected after.
        if (!selected) x->click(window.x + name_x, window.y + first_row_y);
        selected = true;
        x->move_pointer(window.x + window.width / 2, window.y + window.height / 2);
        x->key("f", true);
        x->key("p");
        const unsigned long dialog =
            x->wait_for_window("Print Files", 20s, kvt::testing::TitleMatch::begins);
        ASSERT_NE(dialog, 0u) << "File > Print opened nothing";
        ASSERT_TRUE(x->wait_for_focus(dialog, 10s));
        x->key("p", true); // Print
    }

    bool selected = false;
    std::unique_ptr<lpr_testing::ScriptedPeer> host;
};

TEST_P(PortPrintWalk, ConnectsLpt2ChoosesItsPrinterAndPrintsAFileAsOneJob) {
    ASSERT_NE(reach("Open Remote File System"), 0u) << "no Open Remote dialog";
    x->key("Escape");
    ASSERT_TRUE(x->wait_gone("Open Remote File System", 10s));
    ASSERT_NE(reach("Zelkor FTP - (C:)"), 0u) << "the main window did not get the keyboard";

    // Network... in Print Setup: the path typed, Connect.
    x->key("f", true);
    x->key("r");
    x->key("Return");
    ASSERT_NE(reach("Print Setup"), 0u) << "File > Print Setup opened nothing";
    x->key("n", true);
    const unsigned long connection = reach("Connect Network Printer");
    ASSERT_NE(connection, 0u) << "Network... opened nothing";
    x->key("p", true);
    x->type("\\\\localhost\\raw");
    x->key("Return");
    ASSERT_TRUE(x->wait_gone("Connect Network Printer", 10s)) << "Connect did not connect";
    const std::string settings = root.path() + "/c/WINDOWS/KVTPRO.INI";
    EXPECT_TRUE(eventually([&] {
        return kvt::testing::file_text(settings).find("LPT2:=\\\\localhost\\raw") !=
               std::string::npos;
    })) << kvt::testing::file_text(settings);
    // The list already has the printer on LPT2 (the third: the file printer, LPT1, LPT2).
    ASSERT_NE(reach("Print Setup"), 0u);
    x->key("p", true);
    x->key("Home");
    x->key("Down");
    x->key("Down");
    x->key("Return");
    ASSERT_TRUE(x->wait_gone("Print Setup", 10s)) << "Print Setup stays";

    ASSERT_NO_FATAL_FAILURE(print_letter());
    ASSERT_TRUE(
        eventually([&] { return host->received().find("\nUdfA") != std::string::npos; }, 30s))
        << "no job reached the host: " << host->received();
    const std::string received = host->received();
    EXPECT_EQ(received.rfind("\x02raw\n\x03", 0), 0u) << received.substr(0, 40);
    EXPECT_EQ(host->connections(), 1);
    // The file manager prints through the driver: the data file is the drawn page, a PDF.
    const size_t header_end = received.find('\n', 6);
    const size_t size = std::stoul(received.substr(6, received.find(' ', 6) - 6));
    const std::string pdf = received.substr(header_end + 1, size);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    if (!kvt::testing::program_on_path("pdftotext").empty()) {
        const std::string path = root.path() + "/job.pdf";
        std::ofstream(path, std::ios::binary) << pdf;
        std::string text;
        if (FILE* pipe = ::popen(("pdftotext '" + path + "' - 2>&1").c_str(), "r")) {
            char chunk[4096];
            while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
            ::pclose(pipe);
        }
        EXPECT_NE(text.find("Dear printer on the far side"), std::string::npos) << text;
    }

    // The job's dialogs close once the host has taken it, and the main window has the keys
    // again; a manager may have put them elsewhere as the dialogs went, and a click on the
    // caption gives them back, as a user would.
    EXPECT_TRUE(x->wait_gone("LPR Driver", 20s));
    EXPECT_TRUE(x->wait_gone("Print Files", 20s, kvt::testing::TitleMatch::begins));
    if (const unsigned long main = x->wait_for_window("Zelkor FTP - (C:)", 20s);
        main && !x->wait_for_focus(main, 3s)) {
        const kvt::testing::ScreenRect window = x->area(main);
        x->click(window.x + window.width / 2, window.y + 8);
    }

    // The printer on LPT3, whose port leads nowhere, refuses the document.
    ASSERT_NO_FATAL_FAILURE(choose_printer(3));
    ASSERT_NO_FATAL_FAILURE(print_letter());
    ASSERT_NE(reach("Print Spooler"), 0u) << "the refusal was not shown";
    x->key("Return");
    EXPECT_TRUE(x->wait_gone("Print Spooler", 10s));
    EXPECT_EQ(host->connections(), 1) << "a refused document reached the host";
}

INSTANTIATE_TEST_SUITE_P(Desktop, PortPrintWalk, ::testing::Bool(),
                         kvt::testing::window_manager_case);

} // namespace
