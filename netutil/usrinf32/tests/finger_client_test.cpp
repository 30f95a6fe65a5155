// The finger client's window driven in the test's own process: its line-end conversion, the
// query it sends (to a scripted server), and an answer from Debian's finger daemon, run per
// connection by socat on port 79 in a network namespace of the test's own.
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "finger_client.h"
#include "line_ends.h"
#include "net_namespace.h"
#include "program_runner.h"
#include "testing/testing.h"
#include "usrinf32_ids.h"

#include "kvtut32.h"
#include "win/kernel.h"

using namespace std::chrono_literals;

namespace {

TEST(FingerLineEnds, AnswersBecomeCrLfLines) {
    struct Case {
        std::vector<std::string> blocks;
        std::string shown;
    } cases[] = {
        {{"a\nb\n"}, "a\r\nb\r\n"},
        {{"a\r\nb"}, "a\r\nb"},
        {{"a\r", "\nb"}, "a\r\nb"}, // CR LF split across blocks: one line end
        {{std::string("a\r\0b", 4)}, "a\rb"},
        {{"a\rb"}, "ab"},
        {{"a\r\r\n"}, "a\r\n"},
    };
    for (const Case& c : cases) {
        finger::LineEndConverter converter;
        std::string shown;
        for (const std::string& block : c.blocks) shown += converter.convert(block);
        EXPECT_EQ(shown, c.shown);
    }
}

class FingerClient : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string why = netutil_test::enter_private_network();
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(WinSockStartup());
        ASSERT_TRUE(finger::create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL));
    }
    void TearDown() override {
        if (finger::client().window) DestroyWindow(finger::client().window);
        // The window's quit message must not reach a later test in this process.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Runs the command line's query and pumps until the form is idle again.
    std::string finger_with(const std::string& command_line) {
        finger::apply_command_line(command_line.c_str());
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        MSG msg;
        while (finger::client().busy && std::chrono::steady_clock::now() < deadline) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_FALSE(finger::client().busy);
        char text[8192] = "";
        GetWindowTextA(finger::client().answer, text, sizeof text);
        return text;
    }
};

// A one-connection server on port 79 that records the query and sends the answer.
void scripted_answer(std::string answer, std::string& query) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(79);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    std::thread server([listener, answer, &query] {
        int connection = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        char buffer[256];
        ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        query.assign(buffer, got > 0 ? size_t(got) : 0);
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(connection);
    });
    server.detach();
}

TEST_F(FingerClient, SendsTheQueryLineAndShowsTheAnswerAsLines) {
    struct Case {
        const char* command_line;
        const char* query;
    } cases[] = {{"alice@127.0.0.1", " alice\r\n"}, {"  127.0.0.1", " \r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command_line);
        SetWindowTextA(finger::client().answer, "");
        // A host alone leaves the user field as it was: empty it.
        SetDlgItemTextA(finger::client().form, IDC_USER, "");
        std::string query;
        scripted_answer("Login: alice\nPlan:\nnone\n", query); // bare LFs
        ASSERT_TRUE(netutil_test::wait_tcp_listening(79));
        const std::string shown = finger_with(c.command_line);
        EXPECT_EQ(query, c.query);
        EXPECT_EQ(shown, "\r\nLogin: alice\r\nPlan:\r\nnone\r\n");
        std::this_thread::sleep_for(50ms);
    }
}

// An answer whose last line is longer than the window is wide (as a plan's last sentence may
// be) is shown from the start of its lines, not scrolled sideways to the end of that line.
TEST_F(FingerClient, ALongLastLineLeavesTheLinesShownFromTheirStart) {
    std::string query;
    scripted_answer("Plan:\n" + std::string(150, 'w'), query);
    ASSERT_TRUE(netutil_test::wait_tcp_listening(79));
    finger_with("alice@127.0.0.1");
    const HWND answer = finger::client().answer;
    RECT client_area{};
    GetClientRect(answer, &client_area);
    for (const int line : {1, 2}) { // "Plan:" and the long line
        SCOPED_TRACE("line " + std::to_string(line));
        const LRESULT start = SendMessageA(answer, EM_LINEINDEX, WPARAM(line), 0);
        const int x = short(LOWORD(SendMessageA(answer, EM_POSFROMCHAR, WPARAM(start), 0)));
        EXPECT_GE(x, client_area.left);
        EXPECT_LT(x, client_area.left + 10);
    }
}

TEST_F(FingerClient, RefusedAndUnknownHostsAreReported) {
    EXPECT_EQ(finger_with("bob@127.0.0.1"), "Unable to connect to host: 127.0.0.1\r\n");
    SetWindowTextA(finger::client().answer, "");
    // An address without a name behind it is still the address given: its refusal is a
    // refused connection, not an unknown host.
    EXPECT_EQ(finger_with("bob@127.0.0.2"), "Unable to connect to host: 127.0.0.2\r\n");
    SetWindowTextA(finger::client().answer, "");
    EXPECT_EQ(finger_with("bob@no-such-host.invalid"), "unknown host: no-such-host.invalid\r\n");
    // The form is usable again: Finger is enabled with a host in the field.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(finger::client().form, IDOK)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(finger::client().form, IDCANCEL)));
}

TEST_F(FingerClient, DebianFingerDaemonAnswers) {
    if (::access("/usr/sbin/in.fingerd", X_OK) != 0 || ::access("/usr/bin/socat", X_OK) != 0)
        GTEST_SKIP() << "fingerd or socat is not installed";
    // fingerd runs from an inetd-style wrapper: socat starts one per connection.
    pid_t socat = ::fork();
    if (socat == 0) {
        ::execl("/usr/bin/socat", "socat", "TCP-LISTEN:79,bind=127.0.0.1,reuseaddr,fork",
                "EXEC:/usr/sbin/in.fingerd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_TRUE(netutil_test::wait_tcp_listening(79));
    const std::string shown = finger_with("root@127.0.0.1");
    ::kill(socat, SIGTERM);
    ::waitpid(socat, nullptr, 0);
    EXPECT_NE(shown.find("Login: root"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\n"), std::string::npos);
    EXPECT_EQ(shown.find("\n\n"), std::string::npos) << "every LF arrives as CR LF";
}

} // namespace
