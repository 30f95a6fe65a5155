// The terminal link against the real terminal program (a child process of the test) connected
// to the real telnet server on loopback with the prompting login: execute commands and their
// result codes, item requests, a logon answered through WAITFOR and keyboard pokes, GETS and
// READ SESSION over the host stream, the time-out, Cancel and Pause of a wait, the staging
// buffer's back-pressure, and a terminal that goes away.
#include "link_fixture.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace cuevan::test {
namespace {

// The terminal's codes below are those its execute commands give for the profile written by
// the fixture (bell on, telnet receive CR, 24 lines): BELL STATE gives 1 for on; a refused
// argument leaves the code of the command before it; TELNET_MODE SET with a mode outside 1 to
// 3 is accepted and answers the number given, which is how a code above 255 comes back.
TEST_F(LinkFixture, ExecuteCommandsGiveTheTerminalsAnswerAndCode) {
    struct Case {
        const char* command;
        bool accepted;
        std::int32_t code;
    };
    const Case cases[] = {
        {"[BELL(STATE)]", true, 1},
        {"[BELL(LOUD)]", false, 1},
        {"[DISPLAY_LINES(STATE)]", true, 24},
        {"[TELNET_MODE(SET, 300)]", true, 300},
        {"[KEYBOARD_ENTERKEY(LF)]", false, 300},
        {"[NO_SUCH_COMMAND]", false, 300},
    };
    for (const Case& c : cases) {
        const TerminalReply reply = link.execute(c.command);
        EXPECT_EQ(reply.accepted, c.accepted) << c.command;
        EXPECT_EQ(reply.result_code, c.code) << c.command;
    }
    EXPECT_EQ(link.request("SessionName"), "loop");
    EXPECT_EQ(link.request("HostName"), "127.0.0.1");
    // A refused command is a silent failure for the link; the terminal says why in its own box.
    EXPECT_TRUE(dde_boxes().empty());
}

TEST_F(LinkFixture, LogonAnswersThePromptsWithKeyboardPokes) {
    EXPECT_EQ(link.wait_for_text("login: ", kPatienceSeconds, host, control), 0);
    EXPECT_TRUE(link.poke("scripter\r"));
    EXPECT_EQ(link.wait_for_text("Password: ", kPatienceSeconds, host, control), 0);
    EXPECT_TRUE(link.poke("secret\r"));
    EXPECT_EQ(link.wait_for_text("Welcome scripter", kPatienceSeconds, host, control), 0);
    EXPECT_EQ(link.wait_for_text("$ ", kPatienceSeconds, host, control), 0);
    const std::string recorded = telnet->recorded();
    EXPECT_NE(recorded.find("scripter\r"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("secret\r"), std::string::npos) << recorded;
    EXPECT_TRUE(link.capture_on());
}

class LoggedIn : public LinkFixture {
  protected:
    // Whether the text has come in, taken or still staged.
    bool arrived(std::string_view text) {
        return (std::string(link.receive_buffer()) + std::string(link.staging_buffer()))
                   .find(text) != std::string::npos;
    }
    void SetUp() override {
        LinkFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(link.wait_for_text("login: ", kPatienceSeconds, host, control), 0);
        link.poke("user\r");
        ASSERT_EQ(link.wait_for_text("Password: ", kPatienceSeconds, host, control), 0);
        link.poke("pw\r");
        ASSERT_EQ(link.wait_for_text("$ ", kPatienceSeconds, host, control), 0);
    }
};

// On the host stream (SESSION OUT IS HOST) the host's CR ends a GETS; on the display stream
// only printed characters arrive, so a GETS there ends when the data runs out.
TEST_F(LoggedIn, GetsTakesTheLinesAfterTheMatch) {
    link.set_display_item(true);
    link.poke("lines\r");
    ASSERT_EQ(link.wait_for_text("alpha ", kPatienceSeconds, host, control), 0);
    ASSERT_TRUE(pump_until(host, [&] { return arrived("$ "); }));
    std::string line = "unchanged";
    EXPECT_EQ(link.get_line(line, 80, host, control), 0);
    EXPECT_EQ(line, "beta");
    // The LF after the CR is not stored; a count cuts the line.
    EXPECT_EQ(link.get_line(line, 3, host, control), 0);
    EXPECT_EQ(line, "gam");
    EXPECT_EQ(link.get_line(line, 80, host, control), 0);
    EXPECT_EQ(line, "ma");
    // The prompt has no CR: the data runs out first, and the variable gets what was taken.
    EXPECT_EQ(link.get_line(line, 80, host, control), -1);
    EXPECT_EQ(line, "$ ");
}

TEST_F(LoggedIn, ReadSessionTakesWhatHasArrivedAndNeverWaits) {
    link.set_display_item(true);
    std::vector<std::uint8_t> bytes(64, 0xEE);
    EXPECT_EQ(link.read_bytes(bytes, 0, host, control), 0);
    link.poke("echo\r");
    ASSERT_EQ(link.wait_for_text("you said", kPatienceSeconds, host, control), 0);
    ASSERT_TRUE(pump_until(host, [&] { return arrived("$ "); }));
    // A count limits what is taken; the rest stays for the next read.
    EXPECT_EQ(link.read_bytes(bytes, 3, host, control), 3);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), ": e");
    EXPECT_EQ(bytes[3], 0xEE);
    const std::int32_t n = link.read_bytes(std::span(bytes).first(5), 0, host, control);
    EXPECT_EQ(n, 5); // the array's size, not everything there
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), "cho\r\n");
    EXPECT_EQ(link.read_bytes(bytes, 0, host, control), 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "$ ");
}

