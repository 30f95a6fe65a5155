// COM port settings on a pty line: what SetCommState puts into the line's termios and what
// GetCommState reads back, the settings a line cannot carry, the open itself, time-outs,
// queues and purging.
#include "line_settings.h"
#include "serial_fixture.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <unistd.h>

namespace kvt::serial::testing {
namespace {

using CommState = ModemPort;

// One frame setting and what it should leave in c_cflag: parity_flags holds the expected parity
// bits and cstopb whether CSTOPB is set. Termios has a single bit for more than one stop bit, so
// cstopb is true for both 1.5 and 2; the byte size tells them apart when reading back.
struct Frame {
    DWORD rate;
    BYTE byte_size;
    BYTE parity;
    BYTE stop_bits;
    tcflag_t parity_flags;
    bool cstopb;
};

// Mark and space parity are odd and even parity with CMSPAR added. Rates such as 14400, 56000,
// 128000 and 256000 have no B constant in Linux termios, so they can only be carried as a number.
constexpr Frame frames[] = {
    {CBR_110, 8, NOPARITY, ONESTOPBIT, 0, false},
    {CBR_14400, 8, NOPARITY, ONESTOPBIT, 0, false},
    {CBR_56000, 7, EVENPARITY, ONESTOPBIT, PARENB, false},
    {CBR_128000, 8, ODDPARITY, TWOSTOPBITS, PARENB | PARODD, true},
    {CBR_256000, 7, MARKPARITY, ONESTOPBIT, PARENB | PARODD | CMSPAR, false},
    {CBR_2400, 6, SPACEPARITY, TWOSTOPBITS, PARENB | CMSPAR, true},
    {CBR_300, 5, NOPARITY, ONE5STOPBITS, 0, true},
    {CBR_57600, 8, EVENPARITY, ONESTOPBIT, PARENB, false},
};

// Each pass starts from the DCB the previous pass left and overwrites all four frame fields, so a
// setting that sticks from one frame to the next shows up as a mismatch.
TEST_F(CommState, FramesReachTheLineAndReadBack) {
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.rate);
        DCB dcb{};
        ASSERT_TRUE(GetCommState(port, &dcb));
        dcb.BaudRate = frame.rate;
        dcb.ByteSize = frame.byte_size;
        dcb.Parity = frame.parity;
        dcb.StopBits = frame.stop_bits;
        ASSERT_TRUE(SetCommState(port, &dcb)) << GetLastError();

        // A pty forces 8 data bits and clears the parity enable, but keeps the rest.
        termios2 line{};
        ASSERT_TRUE(modem->line_settings(line));
        EXPECT_EQ(line.c_ospeed, frame.rate);
        // PARENB is masked out because the pty clears it. For even parity both sides are then 0,
        // the same as for no parity; LineSettings.FramesSurviveTheTermiosTranslation compares the
        // whole set of bits.
        EXPECT_EQ(line.c_cflag & (PARODD | CMSPAR), frame.parity_flags & (PARODD | CMSPAR));
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, frame.cstopb);

        // Byte size and parity enable cannot come from the pty, so a 7-bit even frame reads back
        // correctly only if the port remembers what was set.
        DCB back{};
        ASSERT_TRUE(GetCommState(port, &back));
        EXPECT_EQ(back.BaudRate, frame.rate);
        EXPECT_EQ(back.ByteSize, frame.byte_size);
        EXPECT_EQ(back.Parity, frame.parity);
        EXPECT_EQ(back.StopBits, frame.stop_bits);
    }
}

// What a pty cannot show: the whole frame through the termios a UART would get.
TEST(LineSettings, FramesSurviveTheTermiosTranslation) {
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.rate);
        DCB dcb = default_dcb();
        dcb.BaudRate = frame.rate;
        dcb.ByteSize = frame.byte_size;
        dcb.Parity = frame.parity;
        dcb.StopBits = frame.stop_bits;
        ASSERT_EQ(check_dcb(dcb), DWORD(ERROR_SUCCESS));
        termios2 line{};
        // The termios starts zeroed, so every bit checked below was put there by apply_dcb.
        apply_dcb(dcb, line);
        EXPECT_EQ(line.c_cflag & (PARENB | PARODD | CMSPAR), frame.parity_flags);
        // BOTHER says that the rate stands as a plain number in the speed fields instead of as a B
        // constant.
        EXPECT_EQ(line.c_cflag & CBAUD, tcflag_t(BOTHER));
        // The recorded DCB passed here is the default one, not dcb. Passing dcb would let the
        // checks succeed even if nothing were read from the line.
        DCB back = dcb_from_line(line, default_dcb());
        EXPECT_EQ(back.BaudRate, frame.rate);
        EXPECT_EQ(back.ByteSize, frame.byte_size);
        EXPECT_EQ(back.Parity, frame.parity);
        EXPECT_EQ(back.StopBits, frame.stop_bits);
    }
}

