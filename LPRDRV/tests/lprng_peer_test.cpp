// The print provider against LPRng's lpd: documents printed through the spooler arrive in its
// spool byte for byte with the control lines it parsed, the spooler lists the waiting jobs as
// LPRng's own lpq does, and a cancelled job leaves LPRng's queue.
#include "lpr_fixture.h"
#include "lprng_peer.h"

#include "testing/dialog_answer.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace lpr_testing;

namespace {

// Prints through the spooler to a real LPRng server and checks both ends: the files in the
// server's spool and the job records the spooler returns. SetUp starts the server in a private
// network and installs the providers with these settings, which tie LPT1 to queue "raw" and give
// the user name alice. Since that queue does not print, jobs stay to be compared, listed and
// cancelled. Each test has a server of its own, stopped when the fixture is destroyed.
constexpr const char* settings = "[KVTNetwork]\r\nLPT1:=\\\\localhost\\raw\r\n"
                                 "[Host-localhost]\r\nUserName=alice\r\nPrinters=raw\r\n";

class LprngHost : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        // Must come before the private network is entered, because fetching the package needs the
        // host's network.
        std::string root = find_lprng(why);
        if (root.empty()) GTEST_SKIP() << why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        lpd_ = std::make_unique<LprngPeer>(root);
        ASSERT_TRUE(lpd_->running()) << "LPRng's lpd did not start";
        // Comes after the namespace is entered and the server runs, so whatever the providers send
        // to localhost reaches this lpd.
        install_providers(settings);
        // LPRng answers a removal with its own report, which the client shows in a box that
        // the limit closes.
        kvt::testing::set_unanswered_limit(std::chrono::milliseconds(300));
    }

    // Asks twice: the call without a buffer must fail and report the size, the second fills a
    // buffer of exactly that size. The returned records are shallow copies whose strings point
    // into buffer, so they are valid only until the caller changes or reuses it.
    std::vector<JOB_INFO_2A> enum_jobs(HANDLE printer, std::vector<BYTE>& buffer) {
        DWORD needed = 0, returned = 0;
        EXPECT_FALSE(EnumJobsA(printer, 0, 100, 2, nullptr, 0, &needed, &returned));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        buffer.assign(needed, 0xEE);
        EXPECT_TRUE(EnumJobsA(printer, 0, 100, 2, buffer.data(), needed, &needed, &returned));
        auto* records = reinterpret_cast<JOB_INFO_2A*>(buffer.data());
        return std::vector<JOB_INFO_2A>(records, records + returned);
    }

    std::unique_ptr<LprngPeer> lpd_;
};

// The factor 31 is odd, so the bytes run through all values, NUL and line ends included: with seed
// 1 they start 7, 38 and byte 231 is 0. The i / 251 term keeps the pattern from repeating every
// 256 bytes (byte 256 is 8, not 7), so a lost or swapped block shows. Different seeds keep
// documents apart.
std::string binary_data(size_t size, int seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = char((i * 31 + size_t(seed) * 7 + i / 251) % 256);
    return data;
}