TEST_F(LoggedIn, WaitTimesOutCountingDownAndPutsBackTheStatus) {
    control.status_text = "Running";
    host.statuses.clear();
    const DWORD start = GetTickCount();
    EXPECT_EQ(link.wait_for_text("never said", 2, host, control), -2);
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 1900u);
    EXPECT_LT(took, 5000u);
    // The countdown shows each second once, from the whole time down to 0 (a second may pass
    // unseen on a loaded machine), then puts back what the status line said before.
    ASSERT_GE(host.statuses.size(), 3u);
    EXPECT_EQ(host.statuses.front(), "Waiting for 2 more seconds");
    EXPECT_EQ(host.statuses[host.statuses.size() - 2], "Waiting for 0 more seconds");
    EXPECT_EQ(host.statuses.back(), "Running");
    EXPECT_TRUE(std::is_sorted(host.statuses.begin(), host.statuses.end() - 1,
                               std::greater<std::string>()));
    EXPECT_EQ(std::adjacent_find(host.statuses.begin(), host.statuses.end()), host.statuses.end());
    // A text over 256 characters is refused at once.
    EXPECT_EQ(link.wait_for_text(std::string(257, 'x'), 5, host, control), -3);
    // An empty text is found at once and takes nothing of what is in hand.
    const std::string in_hand(link.receive_buffer());
    EXPECT_EQ(link.wait_for_text("", 5, host, control), 0);
    EXPECT_EQ(link.receive_buffer(), in_hand);
}

// With capture off (PASSTHRU ON) what the host sends is dropped, never seen by a later wait;
// a wait of 0 seconds looks at what is in hand and gives up at once.
TEST_F(LoggedIn, CaptureOffDropsTheHostsText) {
    link.set_passthru(true);
    link.poke("unseen\r");
    const DWORD start = GetTickCount();
    pump_until(host, [&] { return GetTickCount() - start > 700; });
    link.set_passthru(false);
    EXPECT_EQ(link.wait_for_text("you said: unseen", 0, host, control), -2);
    EXPECT_LT(GetTickCount() - start, 1500u);
    EXPECT_EQ(link.wait_for_text("you said: unseen", 1, host, control), -2);
    // Capture is on again: the next answer is seen.
    link.poke("seen\r");
    EXPECT_EQ(link.wait_for_text("you said: seen", kPatienceSeconds, host, control), 0);
}

TEST_F(LoggedIn, CancelEndsEveryWaitAtOnce) {
    const DWORD start = GetTickCount();
    host.on_pump = [&] { control.stop_requested = GetTickCount() - start > 300; };
    EXPECT_EQ(link.wait_for_text("never said", 60, host, control), -2);
    EXPECT_FALSE(link.capture_on());
    // With capture off nothing arrives: GETC waits until Cancel.
    control.stop_requested = false;
    const DWORD again = GetTickCount();
    host.on_pump = [&] { control.stop_requested = GetTickCount() - again > 300; };
    char c = 'z';
    EXPECT_EQ(link.get_char(c, host, control), -1);
    EXPECT_EQ(c, 'z');
    EXPECT_LT(GetTickCount() - start, 5000u);
}