// VTIME counts tenths of a second in a single byte, so times are rounded up and capped: 250 ms
// becomes 3, 1000 ms becomes 10, and 100000 ms would be 1000 and stops at 255.
TEST(LineSettings, ReadTimeoutsBecomeVminAndVtime) {
    struct Case {
        COMMTIMEOUTS timeouts;
        bool non_blocking;
        cc_t vmin;
        cc_t vtime;
    };
    // The first three numbers are the read interval, the read multiplier and the read constant. An
    // interval of MAXDWORD with zero totals means return at once, hence non-blocking. A lone 50 ms
    // interval gives VMIN 1 and VTIME 1: wait without limit for the first byte, then up to a tenth
    // of a second between bytes. All zeros waits for a byte without limit.
    const Case cases[] = {
        {{MAXDWORD, 0, 0, 0, 0}, true, 0, 0}, {{MAXDWORD, MAXDWORD, 250, 0, 0}, false, 0, 3},
        {{0, 0, 1000, 0, 0}, false, 0, 10},   {{0, 10, 100000, 0, 0}, false, 0, 255},
        {{50, 0, 0, 0, 0}, false, 1, 1},      {{0, 0, 0, 0, 0}, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeouts.ReadTotalTimeoutConstant);
        termios2 line{};
        EXPECT_EQ(apply_timeouts(c.timeouts, line), c.non_blocking);
        EXPECT_EQ(line.c_cc[VMIN], c.vmin);
        EXPECT_EQ(line.c_cc[VTIME], c.vtime);
    }
}

TEST_F(CommState, LineIsRawAndReadsReturnAtOnce) {
    termios2 line{};
    ASSERT_TRUE(modem->line_settings(line));
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
    // CLOCAL makes the line ignore carrier, so opening and reading do not hang on modem lines that
    // a pty does not have.
    EXPECT_NE(line.c_cflag & CLOCAL, 0u);

    COMMTIMEOUTS timeouts{};
    ASSERT_TRUE(GetCommTimeouts(port, &timeouts));
    EXPECT_EQ(timeouts.ReadIntervalTimeout, MAXDWORD);
    char buffer[16];
    // The 99 is a marker: a 0 afterwards proves that ReadFile wrote the count. An empty queue is a
    // successful read of no bytes, not an error.
    DWORD n = 99;
    EXPECT_TRUE(ReadFile(port, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u);
}

// Each case spoils one aspect of an otherwise valid DCB, so the refusal can be put down to that
// aspect alone.
TEST_F(CommState, UnsupportedSettingsFailAndChangeNothing) {
    struct Bad {
        const char* what;
        void (*spoil)(DCB&);
    };
    const Bad cases[] = {
        {"4-bit bytes", [](DCB& d) { d.ByteSize = 4; }},
        {"9-bit bytes", [](DCB& d) { d.ByteSize = 9; }},
        {"1.5 stop bits with 8 data bits", [](DCB& d) { d.StopBits = ONE5STOPBITS; }},
        {"2 stop bits with 5 data bits",
         [](DCB& d) {
             // Both fields are needed: 2 stop bits are valid with 8 data bits, and 5 data bits are
             // valid with 1 stop bit.
             d.ByteSize = 5;
             d.StopBits = TWOSTOPBITS;
         }},
        {"stop bits 3", [](DCB& d) { d.StopBits = 3; }},
        {"parity 5", [](DCB& d) { d.Parity = 5; }},
        {"rate 0", [](DCB& d) { d.BaudRate = 0; }},
        {"XON equal to XOFF",
         [](DCB& d) {
             // Equal characters are refused only when software flow control is on, so the case has
             // to switch it on as well.
             d.fOutX = TRUE;
             d.XonChar = d.XoffChar = 17;
         }},
    };
    DCB good{};
    ASSERT_TRUE(GetCommState(port, &good));
    good.BaudRate = CBR_19200;
    ASSERT_TRUE(SetCommState(port, &good));
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.what);
        DCB dcb = good;
        // The rate differs from the accepted 19200, so a call that applied part of the DCB before
        // refusing it would be seen below. It is set before spoil so that the rate 0 case can
        // still overwrite it.
        dcb.BaudRate = CBR_4800;
        bad.spoil(dcb);
        SetLastError(0);
        EXPECT_FALSE(SetCommState(port, &dcb));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        DCB now{};
        ASSERT_TRUE(GetCommState(port, &now));
        EXPECT_EQ(now.BaudRate, DWORD(CBR_19200));
        EXPECT_EQ(now.ByteSize, good.ByteSize);
    }
}

