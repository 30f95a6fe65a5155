// The terminal printing to a remote LPD queue as a user does it: the built program started from
// a fresh root on a private X server in a network namespace of the test's own, with LPT2
// connected to "\\localhost\raw" (as Print Setup's Network... leaves it), driven by real X keys.
// File > Printer Setup chooses the printer on LPT2, then File > Print > Terminal Screen sends the
// screen to a scripted LPD host on port 515 as one job, a PDF holding the host's text; with the
// printer driver bypassed, what the host passes to the printer controller reaches LPRng's lpd
// byte for byte.
#include "../../session/tests/telnet_host.h"

#include "lpr_fixture.h"
#include "lprng_peer.h"
#include "scripted_peer.h"

#include "testing/desktop_walk.h"
#include "testing/program_runs.h"
#include "testing/screenshot_checks.h"
#include "testing/walk_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#ifndef TRMVUE32_PROGRAM
#error "TRMVUE32_PROGRAM names the built terminal"
#endif
#ifndef SCRIPTED_LOGIN_PATH
#error "SCRIPTED_LOGIN_PATH names the login program"
#endif

namespace {

using namespace std::chrono_literals;
using kvt::testing::eventually;
using kvt::testing::TitleMatch;

constexpr const char* settings = "[KVTNetwork]\r\nHosts=localhost\r\nLPT2:=\\\\localhost\\raw\r\n"
                                 "[Host-localhost]\r\nUserName=alice\r\nPrinters=raw\r\n";

class TerminalRemotePrint : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        if (kvt::testing::Xvfb::program().empty()) GTEST_SKIP() << "Xvfb is not installed";
        // Fetched, when it must be, before the test leaves the host's network.
        lprng_root = lpr_testing::find_lprng(lprng_missing);
        std::string why;
        if (!lpr_testing::enter_private_network(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(display.start(GetParam(), &why)) << why;
        x = &display.input();
        std::filesystem::create_directories(root.path() + "/c/WINDOWS");
    }
    void TearDown() override { kvt::testing::stop_process(terminal); }

    ::testing::AssertionResult reach_dialog(const std::string& title) {
        const unsigned long dialog = x->wait_for_window(title, 30s, TitleMatch::exact);
        if (!dialog) return ::testing::AssertionFailure() << "no " << title << " dialog";
        const auto area = x->area(dialog);
        x->move_pointer(area.x + area.width / 2, area.y + area.height / 2);
        if (!x->wait_for_focus(dialog, 10s))
            return ::testing::AssertionFailure()
                   << "the " << title << " dialog never took the keys";
        return ::testing::AssertionSuccess();
    }

    // The terminal on a session with the host, once the host's text is there; then File >
    // Printer Setup chooses the printer on LPT2 (the third: the file printer, LPT1, LPT2).
    void open_session_on_lpt2(const std::string& first_output, const std::string& more_settings) {
        std::ofstream(root.path() + "/c/WINDOWS/KVTPRO.INI", std::ios::binary)
            << settings << more_settings;
        const std::string output = root.path() + "/first";
        std::ofstream(output, std::ios::binary) << first_output;
        host = std::make_unique<trmvue32_test::TelnetHost>(SCRIPTED_LOGIN_PATH, output);
        terminal = kvt::testing::start_program(
            TRMVUE32_PROGRAM, {"/host", "127.0.0.1", "/port", std::to_string(host->port())},
            display.display_name(), root.path(), desktop.path());
        ASSERT_GT(terminal, 0);
        ASSERT_TRUE(reach_dialog("Open Session"));
        x->key("Return");
        main_window = x->wait_for_window("(01) - 127.0.0.1", 30s, TitleMatch::contains);
        ASSERT_NE(main_window, 0u) << "the session did not open";
        ASSERT_TRUE(
            eventually([&] { return host->recorded().find('R') != std::string::npos; }, 30s))
            << "the terminal never answered the login's questions";
        ASSERT_TRUE(x->wait_for_focus(main_window, 10s));
        x->key("f", true);
        x->key("t"); // Printer Setup
        ASSERT_TRUE(reach_dialog("Print Setup"));
        x->key("p", true);
        x->key("Home");
        x->key("Down");
        x->key("Down");
        x->key("Return");
        ASSERT_TRUE(x->wait_gone("Print Setup", 10s, TitleMatch::exact)) << "Print Setup stays";
        ASSERT_TRUE(x->wait_for_focus(main_window, 10s));
    }

    // The text of a PDF, each run of blanks one blank.
    static std::string pdf_text(const std::string& path) {
        std::string text;
        if (FILE* pipe = ::popen(("pdftotext -layout '" + path + "' - 2>&1").c_str(), "r")) {
            char chunk[4096];
            while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
            ::pclose(pipe);
        }
        // The screen's cells are laid out as columns: blanks between words are runs.
        std::string words;
        for (char c : text)
            if (c != ' ' || words.empty() || words.back() != ' ') words += c;
        return words;
    }

    kvt::testing::WalkDisplay display;
    kvt::testing::XInput* x = nullptr;
    kvt::testing::FreshDirectory root{"remote-print-root"}, desktop{"remote-print-desk"};
    std::unique_ptr<trmvue32_test::TelnetHost> host;
    std::string lprng_root, lprng_missing;
    pid_t terminal = -1;
    unsigned long main_window = 0;
};

TEST_P(TerminalRemotePrint, TheScreenPrintedOnTheLpt2PrinterReachesTheHostAsOneJob) {
    if (kvt::testing::program_on_path("pdftotext").empty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    lpr_testing::ScriptedPeer lpd;
    ASSERT_TRUE(lpd.listening());
    ASSERT_NO_FATAL_FAILURE(
        open_session_on_lpt2("\x1b[H\x1b[2J\x1b[5;1HQuarterly figures for the far queue\r\n", ""));
    x->key("f", true);
    x->key("p");
    ASSERT_TRUE(reach_dialog("Print"));
    x->key("s", true); // Terminal Screen
    x->key("Return");
    ASSERT_TRUE(eventually([&] { return lpd.received().find("\nUdfA") != std::string::npos; }, 30s))
        << "no job reached the host: " << lpd.received().substr(0, 60);
    const std::string received = lpd.received();
    ASSERT_EQ(received.rfind("\x02raw\n\x03", 0), 0u);
    EXPECT_EQ(lpd.connections(), 1);
    const size_t size = std::stoul(received.substr(6, received.find(' ', 6) - 6));
    const std::string pdf = received.substr(received.find('\n', 6) + 1, size);
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    const std::string path = root.path() + "/job.pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    EXPECT_NE(pdf_text(path).find("Quarterly figures for the far queue"), std::string::npos)
        << pdf_text(path);
}

TEST_P(TerminalRemotePrint, ARawPrintArrivesAtLprngByteForByte) {
    if (lprng_root.empty()) GTEST_SKIP() << lprng_missing;
    lpr_testing::LprngPeer lpd(lprng_root);
    ASSERT_TRUE(lpd.running()) << "LPRng's lpd did not start";
    // A printer language's own bytes, escapes and a form feed among them (no line feed: the
    // telnet line would turn it into two bytes before the terminal sees it).
    std::string raw = "\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\x1b"
                      "E";
    for (int c = 0x20; c < 0x7F; ++c) raw += char(c);
    raw += "\r" + std::string(2000, 'r') + "\x0c";
    // The printer controller (the host's CSI 5 i ... CSI 4 i) with the printer driver bypassed.
    ASSERT_NO_FATAL_FAILURE(
        open_session_on_lpt2("\x1b[H\x1b[2Jraw print $ ", "[HostTermora]\r\nBypassPrinter=1\r\n"));
    // Typed: the host sends the print now, once the printer on LPT2 is the terminal's.
    std::ofstream(root.path() + "/first", std::ios::binary) << "\x1b[5i" << raw << "\x1b[4i"
                                                            << "printed $ ";
    x->type("again");
    std::vector<std::string> data_files;
    ASSERT_TRUE(eventually(
        [&] {
            data_files = lpd.spool_files("df");
            return !data_files.empty() && lpd.spool_file(data_files[0]).size() >= raw.size();
        },
        30s))
        << "no job reached LPRng";
    ASSERT_EQ(data_files.size(), 1u);
    const std::string arrived = lpd.spool_file(data_files[0]);
    EXPECT_EQ(arrived.size(), raw.size());
    EXPECT_TRUE(arrived == raw) << "the job's bytes were changed on the way";
}

INSTANTIATE_TEST_SUITE_P(WindowManager, TerminalRemotePrint, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithOpenbox" : "WithoutWindowManager";
                         });

} // namespace
