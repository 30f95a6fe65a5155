// The telnet service against a real telnet server (the system's telnetd) on loopback. The test
// serves as the server's inetd: it accepts the service's connection and relays it, recording
// both directions, to a telnetd started on a connection of its own, which runs our recorder in
// place of a login. The service's answers are checked byte for byte on the wire, and what it
// sends is checked again in the bytes the recorder got from the server's terminal.
#include "telnet_test_support.h"
#include "telnetd_process.h"

#include "testing/dialog_answer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#ifndef LOGIN_RECORDER_PATH
#error "LOGIN_RECORDER_PATH names the recorder program"
#endif

extern char** environ;

namespace {

using namespace telnet_test;
using namespace std::chrono_literals;

using telnetd_process::kTelnetd;
constexpr uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254;

// One telnetd behind a recording relay.
class RealHost {
  public:
    RealHost() {
        char pattern[] = "/tmp/tnprot32-host-XXXXXX";
        if (::mkdtemp(pattern)) dir_ = pattern;
        record_ = dir_ + "/record";
        login_ = dir_ + "/login.sh";
        telnetd_process::write_login_script(login_,
                                            std::string(LOGIN_RECORDER_PATH) + " " + record_);
        front_.peer = std::thread([this] { serve(); });
    }
    ~RealHost() {
        stop_ = true;
        if (front_.peer.joinable()) front_.peer.join();
        telnetd_process::reap(telnetd_);
        std::error_code ignored;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }

    int port() const { return front_.port; }
    bool started() const { return spawned_; }
    Bytes to_host() {
        std::lock_guard lock(mutex_);
        return to_host_;
    }
    std::string from_host() {
        std::lock_guard lock(mutex_);
        return std::string(from_host_.begin(), from_host_.end());
    }
    std::string recorded() const { return telnetd_process::read_record(record_); }

