// The modem's command interpreter driven step by step on a made-up clock: result codes, echo,
// dialling by script, answering, the "+++" escape and its guard time, and hang-ups.
#include "hayes_modem.h"
#include "win/serial.h"

#include <gtest/gtest.h>

namespace kvt::serial {
namespace {

using namespace std::chrono_literals;

// Drives a HayesModem with no port, thread or real waiting. Time moves only through now, which
// type() passes along with the bytes and wait() pushes forward, so delays can be tested to the
// exact millisecond. DTR is raised at the start as an open port would do; dropping it ends a call.
class Hayes : public ::testing::Test {
  protected:
    Hayes() : modem(options()) { modem.set_dtr(true); }

    static ModemOptions options() {
        // The numbers are keyed by bare digits. A delay of 0 ms lets the result appear within the
        // same type() call as the dial command; 5559999 needs the clock to move on by 3000 ms
        // first.
        ModemOptions o;
        o.numbers["5551234"] = {DialOutcome::Connect, 0ms};
        o.numbers["5550000"] = {DialOutcome::Busy, 0ms};
        o.numbers["5550001"] = {DialOutcome::NoCarrier, 0ms};
        o.numbers["5550002"] = {DialOutcome::NoDialtone, 0ms};
        o.numbers["5550003"] = {DialOutcome::NoAnswer, 0ms};
        o.numbers["5559999"] = {DialOutcome::Connect, 3000ms};
        o.guard_time = 1000ms;
        o.connect_rate = 2400;
        return o;
    }

    // Types a line (with CR) at the current time and returns what the modem answered.
    std::string type(std::string_view text) {
        modem.receive(text, now);
        // Taking the output empties it, so each expectation sees just what its own input caused.
        return modem.take_output();
    }

    void wait(std::chrono::milliseconds span) {
        now += span;
        // Moving now alone would change nothing: the modem acts on passed time when advance()
        // tells it.
        modem.advance(now);
    }

    // Leaves the modem in data mode with echo off, so later expectations hold results without the
    // typed text. A failed ASSERT here leaves this helper but not the test that called it.
    void connect() {
        type("ATE0\r");
        ASSERT_EQ(type("ATDT5551234\r"), "\r\nCONNECT 2400\r\n");
    }

