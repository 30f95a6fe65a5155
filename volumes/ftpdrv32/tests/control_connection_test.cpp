// The control connection against a scripted server on loopback: multi-line replies, odd
// continuation lines, Telnet commands inside replies, replies without a code, an endless line,
// a server that closes or never answers, and the protocol lines of sent commands.
#include "scripted_server.h"

#include "control/ftp_connection.h"
#include "data/data_connection.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ftpdrv {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using ftp_test::ScriptedServer;

class FtpControlConnection : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    }
    void TearDown() override {
        if (connection_.reader.socket != INVALID_SOCKET) close_control_socket(connection_.reader);
        WSACleanup();
    }

    // Connects the connection to the server as the open does: non-blocking after the connect.
    FtpConnection& connect_to(const ScriptedServer& server) {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        // As the open does: the default data port shares the control connection's port.
        const int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(server.port());
        EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(make_non_blocking(s), 0);
        connection_.control_socket = s;
        start_telnet_reader(connection_.reader, s);
        return connection_;
    }

    FtpConnection connection_;
};

TEST_F(FtpControlConnection, MultiLineRepliesEndOnTheirOwnCodeAndBlank) {
    ScriptedServer server({
        ftp_test::say("220-Welcome\r\n220-more\r\n  indented text\r\n230 not the end\r\n"
                      "220-x still inside\r\n220 ready\r\n"),
        ftp_test::hear(),
        ftp_test::say("215 UNIX Type: L8\r\n"),
    });
    FtpConnection& c = connect_to(server);
    char text[256];
    EXPECT_EQ(read_reply(c, text), kReplyCompletion);
    EXPECT_EQ(c.last_reply_code, 220);
    EXPECT_EQ(c.reply_text, "220-Welcome\n220-more\n  indented text\n230 not the end\n"
                            "220-x still inside\n220 ready\n");
    EXPECT_STREQ(text, "Welcome\nmore\ndented text\nnot the end\nx still inside\nready\n");

    // The next reply starts clean and the command reached the server whole.
    EXPECT_EQ(exchange_command(c, "SYST\r\n", text), kReplyCompletion);
    EXPECT_EQ(c.last_reply_code, 215);
    EXPECT_STREQ(text, "UNIX Type: L8\n");
    EXPECT_EQ(server.received(), (std::vector<std::string>{"SYST\r\n"}));
}

TEST_F(FtpControlConnection, TelnetCommandsAreTakenOutOfReplies) {
    // IAC IAC is a data byte 255; IAC WILL 1 and IAC DO 3 are refused and vanish; CR NUL is a
    // lone CR; a CR before other text stays.
    ScriptedServer server({
        ftp_test::say("220 a\xff\xff"
                      "b\xff\xfb\x01"
                      "c\xff\xfd\x03"
                      "d\r\0e\rf\r\n"s),
        ftp_test::hear(),
        ftp_test::say("200 ok\r\n"),
    });
    FtpConnection& c = connect_to(server);
    EXPECT_EQ(read_reply(c), kReplyCompletion);
    EXPECT_EQ(c.reply_text, std::string("220 a\xff"
                                        "bcd\re\rf\n"));
    EXPECT_EQ(exchange_command(c, "NOOP\r\n"), kReplyCompletion);
    // The refusals went out before the next command: DONT for WILL, WONT for DO.
    EXPECT_EQ(server.received(), (std::vector<std::string>{"\xff\xfe\x01\xff\xfc\x03NOOP\r\n"}));
}

