// The network provider through the network router: connecting LPT ports to queues a host
// offers (asked with the queue-names command, or through remote execution of the host's
// line-printer control program after the password dialog), the connection keys the print
// provider reads, the browse dialog of known hosts and queues, and the remembered error.
#include "lpr_fixture.h"
#include "scripted_peer.h"

#include "testing/dialog_answer.h"
#include "kvtut32.h"
#include "win/kernel.h"
#include "win/mpr.h"
#include "win/user.h"

#include <gtest/gtest.h>

using namespace lpr_testing;

namespace {

// The queue-names answer: a 0, then each queue and a colon with an indented type line.
const std::string queue_names("\0raw:\n\tRaw printer\nps:\n\tPostScript printer\n", 43);

std::string ini_value(const char* section, const char* key) {
    char value[256] = {};
    GetIniStringKVT(section, key, "(none)", value, sizeof(value));
    return value;
}

template <typename F> F entry(WORD ordinal) {
    return reinterpret_cast<F>(
        GetProcAddress(GetModuleHandleA("KVTLPR.DLL"), MAKEINTRESOURCEA(ordinal)));
}

class NetworkProvider : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!enter_private_network(why)) GTEST_SKIP() << why;
        kvt::testing::clear_dialog_answers();
        install_providers("[KVTNetwork]\r\n");
        kvt::testing::set_unanswered_limit(std::chrono::milliseconds(500));
    }
    DWORD connect(const char* remote, const char* local) {
        NETRESOURCEA resource{};
        resource.dwType = RESOURCETYPE_PRINT;
        resource.lpLocalName = const_cast<LPSTR>(local);
        resource.lpRemoteName = const_cast<LPSTR>(remote);
        return WNetAddConnection2A(&resource, nullptr, nullptr, 0);
    }
};

TEST_F(NetworkProvider, ConnectsToAQueueTheHostOffersOnce) {
    ScriptedPeer peer;
    peer.set_status_reply(queue_names);
    EXPECT_EQ(connect("raw@localhost", "lpt2"), DWORD(WN_SUCCESS));
    EXPECT_EQ(peer.received(), "\x06");
    EXPECT_EQ(ini_value("KVTNetwork", "LPT2:"), "\\\\localhost\\raw");
    EXPECT_EQ(ini_value("Host-localhost", "Printers"), "raw");
    EXPECT_EQ(ini_value("KVTNetwork", "Hosts"), "localhost");

    // Known now: the UNC form of the same queue needs no query and stores the same value.
    EXPECT_EQ(connect("\\\\localhost\\raw", "LPT3"), DWORD(WN_SUCCESS));
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(ini_value("KVTNetwork", "LPT3:"), "\\\\localhost\\raw");
    EXPECT_EQ(connect("\\\\localhost\\raw", "LPT3"), DWORD(ERROR_ALREADY_ASSIGNED));

    // A queue the host does not list is refused, with the host named in the box.
    EXPECT_EQ(connect("nosuch@localhost", "LPT4"), DWORD(ERROR_BAD_NET_NAME));
    EXPECT_EQ(ini_value("KVTNetwork", "LPT4:"), "(none)");
    bool told = false;
    for (auto& shown : kvt::testing::shown_dialogs())
        told |= shown.message == "Host localhost does not have print queues";
    EXPECT_TRUE(told);

    char remote[256] = {};
    DWORD size = sizeof(remote);
    EXPECT_EQ(WNetGetConnectionA("lpt2", remote, &size), DWORD(WN_SUCCESS));
    EXPECT_STREQ(remote, "\\\\localhost\\raw");
    // Exactly the value's length is one short of its NUL: the provider asks for 256.
    auto get = entry<DWORD(WINAPI*)(LPSTR, LPSTR, LPDWORD)>(12);
    size = DWORD(strlen("\\\\localhost\\raw"));
    EXPECT_EQ(get(const_cast<LPSTR>("LPT2"), remote, &size), DWORD(ERROR_MORE_DATA));
    EXPECT_EQ(size, 256u);
    EXPECT_EQ(get(const_cast<LPSTR>("COM1"), remote, &size), DWORD(ERROR_NOT_SUPPORTED));

    EXPECT_EQ(WNetCancelConnection2A("LPT2", 0, FALSE), DWORD(WN_SUCCESS));
    EXPECT_EQ(ini_value("KVTNetwork", "LPT2:"), "(none)");
    EXPECT_EQ(ini_value("Host-localhost", "Printers"), "raw"); // the lists stay
    size = sizeof(remote);
    EXPECT_EQ(WNetGetConnectionA("LPT2", remote, &size), DWORD(ERROR_NOT_CONNECTED));
}

