// The print provider against our own LPD server on port 515 of the test's network namespace:
// a port connected to a queue the server lists, a raw document printed through the spooler reaches
// the worker's file printer byte for byte, the spooler lists the jobs waiting behind a held one,
// and a cancelled job leaves the server's spool.
#include "lpr_fixture.h"

#include "lpd_server_fixture.h"
#include "testing/dialog_answer.h"
#include "win/mpr.h"

#include <fstream>
#include <sstream>

using namespace lpr_testing;

namespace {

constexpr const char* network_settings = "[KVTNetwork]\nLPT1:=\\\\localhost\\lp\n"
                                         "[Host-localhost]\nUserName=alice\nPrinters=lp\n";

class OwnLpdHost : public lpdtest::LpdServer {
  protected:
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        LpdServer::SetUp();
        port = 515; // the client always dials the LPD port
        std::string printer = default_printer_value();
        install_providers(network_settings);
        // PassThru: the worker copies the data to its printer as it came.
        write_settings(printer, std::string("PassThru=1\n") + network_settings);
        // The server's removal report is shown in a box that the limit closes.
        kvt::testing::set_unanswered_limit(std::chrono::milliseconds(300));
    }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The worker numbers jobs its own way; the control file's name, "cfa" client "." server,
    // ties the two.
    int server_number(DWORD client_job) const {
        std::string prefix = "cfa" + std::to_string(client_job) + ".";
        for (const std::string& name : spool_files())
            if (name.rfind(prefix, 0) == 0) return std::atoi(name.c_str() + prefix.size());
        return -1;
    }

    std::vector<JOB_INFO_2A> enum_jobs(HANDLE printer, std::vector<BYTE>& buffer) {
        DWORD needed = 0, returned = 0;
        EnumJobsA(printer, 0, 100, 2, nullptr, 0, &needed, &returned);
        buffer.assign(std::max<DWORD>(needed, 1), 0xEE);
        EXPECT_TRUE(
            EnumJobsA(printer, 0, 100, 2, buffer.data(), DWORD(buffer.size()), &needed, &returned));
        auto* records = reinterpret_cast<JOB_INFO_2A*>(buffer.data());
        return std::vector<JOB_INFO_2A>(records, records + returned);
    }
};

std::string binary_data(size_t size, int seed) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i) data[i] = char((i * 31 + size_t(seed) * 7 + i / 251) % 256);
    return data;
}

// A host met for the first time is asked for its queues (the one-byte queue-names command):
// the port connected to it then prints, lists and cancels as any other.
TEST_F(OwnLpdHost, ConnectsToAQueueItAsksForThenPrintsListsAndCancels) {
    start();
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_PRINT;
    resource.lpLocalName = const_cast<LPSTR>("LPT4");
    resource.lpRemoteName = const_cast<LPSTR>("\\\\127.0.0.1\\lp");
    ASSERT_EQ(WNetAddConnection2A(&resource, nullptr, nullptr, 0), DWORD(WN_SUCCESS));
    char printers[64] = {};
    GetIniStringKVT("Host-127.0.0.1", "Printers", "", printers, sizeof printers);
    EXPECT_STREQ(printers, "lp");

    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0); // paused, so that the job stays to be listed
    const std::string data = binary_data(1500, 6);
    ASSERT_EQ(print_document("LPT4", "asked", data).error, 0u);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("LPT4"), &printer, nullptr));
    std::vector<BYTE> buffer;
    auto jobs = enum_jobs(printer, buffer);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_STREQ(jobs[0].pDocument, "asked");
    EXPECT_EQ(jobs[0].Size, DWORD(data.size()));
    ASSERT_TRUE(SetJobA(printer, jobs[0].JobId, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_TRUE(enum_jobs(printer, buffer).empty());
    EXPECT_TRUE(spool_files().empty());
    ClosePrinter(printer);
}

TEST_F(OwnLpdHost, RawDocumentIsPrintedByteForByte) {
    start();
    std::string data = binary_data(10 * 1024, 1);
    PrintResult result = print_document("LPT1", "Annual report", data);
    ASSERT_TRUE(result.ended);
    ASSERT_EQ(result.error, 0u);
    EXPECT_EQ(spool_files_left(), 0);
    auto jobs = printed_jobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(slurp(jobs[0]) == data) << slurp(jobs[0]).size() << " bytes printed";
}

TEST_F(OwnLpdHost, ListsJobsBehindAHeldOneAndRemovesACancelledOne) {
    start();
    const std::vector<std::pair<std::string, std::string>> documents{
        {"first", binary_data(1000, 2)},
        {"second", binary_data(2000, 3)},
        {"third", binary_data(3000, 4)}};
    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0); // paused, so that the first job can be held
    for (auto& [name, data] : documents)
        ASSERT_EQ(print_document("LPT1", name.c_str(), data).error, 0u);

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("LPT1"), &printer, nullptr));
    std::vector<BYTE> buffer;
    auto jobs = enum_jobs(printer, buffer);
    ASSERT_EQ(jobs.size(), 3u);
    DWORD first = jobs[0].JobId;
    int held = server_number(first);
    ASSERT_GE(held, 0);
    ASSERT_EQ(SendMessageA(worker, LPD_HOLD_JOB, WPARAM(held), 1), 1);
    SendMessageA(worker, LPD_PRINT_QUEUED, 1, 0); // the two behind the held job may print now
    auto printed = printed_jobs(2);
    ASSERT_EQ(printed.size(), 2u);
    // Compared whole, without printing the binary data on a failure.
    EXPECT_TRUE(slurp(printed[0]) == documents[1].second);
    EXPECT_TRUE(slurp(printed[1]) == documents[2].second);

    SendMessageA(worker, LPD_PRINT_QUEUED, 0, 0);
    ASSERT_EQ(print_document("LPT1", "fourth", binary_data(500, 5)).error, 0u);
    jobs = enum_jobs(printer, buffer);
    ASSERT_EQ(jobs.size(), 2u);
    // Nothing prints in the paused queue: the held job is "1st" and queued, the next "2nd".
    const struct {
        const char* document;
        DWORD position;
        const char* status;
    } expected[] = {{"first", 1, "Queued"}, {"fourth", 2, "Queued"}};
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].Position, expected[i].position);
        EXPECT_STREQ(jobs[i].pStatus, expected[i].status);
        EXPECT_STREQ(jobs[i].pDocument, expected[i].document);
        EXPECT_STREQ(jobs[i].pUserName, "alice");
        EXPECT_STREQ(jobs[i].pMachineName, "localhost");
        EXPECT_STREQ(jobs[i].pPrinterName, "lp");
    }
    EXPECT_EQ(jobs[0].JobId, first);
    EXPECT_EQ(jobs[0].Size, DWORD(documents[0].second.size()));
    EXPECT_EQ(jobs[1].Size, 500u);
    EXPECT_EQ(spool_files().size(), 4u); // a control and a data file for each

    ASSERT_TRUE(SetJobA(printer, first, 0, nullptr, JOB_CONTROL_CANCEL));
    jobs = enum_jobs(printer, buffer);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_STREQ(jobs[0].pDocument, "fourth");
    EXPECT_EQ(spool_files().size(), 2u);
    ClosePrinter(printer);
}

} // namespace
