// The print provider's own entries, from its table: which ports it opens, the remote queue of
// a classic host (short status lines) as the spooler's records, the removal request's bytes,
// and the entries it does not support.
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/dialog_answer.h"
#include "win/kernel.h"
#include "win/spool.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lpr_testing;

namespace {

// Only LPT1 is connected, so the tests can tell it from a well-formed but unconnected LPT2. The
// queue raw and the user alice come back in the request bytes checked below.
constexpr const char* settings = "[KVTNetwork]\r\nLPT1:=\\\\localhost\\raw\r\n"
                                 "[Host-localhost]\r\nUserName=alice\r\nPrinters=raw\r\n";

class ProviderTable : public ::testing::Test {
  protected:
    // The namespace has to come before the providers and the peer, which would otherwise use the
    // machine's own port 515; a skip here leaves the test body unrun.
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        install_providers(settings);
        // A box that nobody answers is closed after 300 ms, so a failing request cannot stall the
        // test.
        kvt::testing::set_unanswered_limit(std::chrono::milliseconds(300));
        HMODULE npp = LoadLibraryA("KVTNPP.DLL");
        ASSERT_NE(npp, nullptr);
        // The entry point is looked up by name and fills the table, which lets the tests call the
        // provider directly, without the spooler in between.
        auto init = reinterpret_cast<BOOL(WINAPI*)(LPPRINTPROVIDOR, DWORD, LPSTR)>(
            GetProcAddress(npp, "InitializePrintProvidor"));
        ASSERT_TRUE(init(&table, sizeof(table), const_cast<LPSTR>("")));
    }
    PRINTPROVIDOR table{};
};

TEST_F(ProviderTable, OpensOnlyConnectedLptPorts) {
    HANDLE printer = nullptr;
    for (const char* name : {"PRN", "LPT", "COM1"}) {
        // Clearing the error first makes the later 0 meaningful: these names are declined without
        // an error, while the unconnected LPT2 sets ERROR_INVALID_NAME.
        SetLastError(0);
        EXPECT_FALSE(table.fpOpenPrinter(const_cast<LPSTR>(name), &printer, nullptr)) << name;
        EXPECT_EQ(GetLastError(), 0u) << name;
    }
    EXPECT_FALSE(table.fpOpenPrinter(const_cast<LPSTR>("LPT2"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_NAME));
    // The lower-case name still finds the LPT1 entry of the settings.
    ASSERT_TRUE(table.fpOpenPrinter(const_cast<LPSTR>("lpt1"), &printer, nullptr));
    EXPECT_FALSE(table.fpClosePrinter(reinterpret_cast<HANDLE>(&table))); // not one of its handles
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // Unsupported entries answer "not implemented".
    SetLastError(0);
    auto enum_ports = reinterpret_cast<BOOL(WINAPI*)()>(table.fpEnumPorts);
    EXPECT_FALSE(enum_ports());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
    EXPECT_TRUE(table.fpClosePrinter(printer));
}

TEST_F(ProviderTable, ListsAClassicHostsQueueAndAsksForARemoval) {
    ScriptedPeer peer;
    peer.set_status_reply("raw is ready and printing\n"
                          "Rank   Owner      Job  Files                 Total Size\n"
                          "active alice      7    report.txt            1200 bytes\n"
                          "1st    bob        8    (standard input)      30 bytes\n"
                          "2nd    9    notes.txt             44 bytes\n");
    HANDLE printer = nullptr;
    ASSERT_TRUE(table.fpOpenPrinter(const_cast<LPSTR>("LPT1"), &printer, nullptr));
    DWORD needed = 0, returned = 0;
    // The call without a buffer fails but reports the size needed. Each call asks the host again,
    // so that size holds here because the scripted reply stays the same.
    EXPECT_FALSE(table.fpEnumJobs(printer, 0, 1, 1, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(returned, 0u);
    std::vector<BYTE> buffer(needed);
    // One byte short is still too small, and says the same size.
    DWORD again = 0;
    EXPECT_FALSE(table.fpEnumJobs(printer, 0, 1, 1, buffer.data(), needed - 1, &again, &returned));
    EXPECT_EQ(again, needed);
    ASSERT_TRUE(table.fpEnumJobs(printer, 0, 1, 1, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 3u);
    // The calls pass a count of 1 and level 1, yet all three rows come back, laid out as
    // JOB_INFO_2A.
    auto* jobs = reinterpret_cast<JOB_INFO_2A*>(buffer.data());
    EXPECT_EQ(jobs[0].JobId, 7u);
    EXPECT_EQ(jobs[0].Status, 3u);
    EXPECT_STREQ(jobs[0].pStatus, "Printing");
    EXPECT_STREQ(jobs[2].pUserName, "guest"); // the line has no owner
    // The position is taken from the rank "2nd", although the row is the third.
    EXPECT_EQ(jobs[2].Position, 2u);
    // Three listing calls of five bytes each give 15 bytes, which is where the removal request
    // starts below.
    EXPECT_EQ(peer.received(), "\x03raw\n\x03raw\n\x03raw\n");

    // The request names alice from the settings, not bob, who owns job 8 in the listing.
    ASSERT_TRUE(table.fpSetJob(printer, 8, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(peer.received().substr(15), "\x05raw alice 8\n");
    EXPECT_FALSE(table.fpSetJob(printer, 8, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_TRUE(table.fpClosePrinter(printer));
}

TEST_F(ProviderTable, AnUnreachableHostMakesRemovalFail) {
    HANDLE printer = nullptr;
    // No peer is started in this test, and the port still opens: opening needs only the settings.
    ASSERT_TRUE(table.fpOpenPrinter(const_cast<LPSTR>("LPT1"), &printer, nullptr));
    EXPECT_FALSE(table.fpSetJob(printer, 8, 0, nullptr, JOB_CONTROL_CANCEL));
    EXPECT_EQ(GetLastError(), 1222u);
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(table.fpEnumJobs(printer, 0, 1, 1, nullptr, 0, &needed, &returned));
    // A needed size of 0 tells this failure from a buffer that is too small.
    EXPECT_EQ(needed, 0u);
    EXPECT_TRUE(table.fpClosePrinter(printer));
}

} // namespace
