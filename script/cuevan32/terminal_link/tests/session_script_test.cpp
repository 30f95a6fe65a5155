// Scripts run end to end by the script processor program (inside the test process, its boxes
// answered) against the terminal program (a process of its own) connected to the real telnet
// server on loopback with the prompting login: a logon that waits for the prompts and answers
// them, then GETS, READ SESSION and a time-out; settings changed through the terminal's
// commands and read back; settings the terminal refuses reading as failures; the answerback set
// through AUTOANSWER and asked for by the host; and a range error and a syntax error that end the
// run with their box while the terminal goes on. A logon script the terminal starts itself meets
// a host that prompts the moment it connects. The expected texts are the login's own output, the
// profile the terminal was started on, and the statements' result rules.
#include "control_panel.h"
#include "cuevan_main.h"
#include "terminal_files.h"
#include "terminal_link.h"

#include "testing/dialog_answer.h"
#include "testing/testing.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef PROMPTING_LOGIN_PATH
#error "PROMPTING_LOGIN_PATH names the login program"
#endif

namespace cuevan::test {
namespace {

using namespace std::chrono_literals;

class SessionScript : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!trmvue32_test::telnetd_available()) GTEST_SKIP() << "no telnetd on this machine";
        // The boxes and answers of a test that ran before in this process are not this one's.
        kvt::testing::clear_dialog_answers();
        kvt::testing::set_unanswered_limit(10s);
        const std::string profile = write_terminal_files();
        telnet = std::make_unique<trmvue32_test::TelnetHost>(PROMPTING_LOGIN_PATH);
        terminal = std::make_unique<TerminalProcess>(profile, telnet->port());
        ASSERT_TRUE(terminal->started());
        ASSERT_TRUE(wait_for_topic(kSessionTopic)) << "the terminal never offered its topic";
    }

    void TearDown() override {
        if (terminal && !ended) {
            // The script left the session open: end it from the host's side.
            TerminalLink link;
            if (link.initialize() && link.connect(kSessionTopic)) {
                link.set_poke_item(true);
                link.poke("bye\r");
            }
        }
        if (terminal) terminal->wait(10s);
    }

    // Runs the fixture script with the command line the terminal writes: the script's path,
    // the service and the topic, each led by its length, then the terminal's window handle.
    int run_script(const std::string& name) {
        kvt::testing::write_root_file(
            "c/SCRIPTS/" + name,
            kvt::testing::read_file(std::string(CUEVAN32_LINK_SCRIPTS_DIR) + "/" + name));
        const std::string path = "C:\\SCRIPTS\\" + name;
        const std::string line = std::to_string(path.size()) + " " + path + " 8 trmvue32 " +
                                 std::to_string(std::string(kSessionTopic).size()) + " " +
                                 kSessionTopic + " 0";
        return CuevanMain(GetModuleHandleA(nullptr), nullptr, line.c_str(), SW_SHOW);
    }

    // Answers the MESSAGE boxes of these captions with OK.
    static void answer(std::initializer_list<const char*> captions) {
        for (const char* caption : captions) kvt::testing::answer_with_button(caption, IDOK);
    }

    // The boxes shown, as "caption|text".
    static std::vector<std::string> boxes() {
        std::vector<std::string> out;
        for (const auto& shown : kvt::testing::shown_dialogs())
            if (shown.message_box) out.push_back(shown.caption + "|" + shown.message);
        return out;
    }

    std::unique_ptr<trmvue32_test::TelnetHost> telnet;
    std::unique_ptr<TerminalProcess> terminal;
    bool ended = false;
};

TEST_F(SessionScript, LogonScriptAnswersThePromptsAndReadsTheHost) {
    answer({"Logged on", "First line", "Bytes read", "Time-out", "Failed"});
    EXPECT_EQ(run_script("logon.sqv"), 0);
    const std::vector<std::string> expected = {"Logged on|scripter", "First line|beta",
                                               "Bytes read|2", "Time-out|-2"};
    EXPECT_EQ(boxes(), expected);
    // The script's "bye" ended the session, and with it the terminal started on a profile (by
    // itself, not killed; its exit code is the leak checker's in a sanitized build).
    EXPECT_NE(terminal->wait(10s), -1);
    ended = true;
    const std::string recorded = telnet->recorded();
    for (const char* typed : {"scripter\r", "secret\r", "lines\r", "bye\r"})
        EXPECT_NE(recorded.find(typed), std::string::npos) << typed << " in " << recorded;
}