TEST_F(LprngHost, ReceivesTheDocumentsByteForByte) {
    std::string first = binary_data(10 * 1024, 1);
    // Line ends and a form feed, which any text conversion on the way would change.
    std::string second = "plain text\r\nwith lines\r\n\x0c";
    ASSERT_EQ(print_document("LPT1", "Annual report", first).error, 0u);
    ASSERT_EQ(print_document("LPT1", "notes", second).error, 0u);
    EXPECT_EQ(spool_files_left(), 0);

    auto data_files = lpd_->spool_files("df");
    ASSERT_EQ(data_files.size(), 2u);
    std::string host = local_host();
    // The first document is job 002 and the next 003; the sorted list puts them in printing order.
    EXPECT_EQ(data_files[0], "dfA002" + host);
    EXPECT_EQ(data_files[1], "dfA003" + host);
    EXPECT_EQ(lpd_->spool_file(data_files[0]), first);
    EXPECT_EQ(lpd_->spool_file(data_files[1]), second);

    // LPRng keeps what it read of the control file in its hold file, one field a line.
    std::string hold = lpd_->spool_file("hfA002");
    // The newlines on both sides make each of these match a whole line, so "Q=raw" cannot match a
    // longer queue name.
    for (const std::string& line :
         std::vector<std::string>{"H=" + host, "J=Annual report", "P=alice", "Q=raw", "number=002"})
        EXPECT_NE(hold.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << hold;
    EXPECT_NE(hold.find("format=f"), std::string::npos);
    EXPECT_NE(hold.find("N=Annual report"), std::string::npos);
    // The first document's 10 * 1024 bytes.
    EXPECT_NE(hold.find("size=10240"), std::string::npos);
}

TEST_F(LprngHost, ListsTheWaitingJobsAndRemovesACancelledOne) {
    // Three different sizes tie each listed record to its document, and the name with a blank
    // shows how the listing is split.
    const std::vector<std::pair<std::string, std::string>> documents{
        {"first", binary_data(1000, 2)},
        {"second one", binary_data(2000, 3)},
        {"third", binary_data(3000, 4)}};
    for (auto& [name, data] : documents)
        ASSERT_EQ(print_document("LPT1", name.c_str(), data).error, 0u);

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("LPT1"), &printer, nullptr));
    std::vector<BYTE> buffer;
    auto jobs = enum_jobs(printer, buffer);
    ASSERT_EQ(jobs.size(), 3u);
    // What LPRng's own lpq shows of the same queue.
    std::string lpq;
    lpd_->run_client({"lpq", "-Praw@localhost"}, &lpq);
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].JobId, jobs[0].JobId + DWORD(i));
        // Nothing is printing, so no job is active and the ranks count from 1.
        EXPECT_EQ(jobs[i].Position, DWORD(1 + i));
        EXPECT_EQ(jobs[i].Status, 0u);
        EXPECT_STREQ(jobs[i].pStatus, "Queued");
        EXPECT_STREQ(jobs[i].pUserName, "alice");
        EXPECT_STREQ(jobs[i].pMachineName, "localhost");
        EXPECT_STREQ(jobs[i].pPrinterName, "raw");
        EXPECT_EQ(jobs[i].Size, DWORD(documents[i].second.size()));
        // The record holds only the first word of the name: "second one" becomes "second". Without
        // a blank, find gives npos and substr keeps the whole name.
        std::string first_word = documents[i].first.substr(0, documents[i].first.find(' '));
        EXPECT_STREQ(jobs[i].pDocument, first_word.c_str());
        EXPECT_NE(lpq.find("alice@"), std::string::npos) << lpq;
        // lpq does show the full name after the job number; the blank before the number keeps 3
        // from matching 13.
        EXPECT_NE(lpq.find(" " + std::to_string(jobs[i].JobId) + " " + documents[i].first),
                  std::string::npos)
            << lpq;
    }

    BYTE info[512];
    DWORD needed = 0;
    ASSERT_TRUE(GetPrinterA(printer, 2, info, sizeof(info), &needed));
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2A*>(info)->cJobs, 3u);
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_2A*>(info)->pServerName, "\\\\localhost\\raw");

    // Kept apart because jobs is replaced below. Cancelling the middle job shows that the
    // neighbours on both sides stay.
    DWORD first = jobs[0].JobId;
    ASSERT_TRUE(SetJobA(printer, first + 1, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_EQ(GetLastError(), 0u);
    // Refills the same buffer, so the strings of the earlier records are gone; only the new
    // records are read from here on.
    jobs = enum_jobs(printer, buffer);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].JobId, first);
    EXPECT_EQ(jobs[1].JobId, first + 2);
    char removed[16];
    // Padded to three digits as in the spool's file names: job 3 gives "hfA003".
    snprintf(removed, sizeof(removed), "hfA%03u", unsigned(first + 1));
    EXPECT_TRUE(lpd_->spool_files(removed).empty());
    EXPECT_EQ(lpd_->spool_files("df").size(), 2u);
    ClosePrinter(printer);
}

} // namespace
