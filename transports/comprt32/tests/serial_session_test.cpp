// Serial sessions against the virtual modem and a bare pty: opening ports, dialling, the carrier
// wait and its redial, a modem that answers nonsense, cancel and close, and a whole session
// through the transport switch and its poll timer.
#include "service_fixture.h"

#include "testing/user_input.h"

#include <cstring>

namespace comprt32::testing {
namespace {

using kvt::testing::advance_clock;
using kvt::testing::use_fake_clock;

class Comprt32Session : public SerialServiceTest {};

TEST_F(Comprt32Session, BlocksPortsAndMessages) {
    load();
    AsyncControls block{};
    block.header.version = 40;
    TermControls* pointer = &block.header;
    EXPECT_EQ(svc.session(1, &pointer, window), -101);

    // A null block pointer gets a new block with the defaults.
    pointer = nullptr;
    ASSERT_EQ(svc.session(1, &pointer, window), 0x101);
    ASSERT_NE(pointer, nullptr);
    const auto* fresh = reinterpret_cast<const AsyncControls*>(pointer);
    EXPECT_EQ(int(fresh->header.version), 41);
    EXPECT_STREQ(fresh->header.service_name, "ASYNC");
    EXPECT_EQ(int(fresh->header.size), 67);
    EXPECT_EQ(int(fresh->header.buffer_size), 1024);
    EXPECT_EQ(int(fresh->header.port), 1);
    EXPECT_EQ(int(fresh->carrier_seconds), 40);
    EXPECT_EQ(int(fresh->baud_index), 4);
    EXPECT_EQ(int(fresh->word_length), 8);
    EXPECT_EQ(int(fresh->flow_control), 300);
    EXPECT_EQ(int(fresh->flow_control_in), 300);
    EXPECT_EQ(int(fresh->break_length), 500);

    AsyncControls other;
    struct Case {
        SHORT port;
        int result;
    };
    const Case cases[] = {
        {1, -103}, // held by the session above
        {3, -104}, // no device configured
        {4, -104}, // a device that does not exist
        {0, -102}, {7, -102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        other = AsyncControls{};
        TermControls* p = &other.header;
        svc.update(0, &p, nullptr);
        other.header.port = c.port;
        EXPECT_EQ(svc.session(1, &p, window), c.result);
    }
    EXPECT_EQ(svc.close(1), 0);
    GlobalFree(GlobalHandle(pointer));

    char text[81];
    EXPECT_EQ(svc.message(119, sizeof text, text), 0);
    EXPECT_STREQ(text, "No Carrier Detect received");
    EXPECT_EQ(svc.message(100, sizeof text, text), 0);
    EXPECT_STREQ(text, "Async (serial port/modem) Service");
    EXPECT_EQ(svc.message(104, 5, text), int(std::strlen("Unable to open Serial Port")));
    EXPECT_EQ(svc.message(999, sizeof text, text), -1);
}

TEST_F(Comprt32Session, DirectLinesConnectAtOnceAndOnlyTheFirstAsksForPolling) {
    load();
    AsyncControls com1, com2;
    const int first = open(com1);
    const int second = open(com2, [](AsyncControls& b) { b.header.port = 2; });
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    EXPECT_EQ(svc.timer(), 0);
    EXPECT_EQ(svc.connect(first, "", 0), 0x100);
    EXPECT_EQ(svc.connect(second, nullptr, 0), 0);
    std::vector<Notification> got = notifications();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, UINT(TRM_CONNECTED));
    EXPECT_EQ(got[0].session, WPARAM(0x201));
    EXPECT_EQ(got[1].session, WPARAM(0x202));
    EXPECT_EQ(svc.connect(first, "", 0), -105); // already connected
    EXPECT_EQ(pty.read_until("\r"), "\r");      // the empty set-up string
    EXPECT_TRUE(modem->state().commands().empty());

    EXPECT_EQ(svc.close(second), 1);
    EXPECT_EQ(svc.close(first), 0);
    EXPECT_EQ(svc.close(first), -110);
    EXPECT_EQ(svc.close(5), -108);
    EXPECT_EQ(svc.timer(), -1); // nothing left to poll: the switch unloads the service
}

TEST_F(Comprt32Session, DialsWithTheSetUpStringAndTheConfiguredPrefix) {
    load("[Async]\r\nDial=ATDP\r\n");
    AsyncControls block;
    const int session = open(block, [](AsyncControls& b) {
        std::strcpy(b.setup_string, "ATE0V1");
        b.carrier_detect = 1;
    });
    ASSERT_EQ(svc.connect(session, "555-1234", 0), 0x100);
    const Notification n = poll_until_news();
    EXPECT_EQ(n.message, UINT(TRM_CONNECTED));
    EXPECT_EQ(n.session, WPARAM(0x201));
    EXPECT_EQ(modem->state().commands(), (std::vector<std::string>{"E0V1", "DP555-1234"}));
    EXPECT_TRUE(modem->state().carrier());
    EXPECT_TRUE(modem->state().dtr());
    EXPECT_FALSE(modem->state().rts()); // Xon/Xoff flow control leaves RTS off
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Session, ABusyLineEndsTheCarrierWaitAndFreesThePort) {
    load();
    use_fake_clock();
    AsyncControls block;
    const int session = open(block, [](AsyncControls& b) {
        b.carrier_detect = 1;
        b.carrier_seconds = 2;
    });
    ASSERT_EQ(svc.connect(session, "5550000", 0), 0x100);
    for (auto step : {0ms, 1000ms, 999ms}) {
        advance_clock(step);
        std::vector<Notification> got = poll();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].message, UINT(TRM_CONNECTING));
    }
    advance_clock(1ms);
    std::vector<Notification> got = poll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, UINT(TRM_CONNECTFAILED));
    EXPECT_EQ(got[1].lparam, -119);
    EXPECT_EQ(svc.close(session), -110); // the session is gone
    EXPECT_EQ(svc.timer(), -1);
    AsyncControls again;
    EXPECT_EQ(open(again), 1); // and its port is free again
}

