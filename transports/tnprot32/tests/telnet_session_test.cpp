// Telnet sessions over loopback: the library loaded as the switch loads it, a scripted peer on a
// plain POSIX socket, and the notifications read from a window's message queue.
#include "telnet_test_support.h"

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>

#include "testing/test_ports.h"
#include "testing/testing.h"

namespace {

using namespace telnet_test;
using TelnetSessionTest = SessionFixture;

TEST_F(TelnetSessionTest, RefusedPortFailsWithNoMoreAddresses) {
    const kvt::testing::RefusedPort refusing;
    const int port = refusing.port();
    TelnetControls controls;
    TermHandle h = open(controls, port);
    ASSERT_GT(h, 0);
    EXPECT_EQ(controls.header.version, 41); // version 0 was given the defaults
    ASSERT_EQ(svc.connect(h & 0xff, "127.0.0.1", 0), 0);
    MSG msg = wait_notification();
    EXPECT_EQ(msg.message, UINT(TRM_CONNECTFAILED));
    EXPECT_EQ(msg.lParam, 126);
    EXPECT_EQ(svc.close(h & 0xff), 0); // the session is already gone
}

TEST_F(TelnetSessionTest, BadVersionAndMessages) {
    TelnetControls controls{};
    controls.header.version = 40;
    TermControls* block = &controls.header;
    EXPECT_EQ(svc.session(1, &block, window), -102);
    char text[81];
    EXPECT_EQ(svc.message(113, sizeof text, text), 0);
    EXPECT_STREQ(text, "Connection refused by host");
    EXPECT_EQ(svc.message(113, 5, text), int(strlen("Connection refused by host")));
    EXPECT_EQ(svc.message(999, sizeof text, text), -1);
}

// A scripted host: negotiates, sends data, and closes right after its last bytes; nothing the
// host sent before its close may be lost.
TEST_F(TelnetSessionTest, ScriptedHostNegotiatesSendsAndCloses) {
    Listener host;
    std::vector<uint8_t> received;
    host.peer = std::thread([&] {
        int fd = ::accept(host.fd, nullptr, nullptr);
        if (fd < 0) return;
        timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const uint8_t script[] = {255, 253, 24, 255, 251, 1, 255, 250, 24, 1, 255, 240};
        ::send(fd, script, sizeof script, 0);
        uint8_t buffer[256];
        // DO TTYPE -> WILL TTYPE; WILL ECHO -> DO ECHO; SEND -> IS VT220; then "a", "b\r\n".
        const size_t expected = 3 + 3 + 11 + 4;
        while (received.size() < expected) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            received.insert(received.end(), buffer, buffer + n);
        }
        ::send(fd, "bye\r\n", 5, 0);
        ::close(fd);
    });
    TelnetControls controls;
    TermHandle h = open(controls, host.port);
    char list[] = "VT220,VT100";
    TermControls* block = &controls.header;
    svc.term_types(h & 0xff, &block, list);
    ASSERT_EQ(svc.connect(h & 0xff, "127.0.0.1", 0), 0);
    MSG connected = wait_notification();
    ASSERT_EQ(connected.message, UINT(TRM_CONNECTED)) << "lParam " << connected.lParam;
    // The first read lets the machine answer the negotiation that arrived with the connection.
    std::string data;
    char buffer[64];
    ASSERT_EQ(svc.read(h & 0xff, sizeof buffer, buffer), 0);
    for (int i = 0; i < 50; ++i) {
        MSG drain;
        while (PeekMessage(&drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&drain);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    EXPECT_EQ(svc.write(h & 0xff, 1, "a", FALSE), 1);
    EXPECT_EQ(svc.write(h & 0xff, 2, "b\r", FALSE), 2);
    UINT last = 0;
    for (bool armed = true;; armed = false) {
        if (!armed) {
            ASSERT_EQ(svc.read(h & 0xff, sizeof buffer, buffer), 0);
        }
        MSG msg = wait_notification();
        last = msg.message;
        if (msg.message != TRM_READDONE) break;
        data.append(buffer, LOWORD(msg.lParam));
        EXPECT_NE(HIWORD(msg.lParam) & TERM_READ_REMOTE_ECHO, 0);
    }
    host.peer.join();
    EXPECT_EQ(last, UINT(TRM_CLOSED));
    EXPECT_EQ(data, "bye\r\n");
    const std::vector<uint8_t> wire = {255, 251, 24,  255, 253, 1,   255, 250, 24,   0,   'V',
                                       'T', '2', '2', '0', 255, 240, 'a', 'b', '\r', '\n'};
    EXPECT_EQ(received, wire);
    EXPECT_EQ(svc.close(h & 0xff), 0);
}

// A connected session on a scripted host: the host side runs peer_script on its socket.
class ScriptedHostTest : public SessionFixture {
  protected:
    void start(std::function<void(int)> peer_script, std::function<void()> before_connect = {}) {
        host.peer = std::thread([this, script = std::move(peer_script)] {
            const int fd = host.accept_one();
            if (fd < 0) return;
            script(fd);
            ::close(fd);
        });
        h = open(controls, host.port);
        ASSERT_GT(h, 0);
        if (before_connect) before_connect();
        MSG connected = connect(h, host_name);
        ASSERT_EQ(connected.message, UINT(TRM_CONNECTED)) << connected.lParam;
    }
    // Reads until a notification other than TRM_READDONE; returns it.
    MSG read_to_end(std::string& data, std::vector<WORD>* flags = nullptr) {
        char buffer[1536];
        for (;;) {
            if (svc.read(h & 0xff, sizeof buffer, buffer) != 0) return MSG{};
            MSG msg = wait_notification();
            if (msg.message != TRM_READDONE) return msg;
            data.append(buffer, LOWORD(msg.lParam));
            if (flags) flags->push_back(HIWORD(msg.lParam));
        }
    }

    Listener host;
    const char* host_name = "127.0.0.1";
    TelnetControls controls{};
    TermHandle h = 0;
};

TEST_F(ScriptedHostTest, ResetConnectionIsReportedAsClosed) {
    start([](int fd) {
        send_all(fd, Bytes{'h', 'i'});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        linger abort_close{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_close, sizeof abort_close);
    });
    std::string data;
    MSG last = read_to_end(data);
    EXPECT_EQ(last.message, UINT(TRM_CLOSED));
    EXPECT_EQ(last.lParam, -116);
    EXPECT_EQ(data, "hi");
    EXPECT_EQ(svc.close(h & 0xff), 0);
}

TEST_F(ScriptedHostTest, RecordsEndAtTheirMark) {
    start([](int fd) {
        send_all(fd, Bytes{255, 251, 25, 'o', 'n', 'e', 255, 239, 't', 'w', 'o', 255, 239, 255, 239,
                           'x'});
        receive_exactly(fd, 3); // DO EOR
    });
    std::string data;
    std::vector<WORD> flags;
    MSG last = read_to_end(data, &flags);
    EXPECT_EQ(last.message, UINT(TRM_CLOSED));
    EXPECT_EQ(data, "onetwox");
    ASSERT_EQ(flags.size(), 3u) << "an empty record is no read of its own";
    EXPECT_EQ(flags[0] & (TERM_READ_END_OF_RECORD | TERM_READ_EOR_RECEIVE),
              TERM_READ_END_OF_RECORD | TERM_READ_EOR_RECEIVE);
    EXPECT_NE(flags[1] & TERM_READ_END_OF_RECORD, 0);
    EXPECT_EQ(flags[2] & TERM_READ_END_OF_RECORD, 0);
}

// The host fills the receive buffer while no read is outstanding; reading later brings every
// byte, in order, and the close after them.
TEST_F(ScriptedHostTest, FullReceiveBufferLosesNothing) {
    Bytes sent(20000);
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = uint8_t('a' + i % 26);
    host_name = "localhost"; // a name, answered from the hosts file
    start([&](int fd) { send_all(fd, sent); });
    pump_for(std::chrono::milliseconds(300));
    std::string data;
    MSG last = read_to_end(data);
    EXPECT_EQ(last.message, UINT(TRM_CLOSED));
    EXPECT_EQ(data, std::string(sent.begin(), sent.end()));
}

TEST_F(ScriptedHostTest, GarbageAndAnEndlessSubnegotiationLeaveTheSessionWorking) {
    Bytes garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage.push_back(uint8_t(seed >> 16));
    }
    // Ended by IAC NOP, an option request and data, whatever state the garbage left.
    Bytes tail{255, 241, 255, 250, 99};
    tail.resize(tail.size() + 10000, 'z');
    tail.insert(tail.end(), {255, 240, 255, 241, 'o', 'k'});
    std::atomic<bool> answered_write{false};
    start([&](int fd) {
        send_all(fd, garbage);
        send_all(fd, tail);
        // Whatever the garbage asked, our typed "!" arrives after the answers.
        Bytes got;
        uint8_t buffer[512];
        while (true) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.insert(got.end(), buffer, buffer + n);
            if (std::find(got.begin(), got.end(), '!') != got.end()) {
                answered_write = true;
                break;
            }
        }
    });
    std::string data;
    char buffer[1536];
    MSG last{};
    while (data.size() < 2 || data.substr(data.size() - 2) != "ok") {
        ASSERT_EQ(svc.read(h & 0xff, sizeof buffer, buffer), 0);
        last = wait_notification();
        ASSERT_EQ(last.message, UINT(TRM_READDONE)) << last.lParam;
        data.append(buffer, LOWORD(last.lParam));
    }
    EXPECT_EQ(svc.write(h & 0xff, 1, "!", FALSE), 1);
    EXPECT_EQ(read_to_end(data).message, UINT(TRM_CLOSED));
    EXPECT_TRUE(answered_write);
}

