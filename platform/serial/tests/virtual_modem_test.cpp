// A COM port on the virtual modem: dialling, busy lines, answering a ring, losing the carrier,
// the modem lines the port reports, DTR and break reaching the modem after the data written
// before them, flushing, and the escape.
#include "serial_fixture.h"

namespace kvt::serial::testing {
namespace {

using namespace std::chrono_literals;

ModemOptions scripted_numbers() {
    ModemOptions options;
    options.numbers["5551234"] = {DialOutcome::Connect, 0ms};
    options.numbers["5550000"] = {DialOutcome::Busy, 0ms};
    options.numbers["5550001"] = {DialOutcome::NoCarrier, 0ms};
    options.numbers["5550002"] = {DialOutcome::NoDialtone, 0ms};
    options.numbers["5550003"] = {DialOutcome::NoAnswer, 0ms};
    options.guard_time = 50ms;
    options.connect_rate = 14400;
    return options;
}

class Modem : public ModemPort {
  protected:
    void SetUp() override {
        start(scripted_numbers());
        ASSERT_EQ(command("ATE0", "OK\r\n"), "ATE0\r\r\nOK\r\n");
    }

    void dial_connect() {
        ASSERT_EQ(command("ATDT5551234", "\r\n"), "\r\nCONNECT 14400\r\n");
        ASSERT_TRUE(VirtualModem::wait_until([&] { return modem_status(port) & MS_RLSD_ON; }));
    }
};

TEST_F(Modem, DialOutcomes) {
    struct Case {
        const char* number;
        const char* result;
    };
    const Case cases[] = {
        {"5550000", "\r\nBUSY\r\n"},          {"5550001", "\r\nNO CARRIER\r\n"},
        {"5550002", "\r\nNO DIALTONE\r\n"},   {"5550003", "\r\nNO ANSWER\r\n"},
        {"5551234", "\r\nCONNECT 14400\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(command(std::string("ATDT") + c.number, "\r\n"), c.result);
        bool connected = std::string_view(c.result).starts_with("\r\nCONNECT");
        EXPECT_EQ((modem_status(port) & MS_RLSD_ON) != 0, connected);
    }
    EXPECT_EQ(modem->state().last_number(), "5551234");
}

TEST_F(Modem, DataFlowsBothWaysInACall) {
    dial_connect();
    write_text(port, "hello host");
    EXPECT_TRUE(
        VirtualModem::wait_until([&] { return modem->state().remote_received() == "hello host"; }));
    ASSERT_TRUE(modem->send_remote("login: "));
    EXPECT_EQ(read_until(port, "login: "), "login: ");
}

TEST_F(Modem, AnswerOnRing) {
    EXPECT_EQ(modem_status(port) & MS_RING_ON, 0u);
    modem->ring();
    EXPECT_EQ(read_until(port, "RING\r\n"), "\r\nRING\r\n");
    EXPECT_NE(modem_status(port) & MS_RING_ON, 0u);
    EXPECT_EQ(command("ATA", "\r\n"), "\r\nCONNECT 14400\r\n");
    DWORD status = modem_status(port);
    EXPECT_NE(status & MS_RLSD_ON, 0u);
    EXPECT_EQ(status & MS_RING_ON, 0u);
}

TEST_F(Modem, CarrierLossIsReported) {
    dial_connect();
    modem->drop_carrier();
    EXPECT_EQ(read_until(port, "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(modem_status(port) & MS_RLSD_ON, 0u);
    // The port stays usable: the modem takes commands again.
    EXPECT_EQ(command("AT", "OK\r\n"), "\r\nOK\r\n");
}

TEST_F(Modem, DsrAndCtsFollowTheModem) {
    DWORD status = modem_status(port);
    EXPECT_NE(status & MS_DSR_ON, 0u);
    EXPECT_NE(status & MS_CTS_ON, 0u);
    modem->set_dsr(false);
    modem->set_cts(false);
    status = modem_status(port);
    EXPECT_EQ(status & (MS_DSR_ON | MS_CTS_ON), 0u);
}

TEST_F(Modem, BreakReachesTheModem) {
    EXPECT_EQ(modem->state().breaks_seen(), 0);
    ASSERT_TRUE(SetCommBreak(port));
    EXPECT_TRUE(modem->state().break_on());
    ASSERT_TRUE(ClearCommBreak(port));
    EXPECT_FALSE(modem->state().break_on());
    ASSERT_TRUE(EscapeCommFunction(port, SETBREAK));
    ASSERT_TRUE(EscapeCommFunction(port, CLRBREAK));
    EXPECT_EQ(modem->state().breaks_seen(), 2);
}

TEST_F(Modem, DtrAndRtsReachTheModem) {
    HayesModem state = modem->state();
    EXPECT_TRUE(state.dtr()); // raised by the open
    EXPECT_TRUE(state.rts());
    ASSERT_TRUE(EscapeCommFunction(port, CLRRTS));
    EXPECT_FALSE(modem->state().rts());

    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    ASSERT_TRUE(SetCommState(port, &dcb));
    EXPECT_TRUE(modem->state().rts());

    dial_connect();
    ASSERT_TRUE(EscapeCommFunction(port, CLRDTR)); // a modem hangs up when DTR falls
    EXPECT_EQ(read_until(port, "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
    EXPECT_EQ(modem_status(port) & MS_RLSD_ON, 0u);
}

TEST_F(Modem, ClosingThePortHangsUp) {
    dial_connect();
    close_port();
    EXPECT_TRUE(VirtualModem::wait_until([&] { return !modem->state().carrier(); }));
    EXPECT_FALSE(modem->state().dtr());
}

// The port's bytes and its line changes travel apart (the line and the side channel): with a
// slow receiver the hang-up must still come after the line written before it, whether DTR
// falls or the port closes (and opens again at once).
TEST_F(Modem, EveryLineReachesTheRemoteBeforeTheHangUpAfterIt) {
    modem->set_line_delay(2ms);
    std::string sent;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        dial_connect();
        std::string line = "LINE " + std::to_string(round) + "\r\n";
        write_text(port, line);
        sent += line;
        bool by_dtr = round % 2 == 0;
        if (by_dtr) {
            ASSERT_TRUE(EscapeCommFunction(port, CLRDTR));
        } else {
            reopen_port();
        }
        // The hang-up's result waits on the line, for the port opened again too.
        ASSERT_EQ(read_until(port, "NO CARRIER\r\n"), "\r\nNO CARRIER\r\n");
        // A line that came after the hang-up reached the modem in command mode, never the
        // remote end.
        ASSERT_EQ(modem->state().remote_received(), sent);
        if (by_dtr) {
            ASSERT_TRUE(EscapeCommFunction(port, SETDTR));
        }
    }
}

// FlushFileBuffers returns once the bytes written have reached the modem, and reports a line
// that takes nothing within the port's write time-out instead of waiting on it.
TEST_F(Modem, FlushReturnsOnceTheModemTookTheBytes) {
    dial_connect();
    modem->set_line_delay(100ms);
    write_text(port, "first");
    ASSERT_TRUE(FlushFileBuffers(port)) << GetLastError();
    EXPECT_EQ(modem->state().remote_received(), "first");

    modem->set_line_delay(1h); // nobody reads
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 10, 200};
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
    write_text(port, "second");
    auto started = std::chrono::steady_clock::now();
    SetLastError(0);
    EXPECT_FALSE(FlushFileBuffers(port));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
    // It waited as long as writing the six bytes may take.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 260ms);
    EXPECT_EQ(modem->state().remote_received(), "first");
}

TEST_F(Modem, EscapeToCommandModeAndHangUp) {
    dial_connect();
    // Longer than the guard time before and after the plusses.
    std::this_thread::sleep_for(150ms);
    write_text(port, "+++");
    EXPECT_EQ(read_until(port, "OK\r\n"), "\r\nOK\r\n");
    EXPECT_NE(modem_status(port) & MS_RLSD_ON, 0u); // still in the call
    EXPECT_EQ(command("ATH", "OK\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(modem_status(port) & MS_RLSD_ON, 0u);
    EXPECT_EQ(modem->state().remote_received(), "");
}

TEST_F(Modem, WaitCommEventSeesTheCarrier) {
    ASSERT_TRUE(SetCommMask(port, EV_RLSD));
    write_text(port, "ATDT5551234\r");
    DWORD events = 0;
    ASSERT_TRUE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(events, DWORD(EV_RLSD));
    ASSERT_TRUE(SetCommMask(port, 0));
    SetLastError(0);
    EXPECT_FALSE(WaitCommEvent(port, &events, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

} // namespace
} // namespace kvt::serial::testing