  private:
    // Accepts the service, starts telnetd on a second loopback connection and relays.
    void serve() {
        const int service = front_.accept_one();
        if (service < 0) return;
        Listener back;
        const int near = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(back.port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(near, reinterpret_cast<sockaddr*>(&a), sizeof a);
        const int far = back.accept_one();
        // The server's Data Mark travels as urgent data; inline it is relayed with the rest.
        int on = 1;
        ::setsockopt(near, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
        telnetd_ = telnetd_process::spawn_on(far, login_);
        spawned_ = telnetd_ > 0;
        ::close(far);
        if (spawned_) relay(service, near);
        ::close(near);
        ::close(service);
    }

    void relay(int service, int host) {
        bool service_open = true, host_open = true;
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while ((service_open || host_open) && !stop_ &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p[2] = {{service, short(service_open ? POLLIN : 0), 0},
                           {host, short(host_open ? POLLIN : 0), 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            uint8_t buffer[8192];
            if (p[0].revents) {
                ssize_t n = ::recv(service, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    std::lock_guard lock(mutex_);
                    to_host_.insert(to_host_.end(), buffer, buffer + n);
                    send_all(host, Bytes(buffer, buffer + n));
                } else if (n == 0 || errno != EAGAIN) {
                    service_open = false;
                    ::shutdown(host, SHUT_WR);
                }
            }
            if (p[1].revents) {
                ssize_t n = ::recv(host, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    std::lock_guard lock(mutex_);
                    from_host_.insert(from_host_.end(), buffer, buffer + n);
                    send_all(service, Bytes(buffer, buffer + n));
                } else if (n == 0 || errno != EAGAIN) {
                    host_open = false;
                    ::shutdown(service, SHUT_WR);
                }
            }
        }
    }

    Listener front_;
    std::string dir_, record_, login_;
    pid_t telnetd_ = -1;
    std::atomic<bool> spawned_{false};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Bytes to_host_, from_host_;
};

// The wire as a list of readable commands, for messages that say what differs.
std::vector<std::string> commands_of(const Bytes& wire) {
    std::vector<std::string> out;
    for (size_t i = 0; i < wire.size(); ++i) {
        if (wire[i] != IAC || i + 1 >= wire.size()) continue;
        const uint8_t verb = wire[i + 1];
        if (verb >= WILL && verb <= DONT && i + 2 < wire.size()) {
            static const char* names[] = {"WILL", "WONT", "DO", "DONT"};
            out.push_back(std::string(names[verb - WILL]) + " " + std::to_string(wire[i + 2]));
            i += 2;
        } else if (verb == SB) {
            std::string sub = "SB";
            for (i += 2; i + 1 < wire.size() && !(wire[i] == IAC && wire[i + 1] == SE); ++i)
                sub +=
                    wire[i] >= 32 ? std::string(1, char(wire[i])) : " " + std::to_string(wire[i]);
            out.push_back(sub);
            ++i;
        } else {
            out.push_back("IAC " + std::to_string(verb));
            ++i;
        }
    }
    return out;
}

class TelnetRealHostTest : public SessionFixture {
  protected:
    void SetUp() override {
        if (::access(kTelnetd, X_OK) != 0) GTEST_SKIP() << "no telnetd on this machine";
        SessionFixture::SetUp();
    }

    // Connects with the terminal types VT220 and VT100 and reads up to the recorder's "ready".
    void connect_and_wait_ready() {
        h = open(controls, host.port());
        ASSERT_GT(h, 0);
        TermControls* block = &controls.header;
        svc.term_types(h & 0xff, &block, types);
        MSG connected = connect(h);
        ASSERT_EQ(connected.message, UINT(TRM_CONNECTED)) << connected.lParam;
        ASSERT_EQ(read_until(h, data, "ready\r\n", &flags), UINT(TRM_READDONE));
        ASSERT_TRUE(host.started());
        // The recorder's answer to a first byte comes after the server's last requests, save
        // its offer of binary, which may come with that answer or just after it.
        ASSERT_EQ(svc.write(h & 0xff, 1, ".", FALSE), 1);
        banner.clear();
        ASSERT_EQ(read_until(h, banner, "x\r\n", &flags), UINT(TRM_READDONE));
    }
    // Waits until the recorder holds want.
    std::string wait_recorded(const std::string& want) {
        std::string got;
        pump_for(30s, [&] {
            got = host.recorded();
            return got.find(want) != std::string::npos;
        });
        return got;
    }
    // What the service sent since the last call, once at least count bytes have come.
    Bytes new_wire(size_t count) {
        pump_for(30s, [&] { return host.to_host().size() >= wire_seen + count; });
        Bytes wire = host.to_host();
        Bytes tail(wire.begin() + long(wire_seen), wire.end());
        wire_seen = wire.size();
        return tail;
    }

    RealHost host;
    TelnetControls controls{};
    TermHandle h = 0;
    char types[32] = "VT220,VT100";
    std::string data, banner;
    WORD flags = 0;
    size_t wire_seen = 0;
};

TEST_F(TelnetRealHostTest, NegotiatesTerminalTypeEchoAndBinaryWithTheServer) {
    connect_and_wait_ready();
    // The answers, in the order the server asked; the server's reaction to our WILL ECHO
    // crosses its last requests, so the tail is compared without its order.
    const std::vector<std::string> first = {"DONT 37", "DONT 38", "WILL 24", "WONT 32",
                                            "WONT 35", "WONT 39", "WONT 36", "SB 24 0VT220"};
    std::vector<std::string> rest = {"DO 3",    "WILL 1", "WONT 34", "WONT 31", "DONT 5",
                                     "WONT 33", "DO 1",   "WONT 6",  "WILL 0",  "WONT 1"};
    // The server offers binary when it sees its terminal in raw mode, which it may notice
    // late (with or after the banner) or, now and then, not at all: its goodbye comes after
    // whatever it offers, and an offer made is answered with DO.
    ASSERT_EQ(svc.write(h & 0xff, 3, "bye", FALSE), 3);
    std::string goodbye;
    EXPECT_EQ(read_until(h, goodbye, "goodbye\r\n", &flags), UINT(TRM_READDONE));
    const std::string heard = host.from_host();
    const std::vector<std::string> asked = commands_of(Bytes(heard.begin(), heard.end()));
    const bool binary_offered = std::find(asked.begin(), asked.end(), "WILL 0") != asked.end();
    if (binary_offered) rest.push_back("DO 0");
    // The last answers may not have crossed the relay yet: the wire is read once it holds all.
    pump_for(30s, [&] { return commands_of(host.to_host()).size() >= first.size() + rest.size(); });
    std::vector<std::string> answers = commands_of(host.to_host());
    ASSERT_GE(answers.size(), first.size()) << ::testing::PrintToString(answers);
    EXPECT_EQ(std::vector<std::string>(answers.begin(), answers.begin() + long(first.size())),
              first)
        << ::testing::PrintToString(answers);
    std::vector<std::string> tail(answers.begin() + long(first.size()), answers.end());
    std::sort(tail.begin(), tail.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(tail, rest) << ::testing::PrintToString(answers) << "\nasked "
                          << ::testing::PrintToString(asked);
    EXPECT_STREQ(types, "VT220,VT100") << "the caller's list stays whole";

    // The server doubles the 255 and sends the CR bare; the flags are those of the goodbye's
    // read, after every answer.
    EXPECT_EQ(banner, std::string("ff:\xff cr:\rx\r\n"));
    EXPECT_EQ(flags & 0x07, (binary_offered ? TERM_READ_BINARY_RECEIVE : 0) |
                                TERM_READ_BINARY_SEND | TERM_READ_REMOTE_ECHO);
    EXPECT_EQ(controls.echo_from, 1);
    EXPECT_EQ(controls.line_editing, 0) << "remote echo turns line editing off";
    EXPECT_EQ(controls.erase_line_char, 255);
    svc.close(h & 0xff);
}

TEST_F(TelnetRealHostTest, OptionsDialogEndOfLineRulesLineEditingAndTheSevenCommands) {
    connect_and_wait_ready();
    new_wire(0);
    // OK in the options dialog (ASCII chosen) takes the live session out of binary mode; the
    // server's agreement is not answered again.
    bool port_enabled = true;
    kvt::testing::answer_dialog("#199", [&](kvt::testing::DialogAnswer& a) {
        port_enabled = IsWindowEnabled(GetDlgItem(a.hwnd(), 221)) != FALSE;
        a.press(IDOK);
    });
    TermControls* block = &controls.header;
    const int result = svc.update(h & 0xff, &block, window);
    EXPECT_FALSE(port_enabled) << "a live session keeps its port";
    // Binary receive ends only when the server agrees; binary send ends at once.
    EXPECT_EQ(result & (TERM_READ_BINARY_SEND | TERM_READ_REMOTE_ECHO), TERM_READ_REMOTE_ECHO)
        << result;
    EXPECT_EQ(new_wire(6), (Bytes{IAC, WONT, 0, IAC, DONT, 0}));
    pump_for(300ms);

    // CR LF (the default), CR NUL once "CR only" is chosen while the host echoes; 255 doubled.
    EXPECT_EQ(svc.write(h & 0xff, 3, "ab\r", FALSE), 3);
    controls.end_of_line = 0;
    EXPECT_EQ(svc.write(h & 0xff, 3, "cd\r", FALSE), 3);
    EXPECT_EQ(svc.write(h & 0xff, 2, "\xff.", FALSE), 2);
    EXPECT_EQ(new_wire(11), (Bytes{'a', 'b', '\r', '\n', 'c', 'd', '\r', 0, 255, 255, '.'}));
    // Out of binary mode the server's terminal keeps seven bits: the 255 arrives as 127.
    std::string recorded = wait_recorded("\x7f.");
    EXPECT_NE(recorded.find("cd\r"), std::string::npos) << ::testing::PrintToString(recorded);
    EXPECT_NE(recorded.find("\x7f."), std::string::npos) << ::testing::PrintToString(recorded);

    // Commands 1 to 4 reach the server: Are You There is answered in the data stream.
    EXPECT_EQ(svc.command(h & 0xff, 1), 2);
    EXPECT_EQ(read_until(h, data, "[Yes]\r\n"), UINT(TRM_READDONE));
    EXPECT_EQ(new_wire(2), (Bytes{IAC, 246}));
    EXPECT_EQ(svc.command(h & 0xff, 2), 2);
    EXPECT_EQ(svc.command(h & 0xff, 4), 5);
    EXPECT_EQ(svc.command(h & 0xff, 3), 5);
    EXPECT_EQ(svc.command(h & 0xff, 8), -120);
    EXPECT_EQ(new_wire(12), (Bytes{IAC, 243, IAC, DO, 6, IAC, 244, IAC, DO, 6, IAC, 245}));
    recorded = wait_recorded("\x03\x0f");
    EXPECT_NE(recorded.find("\x1c\x03\x0f"), std::string::npos) << "break, interrupt, flush";

    // Commands 5 to 7 edit the local line; only the finished line goes out.
    controls.line_editing = 1;
    controls.end_of_line = 1;
    controls.erase_char_char = 8;
    LPSTR list = svc.commands(h & 0xff);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list, 7), "1111111");
    GlobalFree(GlobalHandle(list));
    EXPECT_EQ(svc.write(h & 0xff, 4, "lmn\b", FALSE), 3);
    EXPECT_EQ(svc.write(h & 0xff, 1, "o", FALSE), 1);
    EXPECT_EQ(svc.command(h & 0xff, 5), 0); // drops the o
    EXPECT_EQ(svc.command(h & 0xff, 7), 0); // sends "lm"
    EXPECT_EQ(svc.write(h & 0xff, 3, "zzz", FALSE), 3);
    EXPECT_EQ(svc.command(h & 0xff, 6), 0); // forgets the z's
    EXPECT_EQ(svc.write(h & 0xff, 2, "q\r", FALSE), 2);
    EXPECT_EQ(new_wire(5), (Bytes{'l', 'm', 'q', '\r', '\n'}));
    recorded = wait_recorded("lmq");
    EXPECT_EQ(recorded.find('z'), std::string::npos) << ::testing::PrintToString(recorded);
    svc.close(h & 0xff);
}

TEST_F(TelnetRealHostTest, ServerClosingAfterItsLastLineIsReportedOnce) {
    connect_and_wait_ready();
    EXPECT_EQ(svc.write(h & 0xff, 3, "bye", FALSE), 3);
    char buffer[256];
    MSG last{};
    while (true) {
        ASSERT_EQ(svc.read(h & 0xff, sizeof buffer, buffer), 0);
        last = wait_notification();
        if (last.message != TRM_READDONE) break;
        data.append(buffer, LOWORD(last.lParam));
    }
    EXPECT_EQ(last.message, UINT(TRM_CLOSED));
    EXPECT_EQ(last.lParam, -116);
    ASSERT_NE(host.from_host().find("goodbye\r\n"), std::string::npos);
    EXPECT_NE(data.find("goodbye\r\n"), std::string::npos)
        << "nothing sent before the close is lost";
    EXPECT_EQ(svc.close(h & 0xff), 0) << "the session was already gone";
    EXPECT_EQ(wait_notification(200ms).message, 0u) << "no second report";
}

} // namespace
