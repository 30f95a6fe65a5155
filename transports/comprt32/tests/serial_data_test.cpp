// The data path and commands of a connected serial session on the virtual modem: reads, writes
// larger than the transmit buffer, Break, Flush, Answer, HangUp, carrier loss and a line that
// goes away under a deferred write.
#include "service_fixture.h"

#include "testing/dialog_answer.h"
#include "testing/user_input.h"

#include <cstring>

namespace comprt32::testing {
namespace {

using kvt::testing::advance_clock;
using kvt::testing::use_fake_clock;

class Comprt32Data : public SerialServiceTest {
  protected:
    // A call through the modem (its echo turned off), its CONNECT line already read.
    int dial(AsyncControls& block, const std::string& settings = "") {
        load(settings);
        const int session = open(block, [](AsyncControls& b) {
            b.carrier_detect = 1;
            std::strcpy(b.setup_string, "ATE0");
        });
        EXPECT_EQ(svc.connect(session, "5551234", 0), 0x100);
        EXPECT_EQ(poll_until_news().message, UINT(TRM_CONNECTED));
        EXPECT_EQ(read_until(session, "CONNECT 9600\r\n"), "ATE0\r\r\nOK\r\n\r\nCONNECT 9600\r\n");
        return session;
    }
    // A direct line to the modem, which stays in command mode (its echo turned off).
    int direct(AsyncControls& block, const std::string& settings = "") {
        load(settings);
        const int session =
            open(block, [](AsyncControls& b) { std::strcpy(b.setup_string, "ATE0"); });
        EXPECT_EQ(svc.connect(session, "", 0), 0x100);
        EXPECT_EQ(notifications().size(), 1u);
        EXPECT_EQ(read_until(session, "OK\r\n"), "ATE0\r\r\nOK\r\n");
        return session;
    }
};

TEST_F(Comprt32Data, ReadsCompleteAtOnceOrByAPollAndCarryTheEchoFlag) {
    AsyncControls block;
    const int session = dial(block);
    char buffer[64] = {};
    ASSERT_EQ(svc.read(session, sizeof buffer, buffer), 0); // nothing there: pending
    EXPECT_EQ(svc.read(session, sizeof buffer, buffer), -111);
    EXPECT_TRUE(poll().empty());
    ASSERT_TRUE(modem->send_remote("login: "));
    Notification n = poll_until_news();
    ASSERT_EQ(n.message, UINT(TRM_READDONE));
    EXPECT_EQ(n.session, WPARAM(0x201));
    EXPECT_EQ(n.lparam, LPARAM((TERM_READ_REMOTE_ECHO << 16) | 7));
    EXPECT_EQ(std::string(buffer, 7), "login: ");

    // Local echo on: the terminal echoes, so the flags no longer say the host does.
    block.local_echo = 1;
    AsyncControls* pointer = &block;
    TermControls* header = &pointer->header;
    kvt::testing::answer_dialog("ASYNCBOX", [](kvt::testing::DialogAnswer& a) { a.press(IDOK); });
    EXPECT_EQ(svc.update(session, &header, window), 0);
    ASSERT_TRUE(modem->send_remote("password: "));
    EXPECT_EQ(read_bytes(session, 10, 0), "password: ");
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Data, AWriteLargerThanTheTransmitBufferCompletesByPolls) {
    AsyncControls block;
    const int session = dial(block);
    std::string text;
    for (int i = 0; text.size() < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
    text.resize(3000);
    EXPECT_EQ(svc.write(session, 3000, text.data(), 0), 0); // 1024 now, the rest later
    EXPECT_EQ(svc.write(session, 1, "x", 0), -113);
    Notification n = poll_until_news();
    EXPECT_EQ(n.message, UINT(TRM_WRITEDONE));
    EXPECT_EQ(n.lparam, 3000 - 1024);
    EXPECT_TRUE(VirtualModem::wait_until([&] { return modem->state().remote_received() == text; }));
    EXPECT_EQ(svc.write(session, 2, "ok", 0), 2);
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Data, CommandsNeedAConnectedSessionAndAreListedForIt) {
    load();
    AsyncControls block;
    const int session = open(block);
    auto listed = [&](int s) {
        LPSTR list = svc.commands(s);
        std::string text = list ? list : "";
        if (list) GlobalFree(GlobalHandle(list));
        return text;
    };
    EXPECT_EQ(listed(session), "0000,02&Break,03&Flush,08&Answer,09&HangUp");
    EXPECT_EQ(svc.command(session, 2), -108);
    char buffer[8];
    EXPECT_EQ(svc.read(session, sizeof buffer, buffer), -108);
    EXPECT_EQ(svc.write(session, 1, "x", 0), -108);
    ASSERT_EQ(svc.connect(session, "", 0), 0x100);
    EXPECT_EQ(listed(session), "1111,02&Break,03&Flush,08&Answer,09&HangUp");
    EXPECT_EQ(listed(0), "0000,02&Break,03&Flush,08&Answer,09&HangUp");
    EXPECT_EQ(svc.command(session, 5), 0); // not one of the service's: nothing happens
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Data, ABreakLastsItsLengthAndAHangUpDuringItDoesNotEndIt) {
    AsyncControls block;
    const int session = dial(block);
    use_fake_clock();
    ASSERT_EQ(svc.command(session, 2), 0);
    EXPECT_TRUE(modem->state().break_on());
    advance_clock(300ms);
    std::this_thread::sleep_for(100ms); // the modem's guard time before the escape
    ASSERT_EQ(svc.command(session, 9), 0);
    advance_clock(199ms);
    poll();
    EXPECT_TRUE(modem->state().break_on());
    advance_clock(1ms);
    poll();
    EXPECT_FALSE(modem->state().break_on());
    EXPECT_EQ(modem->state().breaks_seen(), 1);
    EXPECT_TRUE(modem->state().carrier()); // the hang-up command is still to come
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Data, HangUpEscapesAndSendsATHOneSecondLater) {
    AsyncControls block;
    const int session = dial(block);
    use_fake_clock();
    std::this_thread::sleep_for(100ms); // silence before the escape
    ASSERT_EQ(svc.command(session, 9), 0);
    EXPECT_TRUE(VirtualModem::wait_until(
        [&] { return modem->state().mode() == kvt::serial::HayesModem::Mode::Command; }));
    advance_clock(999ms);
    poll();
    EXPECT_EQ(modem->state().commands().size(), 2u); // the set-up and the dial
    EXPECT_TRUE(modem->state().carrier());
    advance_clock(1ms);
    poll();
    EXPECT_TRUE(VirtualModem::wait_until([&] { return !modem->state().carrier(); }));
    EXPECT_EQ(modem->state().commands().back(), "H");
    EXPECT_EQ(modem->state().remote_received(), ""); // the escape did not reach the remote
    // The session stays: the modem's answers come as data.
    EXPECT_EQ(read_until(session, "OK\r\n\r\nOK\r\n"), "\r\nOK\r\n\r\nOK\r\n");
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Data, AnswerTakesARingingCallAndCarrierLossIsTheModemsText) {
    AsyncControls block;
    const int session = direct(block, "[Async]\r\nAnswer=ATS0=0A\r\n");
    modem->ring();
    EXPECT_EQ(read_until(session, "RING\r\n"), "\r\nRING\r\n");
    ASSERT_EQ(svc.command(session, 8), 0);
    EXPECT_EQ(read_until(session, "9600\r\n"), "\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(modem->state().carrier());
    EXPECT_EQ(modem->state().commands().back(), "S0=0A");

    modem->drop_carrier();
    EXPECT_EQ(read_until(session, "CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(svc.write(session, 3, "AT\r", 0), 3); // still a session: the modem answers
    EXPECT_EQ(read_until(session, "OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Data, FlushDiscardsWhatWasReceived) {
    AsyncControls block;
    const int session = direct(block);
    ASSERT_EQ(svc.write(session, 3, "AT\r", 0), 3);
    EXPECT_TRUE(VirtualModem::wait_until([&] { return modem->state().commands().size() == 2; }));
    std::this_thread::sleep_for(100ms); // the answer reaches the port
    ASSERT_EQ(svc.command(session, 3), 0);
    char buffer[64];
    EXPECT_EQ(svc.read(session, sizeof buffer, buffer), 0);
    EXPECT_TRUE(poll().empty());
    EXPECT_EQ(svc.close(session), 0);
}

// The line goes away (the modem's side of the pty closes) under a deferred write: the failure is
// posted, the bytes stay for a later poll, and the session can still be closed.
TEST_F(Comprt32Data, ALostLineFailsWritesWithoutEndingTheSession) {
    load();
    AsyncControls block;
    const int session = open(block, [](AsyncControls& b) { b.header.port = 2; });
    ASSERT_EQ(svc.connect(session, "", 0), 0x100);
    notifications();
    const std::string text(3000, 'w');
    ASSERT_EQ(svc.write(session, int(text.size()), text.data(), 0), 0);
    pty.close_master();
    for (int i = 0; i < 2; ++i) {
        std::vector<Notification> got = poll();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, UINT(TRM_WRITEFAILED));
        EXPECT_EQ(got[0].lparam, -114);
    }
    EXPECT_EQ(svc.write(session, 1, "x", 0), -113);
    EXPECT_EQ(svc.close(session), 0);
}

} // namespace
} // namespace comprt32::testing
