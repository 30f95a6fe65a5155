// Printers of the "cups:" kind against a real print daemon that each test case starts in its
// own root: a queue with a file device, and what arrives there through the spooler calls.
#include "kernel/root.h"
#include "testing/print_daemon.h"
#include "testing/testing.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <dirent.h>
#include <string>
#include <string_view>

namespace {

// Counts what is left in the spool directory apart from the two dot entries. A directory that
// cannot be opened counts as empty.
int spool_entries() {
    int count = 0;
    if (DIR* d = opendir((kvt::testing::root_dir() + "/spool").c_str())) {
        while (dirent* e = readdir(d))
            if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") ++count;
        closedir(d);
    }
    return count;
}

// A private daemon with a queue "Q" printing to a file.
class CupsPrinter : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip and the failure both return from SetUp, so they need no break, and the test
        // body does not run after either.
        switch (daemon.start("Q")) {
        case kvt::testing::PrintDaemon::Started::ok:
            break;
        case kvt::testing::PrintDaemon::Started::unavailable:
            GTEST_SKIP() << daemon.message();
        case kvt::testing::PrintDaemon::Started::failed:
            FAIL() << daemon.message();
        }
        dir = daemon.dir();
        output = daemon.output();
        // The second printer names a queue other than the one started above, for the case of a
        // refused job.
        kvt::testing::write_root_file("platform.ini", "[Drives]\r\nC=c\r\nZ=/\r\n"
                                                      "[Printers]\r\n"
                                                      "Cups Printer=cups:Q\r\n"
                                                      "Lost Printer=cups:NoSuchQueue\r\n");
        kvt::reload_platform_settings();
    }

    void TearDown() override {
        // Runs after a failed assertion too. The handle is still null in a test that draws through
        // a DC.
        if (printer) ClosePrinter(printer);
    }

    bool open(const char* name) { return OpenPrinterA(const_cast<LPSTR>(name), &printer, nullptr); }
    DWORD start(const char* document) {
        DOC_INFO_1A info{const_cast<LPSTR>(document), nullptr, const_cast<LPSTR>("RAW")};
        return StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&info));
    }
    // A partial write counts as a failure, even when the call itself succeeds.
    bool write(std::string_view bytes) {
        DWORD written = 0;
        return WritePrinter(printer, const_cast<char*>(bytes.data()), DWORD(bytes.size()),
                            &written) &&
               written == bytes.size();
    }
    std::string output_when(size_t size) { return daemon.output_when(size); }

    kvt::testing::PrintDaemon daemon;
    std::string dir, output;
    HANDLE printer = nullptr;
};

TEST_F(CupsPrinter, RawJobArrivesCompleteAtTheQueuesDevice) {
    // Every byte value, control codes and a NUL included, and enough to span many writes.
    std::string bytes;
    // As 7 is odd, each full run of 256 bytes holds every value once. The added i / 256 shifts
    // each run by one, so byte 0 is 0 and byte 256 is 1, and a lost or swapped run shows up.
    for (int i = 0; i < 300000; ++i) bytes += char((i * 7 + i / 256) & 0xff);
    // The explicit length of 17 keeps the NUL and the byte after it; without it the string would
    // end at the NUL.
    bytes.insert(0, std::string("\x1b%-12345X@PJL\r\n\0\x04", 17));
    ASSERT_TRUE(open("Cups Printer"));
    // The title holds spaces, an option and shell syntax, none of which may affect the job.
    ASSERT_GT(start("Ledger -o raw; $(x)"), 0u);
    ASSERT_TRUE(StartPagePrinter(printer));
    // The 300017 bytes go out in 74 writes, the last of 1009 bytes, as substr stops at the end.
    for (size_t at = 0; at < bytes.size(); at += 4096)
        ASSERT_TRUE(write(std::string_view(bytes).substr(at, 4096)));
    ASSERT_TRUE(EndPagePrinter(printer));
    ASSERT_TRUE(EndDocPrinter(printer)) << GetLastError();
    std::string arrived = output_when(bytes.size());
    ASSERT_EQ(arrived.size(), bytes.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both 300 KB strings.
    EXPECT_TRUE(arrived == bytes) << "the job's bytes were changed on the way";
    EXPECT_EQ(spool_entries(), 0) << "the spool file outlived its job";
}

TEST_F(CupsPrinter, DrawnJobArrivesAsThePdfItWasDrawnAs) {
    DEVMODEA mode{};
    HDC dc = CreateDCA(nullptr, "Cups Printer", nullptr, &mode);
    ASSERT_NE(dc, nullptr) << GetLastError();
    DOCINFOA info{sizeof(DOCINFOA), "Drawn ledger", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_TRUE(TextOutA(dc, 100, 100, "Balance carried forward", 23));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << GetLastError();
    DeleteDC(dc);

    std::string arrived = daemon.output_holding("%%EOF");
    // The start and the end marker are checked apart, to tell a wrong format from a cut document.
    // The daemon's error log explains the first.
    ASSERT_EQ(arrived.substr(0, 5), "%PDF-") << kvt::testing::read_file(dir + "/log/error_log");
    ASSERT_NE(arrived.find("%%EOF"), std::string::npos) << "the document arrived cut short";
    // The dash sends the text to standard output, and errors join it, so a failed extraction shows
    // its reason in the message below.
    std::string command = "pdftotext '" + output + "' - 2>&1";
    std::string extracted;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[512];
        while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) extracted.append(chunk, n);
        pclose(pipe);
    }
    EXPECT_NE(extracted.find("Balance carried forward"), std::string::npos) << extracted;
    EXPECT_EQ(spool_entries(), 0) << "the spool file outlived its job";
}

TEST_F(CupsPrinter, JobTheDaemonRefusesFailsAndLeavesNothing) {
    ASSERT_TRUE(open("Lost Printer"));
    // Starting and writing succeed even for a queue that does not exist; the refusal comes out at
    // the end of the document.
    ASSERT_GT(start("refused"), 0u);
    ASSERT_TRUE(write("never printed"));
    EXPECT_FALSE(EndDocPrinter(printer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_READY));
    // Nothing may reach the file of the working queue either.
    EXPECT_EQ(kvt::testing::read_file(output), "");
    EXPECT_EQ(spool_entries(), 0);
}

} // namespace