TEST_F(ScriptedHostTest, TerminalTypesFromTheParameterTextAreWalked) {
    Bytes got;
    const Bytes send_request{255, 250, 24, 1, 255, 240};
    start(
        [&](int fd) {
            Bytes script{255, 253, 24};
            for (int i = 0; i < 3; ++i)
                script.insert(script.end(), send_request.begin(), send_request.end());
            send_all(fd, script);
            got = receive_exactly(fd, 3 + 10 + 11 + 6);
        },
        [&] {
            char text[] = "termtype ANSI,VT100;port 0";
            TermControls* block = &controls.header;
            svc.params(h & 0xff, &block, text);
        });
    std::string data;
    EXPECT_EQ(read_to_end(data).message, UINT(TRM_CLOSED));
    const Bytes expected{255, 251, 24,  255, 250, 24,  0,   'A', 'N', 'S', 'I', 255, 240, 255, 250,
                         24,  0,   'V', 'T', '1', '0', '0', 255, 240, 255, 250, 24,  0,   255, 240};
    EXPECT_EQ(got, expected);
}

TEST_F(SessionFixture, SixtyFifthSessionAndBadHostName) {
    std::vector<TelnetControls> blocks(65);
    std::vector<TermHandle> handles;
    for (int i = 0; i < 64; ++i) {
        TermControls* block = &blocks[size_t(i)].header;
        handles.push_back(svc.session(1, &block, window));
        ASSERT_EQ(handles.back() & 0xff, i + 1);
    }
    TermControls* last = &blocks[64].header;
    EXPECT_EQ(svc.session(1, &last, window), -104);
    EXPECT_EQ(svc.connect(handles[0] & 0xff, "", 0), -106);
    // A name with an empty label: the resolver refuses it without asking any server.
    EXPECT_EQ(svc.connect(handles[1] & 0xff, "missing..host", 0), -106);
    handles.erase(handles.begin() + 1);
    EXPECT_EQ(svc.connect(handles[0] & 0xff, "127.0.0.1", 0), -115) << "the failed session is gone";
    EXPECT_EQ(svc.read(handles[1] & 0xff, 4, reinterpret_cast<char*>(last)), -115);
    for (size_t i = 1; i < handles.size(); ++i) EXPECT_EQ(svc.close(handles[i] & 0xff), 0);
    EXPECT_EQ(wait_notification(std::chrono::milliseconds(100)).message, 0u);
}