TEST_F(CommState, FlowControlReachesTheLine) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.fOutxCtsFlow = TRUE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    // Termios has no place for these limits, so they must come back from the recorded DCB. Both
    // exceed a byte and would each become 1 if cut to 8 bits.
    dcb.XonLim = 513;
    dcb.XoffLim = 257;
    // INPCK follows fParity, the switch for checking received parity, which is separate from the
    // Parity field that chooses the kind.
    dcb.fParity = TRUE;
    ASSERT_TRUE(SetCommState(port, &dcb));
    termios2 line{};
    ASSERT_TRUE(modem->line_settings(line));
    EXPECT_NE(line.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(line.c_iflag & IXON, 0u);
    EXPECT_NE(line.c_iflag & IXOFF, 0u);
    EXPECT_NE(line.c_iflag & INPCK, 0u);
    EXPECT_EQ(line.c_cc[VSTART], 0x11);
    EXPECT_EQ(line.c_cc[VSTOP], 0x13);

    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_TRUE(back.fOutxCtsFlow);
    EXPECT_EQ(back.fRtsControl, DWORD(RTS_CONTROL_HANDSHAKE));
    EXPECT_TRUE(back.fOutX && back.fInX && back.fParity);
    EXPECT_EQ(back.XonLim, 513);
    EXPECT_EQ(back.XoffLim, 257);

    // Off again: the line must lose the flags too.
    back.fOutxCtsFlow = FALSE;
    back.fRtsControl = RTS_CONTROL_ENABLE;
    back.fOutX = back.fInX = FALSE;
    ASSERT_TRUE(SetCommState(port, &back));
    ASSERT_TRUE(modem->line_settings(line));
    EXPECT_EQ(line.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF), 0u);
}

