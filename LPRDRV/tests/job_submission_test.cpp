// Documents printed through the spooler to a port connected by the network provider, sent by
// the print provider to a scripted LPD host: the bytes of the receive-job dialogue, and a host
// that refuses, runs out of memory, resets or stalls mid-job (the job fails, its spool file
// goes in every case, a cancel ends the stall).
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/dialog_answer.h"
#include "win/kernel.h"
#include "win/spool.h"
#include "win/user.h"

#include <gtest/gtest.h>

#include <atomic>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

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

// While a document is written, its spool file lies in the user's private temporary directory,
// readable by the user alone, never in the current directory.
TEST_F(JobSubmission, SpoolFileIsPrivate) {
    ScriptedPeer peer;
    ASSERT_TRUE(peer.listening());
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("LPT1"), &printer, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("private"), nullptr, const_cast<LPSTR>("RAW")};
    ASSERT_NE(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    DWORD written = 0;
    WritePrinter(printer, const_cast<char*>("secret"), 6, &written);
    EXPECT_TRUE(spool_files_in("c").empty());
    const auto spooled = spool_files_in("c/TEMP");
    ASSERT_EQ(spooled.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(spooled[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << (st.st_mode & 0777);
    EXPECT_TRUE(EndDocPrinter(printer));
    ClosePrinter(printer);
    EXPECT_EQ(spool_files_left(), 0);
}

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

TEST_F(JobSubmission, EveryReservedPortBusyFailsTheJobAfterItsRestarts) {
    ScriptedPeer peer;
    std::vector<int> held;
    for (int port = 721; port <= 1023; ++port) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            listen(s, 1) == 0)
            held.push_back(s);
        else
            close(s);
    }
    ASSERT_EQ(held.size(), 303u);
    auto result = print_document("LPT1", "doc", "abc");
    EXPECT_EQ(result.error, DWORD(ERROR_UNEXP_NET_ERR));
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_EQ(spool_files_left(), 0);
    for (int s : held) close(s);
}

TEST_F(JobSubmission, WithoutTheRightToBindReservedPortsTheUserIsTold) {
    ScriptedPeer peer;
    // This process gives up binding ports below 1024, as a process not run by root has.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    ASSERT_EQ(syscall(SYS_capget, &header, caps), 0);
    caps[CAP_NET_BIND_SERVICE / 32].effective &= ~(1u << (CAP_NET_BIND_SERVICE % 32));
    ASSERT_EQ(syscall(SYS_capset, &header, caps), 0);
    const char* told = "Only the administrator can send from a reserved local port (721 to 1023).";
    kvt::testing::answer_with_button(told, IDOK);
    auto result = print_document("LPT1", "doc", "abc");
    EXPECT_EQ(result.error, DWORD(ERROR_UNEXP_NET_ERR));
    EXPECT_EQ(peer.connections(), 0);
    bool shown = false;
    for (auto& dialog : kvt::testing::shown_dialogs()) shown |= dialog.message == told;
    EXPECT_TRUE(shown);
}

TEST(JobSubmissionWithoutDialog, SendsWhenTheProgressDialogIsTurnedOff) {
    std::string why;
    if (!enter_private_network(why)) GTEST_SKIP() << why;
    install_providers("[KVTNetwork]\r\nShowCancelDlg=0\r\nLPT1:=\\\\localhost\\raw\r\n"
                      "[Host-localhost]\r\nPrinters=raw\r\n");
    ScriptedPeer peer;
    auto result = print_document("LPT1", "doc", "abc");
    EXPECT_EQ(result.error, 0u);
    EXPECT_NE(peer.received().find("abc"), std::string::npos);
    EXPECT_NE(peer.received().find("Pguest\n"), std::string::npos); // the default user
    for (auto& shown : kvt::testing::shown_dialogs()) EXPECT_NE(shown.template_name, "#101");
}

} // namespace