// A window procedure that closes the session while the service's send is blocked pumping
// messages: the send gives up, nothing of the freed session is touched.
HWND closing_window = nullptr;
SERVICESESSIONONLYPROC close_from_window = nullptr;
int session_to_close = 0;
int close_result = -999;
constexpr UINT kCloseNow = WM_USER + 1;

LRESULT CALLBACK closing_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == kCloseNow) {
        close_result = close_from_window(session_to_close);
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

TEST_F(SessionFixture, SessionClosedWhileItsSendPumpsMessages) {
    Listener host;
    std::atomic<bool> done{false};
    struct Release {
        std::atomic<bool>& done;
        ~Release() { done = true; }
    } release{done}; // the peer lets go even when an assertion ends the test early
    host.peer = std::thread([&] {
        const int fd = host.accept_one();
        // Reads nothing until the service has given up, so its send blocks.
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
    });
    WNDCLASSA c{};
    c.lpfnWndProc = closing_proc;
    c.lpszClassName = "telnet_test_closing";
    RegisterClass(&c);
    closing_window = CreateWindowEx(0, "telnet_test_closing", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                    nullptr, nullptr);
    TermControls* block = nullptr; // the service's own block, freed with the session
    TermHandle h = svc.session(1, &block, closing_window);
    ASSERT_GT(h, 0);
    block->port = SHORT(host.port);
    ASSERT_EQ(svc.connect(h & 0xff, "127.0.0.1", 0), 0);
    bool connected = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!connected && std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (msg.hwnd == closing_window && msg.message == TRM_CONNECTED)
            connected = true;
        else
            DispatchMessage(&msg);
    }
    ASSERT_TRUE(connected);
    close_from_window = svc.close;
    session_to_close = h & 0xff;
    PostMessage(closing_window, kCloseNow, 0, 0);
    std::string big(32 << 20, 'x');
    const int written = svc.write(h & 0xff, int(big.size()), big.data(), FALSE);
    done = true;
    EXPECT_LT(written, 0);
    EXPECT_EQ(close_result, 0);
    EXPECT_EQ(svc.close(h & 0xff), 0);
    DestroyWindow(closing_window);
}

} // namespace