// The fixture already holds COM1. The second half shows that the refusal came from that live
// handle: once it is closed, the same open succeeds. The new handle is not owned by the fixture
// and has to be closed here.
TEST_F(CommState, PortOpensForOneHandleAtATime) {
    SetLastError(0);
    EXPECT_EQ(open_port(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    close_port();
    HANDLE again = open_port();
    ASSERT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(CommState, QueueCountsAndPurge) {
    write_text(port, "AT\r");
    // Echo and the verbal result wait in the port's input queue.
    const DWORD expected = DWORD(std::string("AT\r\r\nOK\r\n").size());
    COMSTAT status{};
    DWORD errors = 99;
    // The modem answers in its own time, so the count is polled; ClearCommError reports the queue
    // without consuming it. Here that is 3 bytes of echo and 6 of result, 9 in all. Purging before
    // all 9 had arrived would let late bytes land in the emptied queue and break the checks after
    // it.
    ASSERT_TRUE(VirtualModem::wait_until(
        [&] { return ClearCommError(port, &errors, &status) && status.cbInQue == expected; }));
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(status.cbOutQue, 0u);

    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT));
    ASSERT_TRUE(ClearCommError(port, &errors, &status));
    EXPECT_EQ(status.cbInQue, 0u);
    char buffer[16];
    DWORD n = 99;
    EXPECT_TRUE(ReadFile(port, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u);

    SetLastError(0);
    // The four PURGE flags take up bits 0x1 to 0x8, so 0x10 is an unknown flag.
    EXPECT_FALSE(PurgeComm(port, 0x10));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Covers both kinds of read on one handle: first a blocking read that gives up after its total
// time-out, then the switch back to reads that return at once.
TEST_F(CommState, TimeoutsRoundTripAndWaitingReadsEnd) {
    COMMTIMEOUTS waiting{0, 0, 150, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &waiting));
    COMMTIMEOUTS back{};
    ASSERT_TRUE(GetCommTimeouts(port, &back));
    EXPECT_EQ(back.ReadIntervalTimeout, 0u);
    EXPECT_EQ(back.ReadTotalTimeoutConstant, 150u);
    char buffer[16];
    DWORD n = 99;
    EXPECT_TRUE(ReadFile(port, buffer, sizeof buffer, &n, nullptr)); // ends by the time-out
    EXPECT_EQ(n, 0u);

    // With immediate reads, read_until polls and its own 5-second limit decides when to give up.
    COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(SetCommTimeouts(port, &immediate));
    write_text(port, "AT\r");
    EXPECT_EQ(read_until(port, "OK\r\n"), "AT\r\r\nOK\r\n");
}

TEST_F(CommState, EscapeFunctionsAndMask) {
    EXPECT_TRUE(EscapeCommFunction(port, SETXOFF));
    EXPECT_TRUE(EscapeCommFunction(port, SETXON));
    EXPECT_TRUE(EscapeCommFunction(port, RESETDEV));
    SetLastError(0);
    // The function codes end at CLRBREAK, which is 9, so 10 is the first value past them.
    EXPECT_FALSE(EscapeCommFunction(port, 10));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

    ASSERT_TRUE(SetCommMask(port, EV_CTS | EV_DSR | EV_RLSD));
    DWORD mask = 0;
    ASSERT_TRUE(GetCommMask(port, &mask));
    EXPECT_EQ(mask, DWORD(EV_CTS | EV_DSR | EV_RLSD));
}

// A line nobody drains: a write takes what fits and reports it, without blocking.
TEST(CommLine, WriteToAFullLineTakesWhatFits) {
    // The master end stays open but is never read, so written bytes pile up in the pty. There is
    // no VirtualModem here, hence no side channel to ask about modem lines.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    configure_devices(std::string("COM2=") + ::ptsname(master));
    HANDLE port = open_port("COM2");
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    // 1 MiB is far more than a pty buffers, so the write is bound to come up short.
    std::string big(1 << 20, 'x');
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(port, big.data(), DWORD(big.size()), &written, nullptr));
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, big.size());
    // No modem: no modem lines, and changes to them are accepted.
    DWORD status = 99;
    EXPECT_TRUE(GetCommModemStatus(port, &status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(EscapeCommFunction(port, CLRDTR));
    CloseHandle(port);
    ::close(master);
}

// A configured name whose path is missing and a name with no entry give the same error. The two
// ways a handle can be wrong are kept apart: an open plain file is ERROR_INVALID_FUNCTION, a
// closed handle ERROR_INVALID_HANDLE.
TEST(CommLine, HandlesThatAreNoPort) {
    configure_devices("COM1=/nonexistent/line");
    SetLastError(0);
    EXPECT_EQ(open_port("COM1"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    EXPECT_EQ(open_port("COM7"), INVALID_HANDLE_VALUE); // not configured
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    HANDLE file = CreateFileA("C:\\plain.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DCB dcb{};
    SetLastError(0);
    EXPECT_FALSE(GetCommState(file, &dcb));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
    CloseHandle(file);
    SetLastError(0);
    // Nothing is opened between the close and this call, so the handle value cannot have been
    // reused.
    EXPECT_FALSE(GetCommState(file, &dcb));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// Covers both notations, the keyword form and the comma form, with an optional port prefix and
// letters in either case.
TEST(BuildCommDcb, Definitions) {
    struct Case {
        const char* text;
        DWORD rate;
        BYTE parity;
        BYTE byte_size;
        BYTE stop_bits;
        bool xon;
    };
    // In the comma form 96 is short for 9600, a trailing x turns on XON/XOFF, and a missing stop
    // field means 2 stop bits at 110 baud.
    const Case cases[] = {
        {"baud=1200 parity=N data=8 stop=1", 1200, NOPARITY, 8, ONESTOPBIT, false},
        {"COM1: baud=14400 parity=m data=7 stop=2 xon=on", 14400, MARKPARITY, 7, TWOSTOPBITS, true},
        {"96,e,7,1", 9600, EVENPARITY, 7, ONESTOPBIT, false},
        {"com2:2400,s,5,1.5,x", 2400, SPACEPARITY, 5, ONE5STOPBITS, true},
        {"110,n,8", 110, NOPARITY, 8, TWOSTOPBITS, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DCB dcb{};
        ASSERT_TRUE(BuildCommDCBA(c.text, &dcb));
        EXPECT_EQ(dcb.BaudRate, c.rate);
        EXPECT_EQ(dcb.Parity, c.parity);
        EXPECT_EQ(dcb.ByteSize, c.byte_size);
        EXPECT_EQ(dcb.StopBits, c.stop_bits);
        EXPECT_EQ(bool(dcb.fOutX), c.xon);
    }
    for (const char* bad :
         {"", "baud=fast", "1200,q,8,1", "data=4", "stop=3", "wobble=on", "1200,n,8,1,z,9"}) {
        SCOPED_TRACE(bad);
        DCB dcb{};
        // The rate of 300 is a marker: it must survive each failure, including definitions such as
        // "1200,q,8,1" whose rate is valid and whose error comes later.
        dcb.BaudRate = 300;
        SetLastError(0);
        EXPECT_FALSE(BuildCommDCBA(bad, &dcb));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(dcb.BaudRate, 300u);
    }
}

} // namespace
} // namespace kvt::serial::testing