// A pause longer than the wait's time does not make it time out: the text the host sends
// after the time is over is still found once the wait goes on.
TEST_F(LoggedIn, PauseStopsTheCountdown) {
    const DWORD start = GetTickCount();
    bool poked = false;
    host.on_pump = [&] {
        const DWORD now = GetTickCount() - start;
        control.paused = now > 200 && now < 2500;
        if (now > 1800 && !poked) {
            poked = true;
            link.poke("late\r");
        }
    };
    EXPECT_EQ(link.wait_for_text("you said: late", 1, host, control), 0);
    EXPECT_GE(GetTickCount() - start, 1800u);
}

// The staging buffer takes 256 bytes (or one larger advise when empty); while nothing reads,
// the terminal is answered busy and keeps the rest, and every byte still arrives in order: on the
// host stream as the login wrote it, on the display stream as the characters put on the screen (the
// 80-character lines fill the screen's last column) after the echo of the poked command.
TEST_F(LoggedIn, BackPressureLosesNothing) {
    const std::string filler =
        "0123456789 the quick brown fox jumps over the lazy dog 0123456789 abcdefghijklmn\r\n";
    std::string sent;
    while (sent.size() < 3000) sent += filler;
    sent.resize(3000);
    // What the screen is given: a CR only moves the cursor, while in this profile's line mode
    // an LF goes through the print path (and so to the display advise) before its new line.
    std::string printed;
    for (char c : sent)
        if (c != '\r') printed += c;
    struct Case {
        bool host_stream;
        std::string expected;
    };
    const Case cases[] = {{true, sent + "FLOOD-END\r\n$ "},
                          {false, "flood 3000\r" + printed + "FLOOD-END\n$ "}};
    for (const Case& c : cases) {
        link.set_display_item(c.host_stream);
        link.poke("flood 3000\r");
        // Nothing reads for a while: the terminal's offers beyond what is staged are refused.
        const DWORD start = GetTickCount();
        pump_until(host, [&] { return GetTickCount() - start > 300; });
        ASSERT_FALSE(link.staging_buffer().empty());
        std::string stream;
        pump_until(host, [&] {
            std::vector<std::uint8_t> bytes(100);
            const std::int32_t n = link.read_bytes(bytes, 0, host, control);
            stream.append(bytes.begin(), bytes.begin() + n);
            return stream.size() >= c.expected.size();
        });
        EXPECT_EQ(stream, c.expected) << (c.host_stream ? "host" : "display");
    }
}

// The terminal advises SessionStatus as the link starts: a script that connects to a session
// already open knows it is open as soon as its connect returns, with no request of its own.
TEST_F(LinkFixture, ALinkStartedWhileTheSessionIsOpenKnowsItAtOnce) {
    link.disconnect();
    ASSERT_TRUE(link.connect(kSessionTopic));
    EXPECT_TRUE(link.session_open());
}

// A terminal that dies must not leave the script behind a stack of boxes nobody sees: the link
// tells its owner once, and every later transaction fails silently.
TEST_F(LinkFixture, TerminalThatGoesAwayIsReportedOnceAndFailsLaterCommandsSilently) {
    int gone_calls = 0;
    link.set_gone_handler([&] { ++gone_calls; });
    EXPECT_EQ(link.wait_for_text("login: ", kPatienceSeconds, host, control), 0);
    end_terminal();
    pump_until(host, [&] { return !link.connected(); });
    EXPECT_TRUE(link.terminal_gone());
    EXPECT_FALSE(link.session_open());
    const TerminalReply reply = link.execute("[BELL(STATE)]");
    EXPECT_FALSE(reply.accepted);
    EXPECT_TRUE(link.request("SessionName").empty());
    EXPECT_FALSE(link.poke("x"));
    EXPECT_EQ(gone_calls, 1);
    EXPECT_TRUE(dde_boxes().empty());
}

} // namespace
} // namespace cuevan::test