namespace {

// Address fall-over needs a name with two loopback addresses. A child process gets a mount
// namespace of its own with a hosts file naming "twohomed" as 127.0.0.2 (where nothing
// listens) and then 127.0.0.1, so no name server is asked. It connects to the port given and
// exits 0 when the outcome is the one expected ("connected" or "refused"), 77 when it cannot
// have the namespace.
KVT_CHILD_MAIN(connect_two_homed) {
    if (args.size() < 3) return 2;
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount(args[0].c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) return 77;
    Service svc;
    if (!svc.module) return 3;
    WNDCLASSA c{};
    c.lpfnWndProc = plain_proc;
    c.lpszClassName = "telnet_child_notify";
    RegisterClass(&c);
    HWND window = CreateWindowEx(0, "telnet_child_notify", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                 nullptr, nullptr);
    TermControls* block = nullptr;
    const TermHandle h = svc.session(1, &block, window);
    if (h <= 0) return 4;
    block->port = SHORT(std::stoi(args[1]));
    if (svc.connect(h & 0xff, "twohomed", 0) != 0) return 5;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (msg.hwnd == window && msg.message == TRM_CONNECTED) {
            svc.close(h & 0xff);
            return args[2] == "connected" ? 0 : 6;
        }
        if (msg.hwnd == window && msg.message == TRM_CONNECTFAILED)
            return args[2] == "refused" && msg.lParam == 126 ? 0 : 7;
        DispatchMessage(&msg);
    }
    return 8;
}

class AddressFallOverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hosts = kvt::testing::root_dir() + "/hosts";
        std::ofstream(hosts) << "127.0.0.1 localhost\n127.0.0.2 twohomed\n127.0.0.1 twohomed\n";
    }
    int run(int port, const char* expected) {
        const int code = kvt::testing::run_child(
            "connect_two_homed", {hosts, std::to_string(port), expected}, std::chrono::seconds(20));
        if (code == 77) skipped = true;
        return code;
    }
    std::string hosts;
    bool skipped = false;
};

TEST_F(AddressFallOverTest, RefusedFirstAddressFallsOverToTheSecond) {
    Listener host; // on 127.0.0.1 only: 127.0.0.2 refuses
    std::atomic<bool> accepted{false};
    host.peer = std::thread([&] {
        const int fd = host.accept_one();
        if (fd < 0) return;
        accepted = true;
        receive_exactly(fd, 1); // until the child closes
        ::close(fd);
    });
    const int code = run(host.port, "connected");
    if (skipped) GTEST_SKIP() << "no mount namespace for a hosts file of the test's own";
    EXPECT_EQ(code, 0);
    // The connection waits in the backlog until the peer thread takes it.
    for (int i = 0; i < 500 && !accepted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(accepted);
}

TEST_F(AddressFallOverTest, EveryAddressRefusingEndsWithNoMoreAddresses) {
    const kvt::testing::RefusedPort refusing;
    const int port = refusing.port();
    const int code = run(port, "refused");
    if (skipped) GTEST_SKIP() << "no mount namespace for a hosts file of the test's own";
    EXPECT_EQ(code, 0);
}

} // namespace