    HayesModem::TimePoint now = HayesModem::TimePoint{} + 100s;
    HayesModem modem;
};

TEST_F(Hayes, ResultCodesInWordsAndNumbersWithAndWithoutEcho) {
    EXPECT_EQ(type("AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(type("ATE0\r"), "ATE0\r\r\nOK\r\n"); // echoed before it takes effect
    EXPECT_EQ(type("at\r"), "\r\nOK\r\n");
    // In numeric form a result is its code and a CR, without the surrounding line breaks: 0 for
    // OK, 4 for ERROR.
    EXPECT_EQ(type("ATV0\r"), "0\r");
    EXPECT_EQ(type("ATFOO\r"), "4\r");
    EXPECT_EQ(type("ATD5551234\r"), "10\r"); // CONNECT 2400
    EXPECT_EQ(type("hello"), "");            // data now, not commands
    EXPECT_EQ(modem.remote_received(), "hello");
}

TEST_F(Hayes, DialOutcomesFollowTheScript) {
    struct Case {
        const char* line;
        const char* result;
        bool carrier;
    };
    // Punctuation and spaces are dropped before the lookup, so "(555) 0000" is found as 5550000.
    const Case cases[] = {
        {"ATDT555-1234\r", "\r\nCONNECT 2400\r\n", true},
        {"ATDP (555) 0000\r", "\r\nBUSY\r\n", false},
        {"ATDT5550001\r", "\r\nNO CARRIER\r\n", false},
        {"ATDT5550002\r", "\r\nNO DIALTONE\r\n", false},
        {"ATDT5550003\r", "\r\nNO ANSWER\r\n", false},
        {"ATDT123\r", "\r\nNO ANSWER\r\n", false}, // not in the script
    };
    type("ATE0\r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(type(c.line), c.result);
        EXPECT_EQ(modem.carrier(), c.carrier);
        EXPECT_EQ((modem.line_status() & MS_RLSD_ON) != 0, c.carrier);
        // Without the hang-up the next dial line would be sent to the remote side as data. The NO
        // CARRIER it causes is thrown away below.
        if (modem.carrier()) modem.remote_hangup();
        modem.take_output();
    }
}

TEST_F(Hayes, SlowDialAnswersAfterItsDelayAndAKeyAbortsIt) {
    type("ATE0\r");
    EXPECT_EQ(type("ATDT5559999\r"), "");
    // The delay's end is inclusive: nothing at 2999 ms, connected at exactly 3000.
    wait(2999ms);
    EXPECT_EQ(modem.take_output(), "");
    EXPECT_EQ(modem.mode(), HayesModem::Mode::Dialing);
    wait(1ms);
    EXPECT_EQ(modem.take_output(), "\r\nCONNECT 2400\r\n");
    modem.remote_hangup();
    modem.take_output();

    EXPECT_EQ(type("ATDT5559999\r"), "");
    EXPECT_EQ(type("\r"), "\r\nNO CARRIER\r\n");
    // 5000 ms is beyond the aborted dial's 3000, which shows that the pending connect was dropped
    // and not just silenced.
    wait(5000ms);
    EXPECT_EQ(modem.take_output(), "");
    EXPECT_FALSE(modem.carrier());
}

// The guard time is 1000 ms and must pass both before and after the plusses. The three attempts
// fail on the first side, fail on the second, then meet both.
TEST_F(Hayes, EscapeNeedsSilenceBeforeAndAfter) {
    connect();
    // Plusses right after data are data.
    wait(10ms);
    EXPECT_EQ(type("+++"), "");
    wait(2000ms);
    EXPECT_EQ(modem.take_output(), "");
    EXPECT_EQ(modem.mode(), HayesModem::Mode::Data);

    // A byte within the guard time after them makes them data too.
    wait(1000ms);
    type("+++");
    wait(500ms);
    type("x");
    wait(2000ms);
    EXPECT_EQ(modem.take_output(), "");
    // Both failed attempts reached the remote side in full: three plusses, three more, then the x.
    EXPECT_EQ(modem.remote_received(), "++++++x");

    // Silence around them: command mode, the call still up.
    wait(1000ms);
    type("+++");
    wait(999ms);
    EXPECT_EQ(modem.take_output(), "");
    wait(1ms);
    EXPECT_EQ(modem.take_output(), "\r\nOK\r\n");
    EXPECT_EQ(modem.mode(), HayesModem::Mode::Command);
    EXPECT_TRUE(modem.carrier());
    // The plusses of a successful escape are held back from the remote side, so its text has not
    // grown.
    EXPECT_EQ(modem.remote_received(), "++++++x");

    EXPECT_EQ(type("ATO\r"), "\r\nCONNECT 2400\r\n");
    EXPECT_EQ(modem.mode(), HayesModem::Mode::Data);
    wait(1000ms);
    type("+++");
    wait(1000ms);
    modem.take_output();
    EXPECT_EQ(type("ATH\r"), "\r\nOK\r\n");
    EXPECT_FALSE(modem.carrier());
    // ATO returns to a call that is still up; after ATH there is none, hence the error.
    EXPECT_EQ(type("ATO\r"), "\r\nERROR\r\n");
}

// ATA without a ring reports NO CARRIER. The ring indicator goes up with the ring and falls once
// the call is answered.
TEST_F(Hayes, AnswerOnlyARingingLine) {
    type("ATE0\r");
    EXPECT_EQ(type("ATA\r"), "\r\nNO CARRIER\r\n");
    modem.ring();
    EXPECT_EQ(modem.take_output(), "\r\nRING\r\n");
    EXPECT_NE(modem.line_status() & MS_RING_ON, 0u);
    EXPECT_EQ(type("ATA\r"), "\r\nCONNECT 2400\r\n");
    EXPECT_EQ(modem.line_status() & MS_RING_ON, 0u);
    EXPECT_TRUE(modem.carrier());
    modem.ring(); // a line in a call is busy to other callers
    EXPECT_EQ(modem.take_output(), "");
}

TEST_F(Hayes, CallEndsByRemoteHangupOrDtr) {
    connect();
    EXPECT_TRUE(modem.send_remote("from afar"));
    EXPECT_EQ(modem.take_output(), "from afar");
    modem.remote_hangup();
    EXPECT_EQ(modem.take_output(), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem.carrier());
    EXPECT_FALSE(modem.send_remote("lost"));

    // Connecting again also shows that the remote hang-up put the modem back in command mode;
    // otherwise the dial line would be data.
    connect();
    modem.set_dtr(false);
    EXPECT_EQ(modem.take_output(), "\r\nNO CARRIER\r\n");
    EXPECT_FALSE(modem.carrier());
    EXPECT_EQ(modem.mode(), HayesModem::Mode::Command);
}

TEST_F(Hayes, SettingsCommandsAndReset) {
    type("ATE0\r");
    EXPECT_EQ(type("AT&C1&D2 X4 M0 L1\r"), "\r\nOK\r\n");
    EXPECT_EQ(type("ATS7=45\r"), "\r\nOK\r\n");
    // A register is shown as three digits, so 45 reads back as 045, followed by the usual OK.
    EXPECT_EQ(type("ATS7?\r"), "\r\n045\r\n\r\nOK\r\n");
    EXPECT_EQ(type("AT&\r"), "\r\nERROR\r\n");
    // Q1 already silences its own result, and the plain AT after it stays silent too.
    EXPECT_EQ(type("ATQ1\r"), "");
    EXPECT_EQ(type("AT\r"), "");
    EXPECT_EQ(type("ATZ\r"), "\r\nOK\r\n"); // words and results back on
    // The echo is back after ATZ. Backspaces are echoed as typed but erase from the line, so what
    // runs is a plain AT.
    EXPECT_EQ(type("AT\b\bAT\r"), "AT\b\bAT\r\r\nOK\r\n");
    EXPECT_EQ(type("hello\r"), "hello\r"); // not a command: only echoed
    // The last recorded command is the empty one from that plain AT; "hello" was not recorded.
    EXPECT_EQ(modem.commands().back(), "");
}

// A break counts when it goes from off to on: the repeated true adds nothing, so on, on, off, on
// makes 2.
TEST_F(Hayes, BreaksAreCounted) {
    modem.set_break(true);
    modem.set_break(true);
    modem.set_break(false);
    modem.set_break(true);
    EXPECT_EQ(modem.breaks_seen(), 2);
    EXPECT_TRUE(modem.break_on());
}

} // namespace
} // namespace kvt::serial