// Bell on in the profile (the terminal's BELL state 1), off once applied (2); 24 lines; the
// names the profile gives; an open session refuses a second OPEN SESSION without asking.
TEST_F(SessionScript, SettingsChangedThroughCommandsReadBack) {
    answer({"Bell before", "Bell after", "Lines", "Session", "Host", "Open", "Second open"});
    EXPECT_EQ(run_script("settings.sqv"), 0);
    const std::vector<std::string> expected = {"Bell before|1", "Bell after|2",   "Lines|24",
                                               "Session|loop",  "Host|127.0.0.1", "Open|1",
                                               "Second open|-1"};
    EXPECT_EQ(boxes(), expected);
    EXPECT_NE(terminal->wait(10s), -1);
    ended = true;
    EXPECT_EQ(telnet->recorded().find("OPEN_SESSION"), std::string::npos);
}

// AUTOANSWER in each of its forms reaches the terminal as its setting and message commands:
// the profile's answerback starts disabled and visible (state 4); the message is set (0); ON
// VISIBLE and ON HIDDEN, applied, read back as 2 and 1; a concealed message cannot be made
// visible (SET 4 fails with code 1); OFF answers the state it found (1), and, not applied, leaves
// the answerback on. The host's ENQ is then answered with the message the script set.
TEST_F(SessionScript, AutoanswerSetsTheAnswerbackTheHostAsksFor) {
    answer({"Before", "Message", "Visible", "Hidden", "Reveal", "Off", "Answered"});
    EXPECT_EQ(run_script("autoanswer.sqv"), 0);
    const std::vector<std::string> expected = {"Before|4",  "Message|0", "Visible|2", "Hidden|1",
                                               "Reveal|-1", "Off|1",     "Answered|0"};
    EXPECT_EQ(boxes(), expected);
    EXPECT_NE(terminal->wait(10s), -1);
    ended = true;
    EXPECT_NE(telnet->recorded().find("enq\rab-42\r"), std::string::npos) << telnet->recorded();
}

// Settings the terminal refuses read as failures: a logon script that does not exist (the
// terminal's code -1, kept whole) and a cursor move off the screen (code 1, negated).
TEST_F(SessionScript, RefusedSettingsGiveNegativeValues) {
    answer({"Logon", "Taken", "Move"});
    EXPECT_EQ(run_script("refused.sqv"), 0);
    const std::vector<std::string> expected = {"Logon|-1", "Move|-1"};
    EXPECT_EQ(boxes(), expected);
    EXPECT_NE(terminal->wait(10s), -1);
    ended = true;
}

TEST_F(SessionScript, ErrorsEndTheRunWithTheirBoxAndLeaveTheTerminal) {
    struct Case {
        const char* script;
        const char* box;
    } cases[] = {
        {"range_error.sqv",
         "Script Cuevane|Out of range index or value\nLine Number = 8\n%a[#i] = 1"},
        {"syntax_error.sqv", "Script Cuevane|syntax error\nLine Number = 6\n#r = (1 + 2"},
    };
    answer({"Script Cuevane", "After"});
    for (const Case& c : cases) {
        const std::size_t before = boxes().size();
        EXPECT_EQ(run_script(c.script), 0) << c.script;
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), before + 1) << c.script;
        EXPECT_EQ(shown.back().substr(0, std::string(c.box).size()), c.box) << c.script;
        // The conversation ended with the run; the terminal is still there for the next one.
        EXPECT_TRUE(wait_for_topic(kSessionTopic, 2000)) << c.script;
    }
}