TEST_F(Comprt32Session, RedialAbortsTheDialPausesAndDialsAgainWithATDT) {
    load("[Async]\r\nDial=ATDP\r\n");
    use_fake_clock();
    AsyncControls block;
    const int session = open(block, [](AsyncControls& b) {
        b.carrier_detect = 1;
        b.carrier_seconds = 1;
        b.redial = 1;
    });
    // The exchange answers after 400 ms of real time: the first wait ends before that.
    ASSERT_EQ(svc.connect(session, "5559999", 0), 0x100);
    advance_clock(1000ms);
    EXPECT_EQ(poll().size(), 1u); // connecting; the dial is aborted with a CR
    EXPECT_TRUE(VirtualModem::wait_until(
        [&] { return modem->state().mode() == kvt::serial::HayesModem::Mode::Command; }));
    EXPECT_FALSE(modem->state().carrier());
    advance_clock(999ms);
    poll();
    EXPECT_EQ(modem->state().commands().size(), 1u); // still pausing
    advance_clock(1ms);
    poll();
    const Notification n = poll_until_news();
    EXPECT_EQ(n.message, UINT(TRM_CONNECTED));
    EXPECT_EQ(modem->state().commands(), (std::vector<std::string>{"DP5559999", "DT5559999"}));
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Session, LineSettingsThePortCannotTakeCloseThePort) {
    load();
    struct Case {
        const char* what;
        void (*change)(AsyncControls&);
    };
    const Case cases[] = {
        {"word length 4", [](AsyncControls& b) { b.word_length = 4; }},
        {"baud index 11", [](AsyncControls& b) { b.baud_index = 11; }},
        {"parity 7", [](AsyncControls& b) { b.parity_out = 7; }},
        {"stop bits -1", [](AsyncControls& b) { b.stop_bits = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AsyncControls block;
        const int session = open(block, c.change);
        EXPECT_EQ(svc.connect(session, "", 0), -106);
        EXPECT_EQ(svc.close(session), -110);
    }
    EXPECT_TRUE(notifications().empty());
}

// The set-up string cannot be written when the line's output is full: the port must be closed
// with the slot, or it would stay locked to this process.
TEST_F(Comprt32Session, ASetUpStringThatCannotBeWrittenClosesThePort) {
    load();
    AsyncControls block;
    const int session = open(block, [](AsyncControls& b) {
        b.header.port = 2;
        std::strcpy(b.setup_string, "ATZ");
    });
    // Nobody reads the modem's side: fill the line until it takes no more, also after the
    // kernel has moved what it buffered to the other side.
    ::fcntl(pty.slave, F_SETFL, ::fcntl(pty.slave, F_GETFL) | O_NONBLOCK);
    const std::string chunk(4096, 'x');
    int quiet_rounds = 0;
    for (int round = 0; round < 100 && quiet_rounds < 3; ++round) {
        size_t taken = 0;
        ssize_t n;
        while ((n = ::write(pty.slave, chunk.data(), chunk.size())) > 0) taken += size_t(n);
        quiet_rounds = taken == 0 ? quiet_rounds + 1 : 0;
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(quiet_rounds, 3) << "the line never filled";
    EXPECT_EQ(descriptors_on(pty.path), 2); // the test's own end and the port
    EXPECT_EQ(svc.connect(session, "", 0), -107);
    EXPECT_EQ(descriptors_on(pty.path), 1);
    EXPECT_EQ(svc.close(session), -110);
    EXPECT_EQ(open(block, [](AsyncControls& b) { b.header.port = 2; }), 2);
}

TEST_F(Comprt32Session, AModemThatAnswersNonsenseGivesNoCarrierOrPlainData) {
    load();
    use_fake_clock();
    AsyncControls block;
    int session = open(block, [](AsyncControls& b) {
        b.header.port = 2;
        b.carrier_detect = 1;
        b.carrier_seconds = 1;
    });
    ASSERT_EQ(svc.connect(session, "5551234", 0), 0x100);
    EXPECT_NE(pty.read_until("ATDT5551234\r").find("ATDT5551234\r"), std::string::npos);
    const std::string nonsense("\xff\x00#CONNECT?\r\n\x1b[2J", 16);
    pty.send(nonsense);
    EXPECT_EQ(poll().size(), 1u);
    advance_clock(1000ms);
    std::vector<Notification> got = poll();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].message, UINT(TRM_CONNECTFAILED));
    EXPECT_EQ(got[1].lparam, -119);

    // Without carrier detect the nonsense is the host's data. (The test's end of the line
    // kept what the closed port had not read.)
    ::tcflush(pty.slave, TCIFLUSH);
    session = open(block, [](AsyncControls& b) { b.header.port = 2; });
    ASSERT_EQ(svc.connect(session, "5551234", 0), 0x100);
    ASSERT_EQ(poll_until_news().message, UINT(TRM_CONNECTED));
    pty.send(nonsense);
    EXPECT_EQ(read_bytes(session, nonsense.size()), nonsense);
    EXPECT_EQ(svc.close(session), 0);
}

TEST_F(Comprt32Session, CancelAndConnectFollowTheSessionState) {
    load();
    AsyncControls block;
    EXPECT_EQ(svc.cancel(1), -108);
    EXPECT_EQ(svc.connect(1, "", 0), -105);
    int session = open(block, [](AsyncControls& b) { b.carrier_detect = 1; });
    ASSERT_EQ(svc.connect(session, "5550000", 0), 0x100);
    EXPECT_EQ(svc.connect(session, "5550000", 0), -105);
    EXPECT_EQ(svc.cancel(session), 0); // in the carrier wait
    EXPECT_EQ(svc.cancel(session), -108);

    session = open(block);
    EXPECT_EQ(svc.cancel(session), 0); // opened, never connected
    session = open(block);
    ASSERT_EQ(svc.connect(session, "", 0), 0x100); // the cancelled session was uncounted
    EXPECT_EQ(svc.cancel(session), -109);
    EXPECT_EQ(svc.close(session), 0);
}

// A whole session as the terminal runs it: the switch loads the service from its settings,
// polls it on its own timer and unloads it at the close.
TEST_F(Comprt32Session, ThroughTheSwitch) {
    kvt::testing::write_root_file("c/WINDOWS/KVTPRO.INI",
                                  "[Trmlnk]\r\nService1=tnprot\r\nService2=comprt Serial line\r\n");
    HMODULE trmlnk = LoadLibrary("TRMLNK32.DLL");
    ASSERT_NE(trmlnk, nullptr);
    auto at = [&](int ordinal) {
        return reinterpret_cast<void*>(GetProcAddress(trmlnk, MAKEINTRESOURCE(ordinal)));
    };
    auto get_id = reinterpret_cast<decltype(&TermGetServiceID)>(at(11));
    auto get_session = reinterpret_cast<decltype(&TermGetSession)>(at(5));
    auto connect = reinterpret_cast<decltype(&TermConnect)>(at(6));
    auto read = reinterpret_cast<decltype(&TermRead)>(at(10));
    auto write = reinterpret_cast<decltype(&TermWrite)>(at(12));
    auto close = reinterpret_cast<decltype(&TermClose)>(at(9));
    auto get_message = reinterpret_cast<decltype(&TermGetMessage)>(at(2));

    const TermHandle service = get_id("comprt");
    ASSERT_EQ(service, 0x200);
    char text[81];
    EXPECT_EQ(get_message(service, 100, sizeof text, text), 0);
    EXPECT_STREQ(text, "Async (serial port/modem) Service");
    AsyncControls block{};
    TermControls* pointer = &block.header;
    const TermHandle session = get_session(service, &pointer, window);
    ASSERT_EQ(session, 0x201);
    block.carrier_detect = 1;
    ASSERT_EQ(connect(session, "5551234", 0), 0x100);

    // Pumps the thread's messages (the poll timer's among them) until a notification comes.
    auto wait_for = [&](UINT wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        MSG msg{};
        while (std::chrono::steady_clock::now() < deadline) {
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == window && msg.message == wanted) return msg;
                DispatchMessage(&msg);
            }
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "no notification " << wanted;
        return MSG{};
    };
    EXPECT_EQ(wait_for(TRM_CONNECTED).wParam, WPARAM(0x201));
    char buffer[256] = {};
    std::string received;
    ASSERT_GE(read(session, sizeof buffer, buffer), 0);
    ASSERT_TRUE(modem->send_remote("login: "));
    while (received.find("login: ") == std::string::npos) {
        const MSG done = wait_for(TRM_READDONE);
        if (!done.message) break;
        EXPECT_EQ(done.lParam >> 16, TERM_READ_REMOTE_ECHO);
        received.append(buffer, size_t(done.lParam & 0xffff));
        ASSERT_GE(read(session, sizeof buffer, buffer), 0);
    }
    EXPECT_NE(received.find("login: "), std::string::npos);
    EXPECT_EQ(write(session, 5, "guest", 0), 5);
    EXPECT_TRUE(
        VirtualModem::wait_until([&] { return modem->state().remote_received() == "guest"; }));
    EXPECT_EQ(close(session), 0);
    EXPECT_EQ(GetModuleHandle("COMPRT32.DLL"), nullptr); // unloaded with its last session
    EXPECT_TRUE(VirtualModem::wait_until([&] { return !modem->state().carrier(); }));
    FreeLibrary(trmlnk);
}

} // namespace
} // namespace comprt32::testing