TEST_F(NetworkProvider, RefusesNamesThatWouldChangeACommandLine) {
    ScriptedPeer peer;
    peer.set_status_reply(queue_names);
    for (const char* remote :
         {"ra w@localhost", "raw\n@localhost", "raw@local\x01host", "@localhost", "raw@",
          "rawlocalhost", "\\\\averyveryverylonghost\\raw"}) {
        SCOPED_TRACE(remote);
        EXPECT_EQ(connect(remote, "LPT5"), DWORD(ERROR_BAD_NET_NAME));
    }
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_EQ(ini_value("KVTNetwork", "LPT5:"), "(none)");
}

TEST_F(NetworkProvider, AHostWithoutTheQueueNamesCommandIsAskedThroughRemoteExecution) {
    ScriptedPeer lpd; // closes on the queue-names command
    ScriptedPeer rexec(PeerFault::none, 512);
    rexec.set_status_reply(std::string("\0raw:\n\tqueuing is enabled\n", 27));
    kvt::testing::answer_dialog("Enter Network Password", [](kvt::testing::DialogAnswer& a) {
        a.set_text(1002, "alice");
        a.set_text(1003, "secret");
        a.press(IDOK);
    });
    EXPECT_EQ(connect("raw@localhost", "LPT1"), DWORD(WN_SUCCESS));
    EXPECT_EQ(rexec.received(), std::string("0\0alice\0secret\0/usr/etc/lpc status\0", 35));
    EXPECT_EQ(ini_value("KVTNetwork", "LPT1:"), "\\\\localhost\\raw");
}

TEST_F(NetworkProvider, CancellingThePasswordDialogCancelsTheConnection) {
    ScriptedPeer lpd;
    kvt::testing::answer_with_button("Enter Network Password", IDCANCEL);
    EXPECT_EQ(connect("raw@localhost", "LPT1"), 1202u);
    EXPECT_EQ(ini_value("KVTNetwork", "LPT1:"), "(none)");
    for (auto& shown : kvt::testing::shown_dialogs())
        EXPECT_FALSE(shown.message_box) << shown.message;
}

TEST_F(NetworkProvider, BrowsesTheKnownHostsAndQueues) {
    auto browse = entry<DWORD(WINAPI*)(HWND, DWORD, LPSTR)>(15);
    char answer[260] = "stale";
    // Nothing known: empty lists, OK stays open, the time limit cancels.
    EXPECT_EQ(browse(nullptr, 3, answer), 1223u);
    EXPECT_STREQ(answer, "");

    WriteProfileStringKVT("KVTNetwork", "Hosts", "alpha beta");
    WriteProfileStringKVT("Host-alpha", "Printers", "raw,ps");
    WriteProfileStringKVT("Host-beta", "Printers", "lab");
    kvt::testing::answer_dialog("Browse Network", [](kvt::testing::DialogAnswer& a) {
        // The second host, and its queue list follows the choice.
        SendDlgItemMessageA(a.hwnd(), 1045, LB_SETCURSEL, 1, 0);
        SendMessageA(a.hwnd(), WM_COMMAND, MAKEWPARAM(1045, LBN_SELCHANGE),
                     LPARAM(GetDlgItem(a.hwnd(), 1045)));
        a.press(IDOK);
    });
    EXPECT_EQ(browse(nullptr, 3, answer), 0u);
    EXPECT_STREQ(answer, "lab@beta");
    EXPECT_EQ(browse(nullptr, 1, answer), DWORD(ERROR_NOT_SUPPORTED));
}

TEST_F(NetworkProvider, CapabilitiesAndTheRememberedError) {
    auto caps = entry<DWORD(WINAPI*)(DWORD)>(13);
    const std::pair<DWORD, DWORD> table[] = {
        {1, 0x00050001}, {2, 0x00010020}, {3, 0x00060000}, {4, 1}, {6, 23}, {8, 2048}, {5, 0}};
    for (auto [index, value] : table) EXPECT_EQ(caps(index), value) << index;

    auto get_error = entry<DWORD(WINAPI*)(LPDWORD)>(19);
    auto error_text = entry<DWORD(WINAPI*)(DWORD, LPSTR, LPDWORD)>(20);
    EXPECT_EQ(WNetCancelConnection2A("LPT9", 0, FALSE), DWORD(ERROR_NOT_CONNECTED));
    DWORD code = 0;
    get_error(&code);
    EXPECT_EQ(code, 2250u);
    char text[64] = {};
    DWORD size = 8;
    error_text(2250, text, &size);
    EXPECT_STREQ(text, "Device ");
    size = sizeof(text);
    error_text(262, text, &size);
    EXPECT_STREQ(text, "Unable to connect to host");
}

} // namespace