// A terminal that dies under a running script: the run ends by itself and the program returns,
// without a DDE error box per failed command (each one unseen, with the script still going).
// Should boxes come, the third one stops the run, so that the test fails instead of hanging.
TEST_F(SessionScript, TerminalThatDiesEndsTheRunWithoutBoxes) {
    int dde_boxes = 0;
    kvt::testing::answer_dialog("ScriptCuevane", [&](kvt::testing::DialogAnswer& box) {
        if (++dde_boxes >= 3) StopScript();
        box.press(IDOK);
    });
    std::atomic<bool> killed = false;
    std::thread killer([&] {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (telnet->recorded().find("doomed\r") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        terminal->kill_now();
        killed = true;
    });
    EXPECT_EQ(run_script("terminal_dies.sqv"), 0);
    killer.join();
    ended = true;
    EXPECT_TRUE(killed);
    EXPECT_EQ(dde_boxes, 0);
}

// A host on a loopback port that sends its login prompt the moment the terminal connects,
// without a telnet server's negotiation before it, and asks for a password once a name comes;
// "bye" ends the connection. What the terminal sends is recorded.
class PromptAtOnceHost {
  public:
    PromptAtOnceHost() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        server_ = std::thread([this] { serve(); });
    }
    ~PromptAtOnceHost() {
        stop_ = true;
        server_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    std::string recorded() const {
        std::lock_guard lock(mutex_);
        return recorded_;
    }

  private:
    void serve() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        pollfd waiting{listener_, POLLIN, 0};
        while (!stop_ && ::poll(&waiting, 1, 50) <= 0)
            if (std::chrono::steady_clock::now() > deadline) return;
        if (stop_) return;
        const int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        send_text(c, "\r\nlogin: ");
        bool asked = false;
        pollfd reading{c, POLLIN, 0};
        while (!stop_ && std::chrono::steady_clock::now() < deadline) {
            if (::poll(&reading, 1, 50) <= 0) continue;
            char buffer[512];
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            const std::string now = [&] {
                std::lock_guard lock(mutex_);
                recorded_.append(buffer, std::size_t(n));
                return recorded_;
            }();
            if (now.find("bye\r") != std::string::npos) break;
            if (!asked && now.find('\r') != std::string::npos) {
                send_text(c, "\r\nPassword: ");
                asked = true;
            }
        }
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }
    static void send_text(int c, const std::string& text) {
        (void)!::send(c, text.data(), text.size(), MSG_NOSIGNAL);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread server_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string recorded_;
};

// The terminal starts a profile's logon script before it connects, and the host's prompt comes
// as soon as the connection is made: the terminal holds it back from the script's start until
// the script asks for the host's data, and it is kept until the script first uses the session,
// so a first WAITFOR finds it; a script that answers first does not see it, as text that came
// before its first WAITFOR. Here the terminal starts the script processor program itself.
TEST(LogonScript, TheHostsFirstPromptWaitsForTheScriptsFirstUse) {
    struct Case {
        const char* script;
        const char* told; // what the script tells the host
        const char* not_told;
    } cases[] = {
        {"first_prompt.sqv", "first\r", "missed\r"},
        {"answer_first.sqv", "timed out\r", "found\r"},
    };
    for (const Case& c : cases) {
        kvt::testing::write_root_file(
            "c/SCRIPTS/FIRST.SQV",
            kvt::testing::read_file(std::string(CUEVAN32_LINK_SCRIPTS_DIR) + "/" + c.script));
        const std::string profile = write_terminal_files("C:\\SCRIPTS\\FIRST.SQV");
        PromptAtOnceHost host;
        TerminalProcess terminal(profile, host.port());
        ASSERT_TRUE(terminal.started());
        // The script's "bye" ends the connection, and with it the terminal.
        EXPECT_NE(terminal.wait(60s), -1) << c.script;
        const std::string recorded = host.recorded();
        EXPECT_NE(recorded.find(c.told), std::string::npos) << c.script << ": " << recorded;
        EXPECT_EQ(recorded.find(c.not_told), std::string::npos) << c.script << ": " << recorded;
    }
}

} // namespace
} // namespace cuevan::test
