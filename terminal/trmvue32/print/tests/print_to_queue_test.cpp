// The terminal's printer-controller prints on a queue of a real print daemon that the test
// starts in its own root: the raw print (bypass on) reaches the queue's device byte for byte
// less the sequence that ended it, and the text print arrives as a PDF whose text pdftotext
// reads back as the host sent it.
#include "print_job_hooks.h"
#include "print_settings.h"
#include "printer_selection.h"

#include "app_state.h"
#include "emu_facade.h"
#include "emu_services.h"
#include "root.h"

#include "testing/dialog_answer.h"
#include "testing/print_daemon.h"
#include "testing/testing.h"

#include "win/kernel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace trmvue32;
using kvt::testing::PrintDaemon;

class PrintToQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        switch (daemon_.start("Q")) {
        case PrintDaemon::Started::ok:
            break;
        case PrintDaemon::Started::unavailable:
            GTEST_SKIP() << daemon_.message();
        case PrintDaemon::Started::failed:
            FAIL() << daemon_.message();
        }
        // The queue is the only printer, so the spooler's default: nothing else names it.
        kvt::testing::write_root_file("platform.ini",
                                      "[Drives]\r\nC=c\r\nZ=/\r\n[Printers]\r\nQueue=cups:Q\r\n");
        kvt::reload_platform_settings();
        kvt::testing::write_root_file("c/TEMP/.keep", "");
        kvt::testing::set_unanswered_limit(std::chrono::seconds(5));
        kvt::testing::answer_with_button("Telnet Termora", IDOK);
        app().instance = app().resources = GetModuleHandleA(nullptr);
        PrinterSetupDefault();
        InstallPrinting();
    }
    void TearDown() override { PrinterSetupFree(); }

    // What the host's printer controller passes on, printed when it ends.
    void print_through_controller(bool bypass, const std::string& bytes) {
        EmuServices& services = EmuWiredServices();
        SetBypassPrinter(bypass);
        services.print_capture().PrinterControllerStart();
        ASSERT_TRUE(services.print_capture().continuous_print());
        for (char c : bytes) services.capture().put(static_cast<unsigned char>(c));
        services.print_capture().PrinterControllerStop();
    }

    PrintDaemon daemon_;
};

TEST_F(PrintToQueueTest, RawPrintReachesTheQueueByteForByte) {
    std::string raw = "\x1b%-12345X@PJL\r\n";
    for (int b = 0; b < 256; ++b) raw += char(b);
    raw += std::string(3000, 'r'); // more than one pass-through block
    print_through_controller(true, raw + "\x1b[4i");
    const std::string arrived = daemon_.output_when(raw.size());
    EXPECT_EQ(arrived.size(), raw.size());
    EXPECT_TRUE(arrived == raw) << "the job's bytes were changed on the way";
}

TEST_F(PrintToQueueTest, TextPrintArrivesAsPagesOfTheHostsText) {
    print_through_controller(false, "Statement of account\r\n\fPage two total\r\n");
    const std::string arrived = daemon_.output_holding("%%EOF");
    ASSERT_EQ(arrived.substr(0, 5), "%PDF-")
        << kvt::testing::read_file(daemon_.dir() + "/log/error_log");
    const std::string command = "pdftotext -layout '" + daemon_.output() + "' - 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> chunk;
        while (std::size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            text.append(chunk.data(), n);
        pclose(pipe);
    }
    // The form feed began a second page.
    const auto first = text.find("Statement of account");
    const auto page_break = text.find('\f');
    const auto second = text.find("Page two total");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, page_break);
    EXPECT_LT(page_break, second);
}

} // namespace
