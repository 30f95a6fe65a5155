// Documents printed through the spooler to a port connected by the network provider, sent by
// the print provider to a scripted LPD host: the bytes of the receive-job dialogue, and a host
// that refuses, runs out of memory, resets or stalls mid-job (the job fails, its spool file
// goes in every case, a cancel ends the stall).
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/dialog_answer.h"
#include "win/kernel.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace lpr_testing;

namespace {

constexpr const char* settings = "[KVTNetwork]\r\nLPT1:=\\\\localhost\\raw\r\n"
                                 "[Host-localhost]\r\nUserName=alice\r\nPrinters=raw\r\n";

class JobSubmission : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        install_providers(settings);
        kvt::testing::answer_with_button("Remote host is not accepting print requests", IDOK);
        kvt::testing::answer_with_button("The remote host is out of memory.", IDOK);
    }
};

TEST_F(JobSubmission, SendsTheDataFileThenTheControlFile) {
    ScriptedPeer peer;
    ASSERT_TRUE(peer.listening());
    std::string data;
    for (int i = 0; i < 3000; ++i) data += char(i * 7 % 256); // every byte value, NULs too
    auto result = print_document("lpt1", "Quarterly report", data);
    ASSERT_TRUE(result.opened);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.error, 0u);

    // Checked against the receive-job dialogue of RFC 1179: the first job after loading is
    // number 2, its files dfA002 and cfA002 with the local host name.
    std::string host = local_host();
    std::string stem = "fA002" + host;
    std::string control = "H" + host + "\nC" + host + "\nJQuarterly report\nNQuarterly report\n" +
                          "Palice\nLalice\nfd" + stem + "\nUd" + stem + "\n";
    std::string expected = "\x02raw\n\x03" + std::to_string(data.size()) + " d" + stem + "\n" +
                           data + std::string(1, '\0') + "\x02" + std::to_string(control.size()) +
                           " c" + stem + "\n" + control + std::string(1, '\0');
    EXPECT_EQ(peer.received(), expected);
    EXPECT_EQ(spool_files_left(), 0);

    // The second document is job 3; an empty one is a data file of size 0 and an empty
    // document name leaves out J and N.
    auto second = print_document("LPT1", "", "");
    EXPECT_EQ(second.error, 0u);
    std::string received = peer.received().substr(expected.size());
    std::string stem3 = "fA003" + host;
    std::string header = "\x02raw\n\x03"
                         "0 d" +
                         stem3 + "\n";
    EXPECT_EQ(received.substr(0, header.size() + 1), header + std::string(1, '\0'));
    EXPECT_EQ(received.find("\nJ"), std::string::npos);
}

struct FaultCase {
    PeerFault fault;
    const char* box; // the message box the client shows, or null
};

class JobFaults : public JobSubmission, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(JobFaults, FailTheJobAndRemoveItsSpoolFile) {
    ScriptedPeer peer(GetParam().fault);
    ASSERT_TRUE(peer.listening());
    std::atomic<HWND> dialog{nullptr};
    kvt::testing::answer_dialog("#101", [&](kvt::testing::DialogAnswer& a) { dialog = a.hwnd(); });
    // A stalled host is left by the user's Cancel on the progress dialog.
    peer.on_stall([&] {
        for (int i = 0; i < 200 && !dialog; ++i) Sleep(10);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    auto result = print_document("LPT1", "doc", std::string(200000, 'x'));
    ASSERT_TRUE(result.opened);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.error, DWORD(ERROR_UNEXP_NET_ERR));
    EXPECT_EQ(spool_files_left(), 0);
    bool box_shown = false;
    for (auto& shown : kvt::testing::shown_dialogs())
        if (shown.message_box && GetParam().box && shown.message == GetParam().box)
            box_shown = true;
    EXPECT_EQ(box_shown, GetParam().box != nullptr);
    if (GetParam().fault == PeerFault::refuse_queue) {
        EXPECT_EQ(peer.received(), "\x02raw\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, JobFaults,
                         ::testing::Values(FaultCase{PeerFault::refuse_queue,
                                                     "Remote host is not accepting print requests"},
                                           FaultCase{PeerFault::no_memory_on_data,
                                                     "The remote host is out of memory."},
                                           FaultCase{PeerFault::reset_in_data, nullptr},
                                           FaultCase{PeerFault::stall_in_data, nullptr}));

TEST_F(JobSubmission, AHostThatIsNotListeningFailsTheJob) {
    kvt::testing::answer_with_button("Remote host is not accepting print requests", IDOK);
    auto result = print_document("LPT1", "doc", "abc");
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.error, DWORD(ERROR_UNEXP_NET_ERR));
    EXPECT_EQ(spool_files_left(), 0);
}

} // namespace
