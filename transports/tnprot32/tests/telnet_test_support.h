// What the telnet session tests share: the service library bound as the switch binds it, a
// listening loopback socket, and a fixture with a notification window whose TRM_* messages the
// tests wait for.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "trmlnk.h"
#include "win/kernel.h"
#include "win/user.h"

namespace telnet_test {

using Bytes = std::vector<uint8_t>;

struct Service {
    HMODULE module = LoadLibrary("tnprot32.dll");
    template <typename T> T bind(const char* name) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }
    SERVICESESSIONPROC session = bind<SERVICESESSIONPROC>("ServiceSession");
    SERVICECONNECTPROC connect = bind<SERVICECONNECTPROC>("ServiceConnect");
    SERVICEREADPROC read = bind<SERVICEREADPROC>("ServiceRead");
    SERVICEWRITEPROC write = bind<SERVICEWRITEPROC>("ServiceWrite");
    SERVICESENDCOMMANDPROC command = bind<SERVICESENDCOMMANDPROC>("ServiceSendCommand");
    SERVICESESSIONONLYPROC close = bind<SERVICESESSIONONLYPROC>("ServiceClose");
    SERVICESESSIONONLYPROC cancel = bind<SERVICESESSIONONLYPROC>("ServiceOpenCancel");
    SERVICECONTROLTEXTPROC term_types = bind<SERVICECONTROLTEXTPROC>("ServiceControlTermTypes");
    SERVICECONTROLTEXTPROC params = bind<SERVICECONTROLTEXTPROC>("ServiceControlParams");
    SERVICEUPDATECONTROLSPROC update = bind<SERVICEUPDATECONTROLSPROC>("ServiceUpdateControls");
    SERVICEGETMESSAGEPROC message = bind<SERVICEGETMESSAGEPROC>("ServiceGetMessage");
    SERVICELISTCOMMANDSPROC commands = bind<SERVICELISTCOMMANDSPROC>("ServiceListCommands");
};

// A listening loopback socket on a free port; its peer thread is joined on destruction.
struct Listener {
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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
    // The next connection, with a receive time limit so that no peer thread waits for ever.
    int accept_one(int seconds = 10) const {
        int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
            timeval limit{seconds, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        }
        return c;
    }
    std::thread peer;
    int fd = -1;
    int port = 0;
};

// Reads from a peer socket until count bytes have come or the peer stops.
inline Bytes receive_exactly(int fd, size_t count) {
    Bytes got;
    uint8_t buffer[4096];
    while (got.size() < count) {
        ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, count - got.size()), 0);
        if (n <= 0) break;
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

inline void send_all(int fd, const Bytes& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

inline LRESULT CALLBACK plain_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}

class SessionFixture : public ::testing::Test {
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

    // Pumps every thread message until a TRM_* notification arrives (30 s at most, a guard
    // against a hang).
    MSG wait_notification(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        MSG msg{};
        while (std::chrono::steady_clock::now() < deadline) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == window && msg.message >= TRM_CONNECTED && msg.message <= TRM_CLOSED)
                    return msg;
                DispatchMessage(&msg);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return MSG{};
    }
    // Pumps messages for a while, or until done() holds.
    void pump_for(std::chrono::milliseconds time, const std::function<bool()>& done = {}) {
        const auto deadline = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < deadline) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
            if (done && done()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // A session with default settings on a fresh block, aimed at a loopback port.
    TermHandle open(TelnetControls& controls, int port) {
        controls = TelnetControls{};
        TermControls* block = &controls.header;
        TermHandle h = svc.session(1, &block, window);
        EXPECT_EQ(h & 0xff00, 0x100);
        controls.header.port = SHORT(port); // after the defaults of a version-0 block
        return h;
    }
    // Connects and waits for the outcome.
    MSG connect(TermHandle h, const char* host = "127.0.0.1") {
        EXPECT_EQ(svc.connect(h & 0xff, host, 0), 0);
        return wait_notification();
    }

    // Reads until the data holds want (or a notification other than TRM_READDONE ends it).
    // Returns the last notification; data collects what was read.
    UINT read_until(TermHandle h, std::string& data, const std::string& want,
                    WORD* flags = nullptr) {
        char buffer[1536];
        while (data.find(want) == std::string::npos) {
            if (svc.read(h & 0xff, sizeof buffer, buffer) != 0) return 0;
            MSG msg = wait_notification();
            if (msg.message != TRM_READDONE) return msg.message;
            data.append(buffer, LOWORD(msg.lParam));
            if (flags) *flags = HIWORD(msg.lParam);
        }
        return TRM_READDONE;
    }

    Service svc;
    HWND window = nullptr;
};

} // namespace telnet_test