TEST_F(FtpControlConnection, RepliesWithoutAValidCode) {
    struct Case {
        const char* reply;
        int expected_class;
    };
    for (const Case& row :
         {Case{"hello there\r\n", kReplyNoCode}, Case{"700 beyond\r\n", kReplyNoCode},
          Case{"099 below\r\n", kReplyNoCode}, Case{"\r\n", kReplyNoCode},
          Case{"553 refused\r\n", kReplyPermanent}, Case{"150 opening\r\n", kReplyPreliminary}}) {
        SCOPED_TRACE(row.reply);
        ScriptedServer server({ftp_test::say(row.reply)});
        FtpConnection& c = connect_to(server);
        EXPECT_EQ(read_reply(c), row.expected_class);
        if (row.expected_class == kReplyNoCode) {
            EXPECT_EQ(c.last_reply_code, 0);
        }
        close_control_socket(c.reader);
        server.received();
    }
}

// A long reply is read whole and kept to its first bytes; one longer than the bound ends the
// session, which no server's reply stream survives in step.
TEST_F(FtpControlConnection, LongRepliesAreBoundedAndEndlessOnesEndTheSession) {
    const struct {
        std::size_t line;
        int expected;
    } cases[] = {{60'000, kReplyCompletion}, {300'000, kReplyLost}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptedServer server({ftp_test::say("220-" + std::string(c.line, 'x') + "\r\n220 end\r\n"),
                               ftp_test::say("200 next\r\n")});
        FtpConnection& conn = connect_to(server);
        char text[256];
        EXPECT_EQ(read_reply(conn, text), c.expected);
        if (c.expected == kReplyLost) {
            EXPECT_EQ(conn.control_socket, INVALID_SOCKET);
        } else {
            EXPECT_EQ(std::string(text), std::string(255, 'x'));
            // The reply ended where the server ended it: the next one is read in step.
            EXPECT_EQ(read_reply(conn), kReplyCompletion);
            EXPECT_EQ(conn.last_reply_code, 200);
            close_control_socket(conn.reader);
        }
        server.received();
    }
}

TEST_F(FtpControlConnection, LostAndSilentServers) {
    {
        ScriptedServer server({ftp_test::say("220-half a reply\r\n"), ftp_test::hang_up()});
        FtpConnection& c = connect_to(server);
        EXPECT_EQ(read_reply(c), kReplyLost);
        close_control_socket(c.reader);
        server.received();
    }
    {
        ScriptedServer server({ftp_test::pause_for(2s)});
        FtpConnection& c = connect_to(server);
        c.reply_timeout_ms = 300;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(read_reply(c), kReplyLost);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1500ms);
        // The connection is closed: a further command fails at once.
        EXPECT_EQ(exchange_command(c, "NOOP\r\n"), -9);
        server.received();
    }
}

TEST(FtpDataConnection, PassiveReplies) {
    struct Case {
        const char* reply;
        const char* address; // nullptr: refused
        int port;
    };
    for (const Case& c : {Case{"227 Entering Passive Mode (10,0,0,5,4,1)\n", "10.0.0.5", 1025},
                          Case{"227 =127,0,0,1,200,10\n", "127.0.0.1", 51210},
                          Case{"227 Entering Passive Mode 127.0.0.1.4.1\n", "127.0.0.1", 1025},
                          Case{"227 Entering Passive Mode (1,2,3)\n", nullptr, 0},
                          Case{"227 Entering Passive Mode (256,0,0,1,1,1)\n", nullptr, 0},
                          Case{"227 Entering Passive Mode (1,2,3,4,5,6789)\n", nullptr, 0},
                          Case{"227\n", nullptr, 0}}) {
        const auto parsed = parse_passive_reply(c.reply);
        ASSERT_EQ(parsed.has_value(), c.address != nullptr) << c.reply;
        if (parsed) {
            EXPECT_STREQ(inet_ntoa(parsed->address), c.address) << c.reply;
            EXPECT_EQ(parsed->port, c.port) << c.reply;
        }
    }
}

