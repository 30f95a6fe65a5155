// Telnet sessions over loopback: the library loaded as the switch loads it, a scripted peer on a
// plain POSIX socket, and the notifications read from a window's message queue.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/testing.h"
#include "trmlnk.h"
#include "win/kernel.h"
#include "win/user.h"

namespace {

struct Service {
    HMODULE module = LoadLibrary("tnprot32.dll");
    template <typename T> T bind(const char* name) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    SERVICESESSIONPROC session = bind<SERVICESESSIONPROC>("ServiceSession");
    SERVICECONNECTPROC connect = bind<SERVICECONNECTPROC>("ServiceConnect");
    SERVICEREADPROC read = bind<SERVICEREADPROC>("ServiceRead");
    SERVICEWRITEPROC write = bind<SERVICEWRITEPROC>("ServiceWrite");
    SERVICESESSIONONLYPROC close = bind<SERVICESESSIONONLYPROC>("ServiceClose");
    SERVICECONTROLTEXTPROC term_types = bind<SERVICECONTROLTEXTPROC>("ServiceControlTermTypes");
    SERVICEGETMESSAGEPROC message = bind<SERVICEGETMESSAGEPROC>("ServiceGetMessage");
    SERVICELISTCOMMANDSPROC commands = bind<SERVICELISTCOMMANDSPROC>("ServiceListCommands");
};

// A listening loopback socket on a free port.
struct Listener {
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() {
        ::shutdown(fd, SHUT_RDWR);
        if (peer.joinable()) peer.join();
        ::close(fd);
    }
    std::thread peer;
    int fd = -1;
    int port = 0;
};

LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}

class TelnetSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(svc.module, nullptr);
        WNDCLASSA c{};
        c.lpfnWndProc = plain_proc;
        c.lpszClassName = "telnet_test_notify";
        RegisterClass(&c);
        window = CreateWindowEx(0, "telnet_test_notify", "", 0, 0, 0, 0, 0, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (svc.module) FreeLibrary(svc.module);
    }

    // Pumps every thread message until a TRM_* notification arrives (10 s at most).
    MSG wait_notification() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        MSG msg{};
        while (std::chrono::steady_clock::now() < deadline) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == window && msg.message >= TRM_CONNECTED && msg.message <= TRM_CLOSED)
                    return msg;
                DispatchMessage(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no notification";
        return MSG{};
    }

    TermHandle open(TelnetControls& controls, int port) {
        controls = TelnetControls{};
        TermControls* block = &controls.header;
        TermHandle h = svc.session(1, &block, window);
        EXPECT_EQ(h & 0xff00, 0x100);
        controls.header.port = SHORT(port); // after the defaults of a version-0 block
        return h;
    }

    Service svc;
    HWND window = nullptr;
};

TEST_F(TelnetSessionTest, RefusedPortFailsWithNoMoreAddresses) {
    int port = 0;
    {
        Listener gone;
        port = gone.port;
    }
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

} // namespace