TEST_F(FtpControlConnection, PassiveAddressMustBeTheServers) {
    ScriptedServer server({
        ftp_test::hear(),
        ftp_test::say("227 Entering Passive Mode (10,0,0,5,4,1)\r\n"),
        ftp_test::hear(),
        ftp_test::say("502 no PASV here\r\n"),
    });
    FtpConnection& c = connect_to(server);
    SOCKET data = INVALID_SOCKET;
    // Another host than the control connection's peer: no connection is attempted.
    EXPECT_EQ(open_passive(c, data), -1);
    EXPECT_EQ(data, INVALID_SOCKET);
    EXPECT_EQ(open_passive(c, data), -2);
    EXPECT_EQ(server.received(), (std::vector<std::string>{"PASV\r\n", "PASV\r\n"}));
}

TEST_F(FtpControlConnection, ActiveModeTakesOnlyTheServersConnection) {
    ScriptedServer server({
        ftp_test::hear(),
        ftp_test::say("200 PORT ok\r\n"),
        ftp_test::hear(),
        ftp_test::say("500 PORT refused\r\n"),
    });
    FtpConnection& c = connect_to(server);
    c.flags1 |= kFlags1SendPort;
    SOCKET listener = INVALID_SOCKET;
    ASSERT_EQ(set_up_port(c, listener), 0);

    sockaddr_in bound{};
    int length = sizeof bound;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const unsigned port = ntohs(bound.sin_port);
    const std::string expected =
        "PORT 127,0,0,1," + std::to_string(port >> 8) + "," + std::to_string(port & 255) + "\r\n";

    // A stranger on another loopback address connects first and is turned away.
    const int stranger = ftp_test::connect_from("127.0.0.2", static_cast<std::uint16_t>(port));
    const int genuine = ftp_test::connect_from("127.0.0.1", static_cast<std::uint16_t>(port));
    ASSERT_GE(stranger, 0);
    ASSERT_GE(genuine, 0);
    SOCKET data = INVALID_SOCKET;
    ASSERT_EQ(accept_data(c, listener, data), 0);
    sockaddr_in peer{};
    length = sizeof peer;
    ASSERT_EQ(getpeername(data, reinterpret_cast<sockaddr*>(&peer), &length), 0);
    EXPECT_STREQ(inet_ntoa(peer.sin_addr), "127.0.0.1");
    EXPECT_TRUE(ftp_test::closed_by_peer(stranger));
    EXPECT_TRUE(c.flags4 & kFlags4Accepted);
    close_socket(data);
    ftp_test::close_fd(stranger);
    ftp_test::close_fd(genuine);

    // A refused PORT is not sent again: the default data port is used from then on. That port
    // is the control connection's own, which a connection of another program to another peer
    // may share at this moment (the kernel hands one local port to several destinations): the
    // bind may then find it in use, and no PORT is sent all the same.
    const int again = set_up_port(c, listener);
    EXPECT_TRUE(again == 0 || again == -(WSAEADDRINUSE - WSABASEERR)) << again;
    EXPECT_FALSE(c.flags1 & kFlags1SendPort);
    close_socket(listener);
    const auto sent = server.received();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], expected);
    EXPECT_TRUE(sent[1].starts_with("PORT 127,0,0,1,"));
}

TEST(FtpProtocolLines, DirectionMarksAndNoSecrets) {
    struct Case {
        Direction direction;
        const char* line;
        const char* shown;
    };
    for (const Case& row : {
             Case{Direction::sent, "USER anna\r\n", "--> USER anna"},
             Case{Direction::sent, "PASS s3cret\r\n", "--> PASS ********"},
             Case{Direction::sent, "pass s3cret\r\n", "--> pass ********"},
             Case{Direction::sent, "ACCT billing\r\n", "--> ACCT ********"},
             Case{Direction::sent, "PASSIVE\r\n", "--> PASSIVE"},
             Case{Direction::received, "230 Login successful.\n", "<-- 230 Login successful."},
         })
        EXPECT_EQ(protocol_line_for(row.direction, row.line), row.shown) << row.line;
    EXPECT_EQ(protocol_line_for(Direction::received, std::string(400, 'y')).size(), 4u + 255u);
}

} // namespace
} // namespace ftpdrv
