// The server's rules as data: command-line options, the error packets it sends, and which
// requested names may be looked up beneath the served directory.
#include <gtest/gtest.h>

#include "server_options.h"
#include "served_directory.h"
#include "tftp_packets.h"

namespace {

// The cases pin down that letters work in either case, that a value may be attached or follow
// after spaces, and that -v turns logging on as well. A port too large for 16 bits keeps the
// default 69, while one that is not a number becomes 0.
TEST(TftpOptions, CommandLinesAsTheServerReadsThem) {
    struct Case {
        const char* line;
        bool debug, logging, verbose;
        const char* log_file; // empty: the default file under the user's root
        int port;
    } cases[] = {
        {"", false, false, false, "", 69},
        {"x", false, false, false, "", 69}, // shorter than 2: no options
        {"-v", false, true, true, "", 69},
        {"-V -D", true, true, true, "", 69},
        {"-l  trans.log -v", false, true, true, "trans.log", 69},
        {"-ltrans.log rest", false, true, false, "trans.log", 69},
        {"-p1069", false, false, false, "", 1069},
        {"-P 2069 -d", true, false, false, "", 2069},
        {"-p99999", false, false, false, "", 69},
        {"-q -x", false, false, false, "", 69}, // unknown letters are ignored
        {"-pabc", false, false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        tftp::ServerOptions options = tftp::parse_options(c.line);
        EXPECT_EQ(options.debug, c.debug);
        EXPECT_EQ(options.logging, c.logging);
        EXPECT_EQ(options.verbose, c.verbose);
        EXPECT_EQ(options.log_file, c.log_file);
        EXPECT_EQ(options.port, c.port);
    }
}

// Checked against RFC 1350's ERROR layout: opcode 5, code, text, NUL.
TEST(TftpPackets, ErrorPacketsCarryTheirCodeAndText) {
    // number is what the caller passes and wire the code expected in the packet: 8 and 11 both go
    // out as 4, told apart by the command named in the text. 300 has no text and keeps its number,
    // which needs both code bytes (1 and 44).
    struct Case {
        unsigned number;
        uint16_t wire;
        std::string text;
    } cases[] = {
        {0, 0, ""},
        {2, 2, "Access violation."},
        {6, 6, "File already exists."},
        {7, 7, "No such user."},
        {11, 4, "Illegal TFTP operation. ACK"},
        {8, 4, "Illegal TFTP operation. WRQ"},
        {300, 300, ""},
    };
    for (const Case& c : cases) {
        auto packet = tftp::build_error(c.number);
        // Four bytes of header and the closing NUL: "No such user." has 13 characters, so 18
        // bytes. This must be an ASSERT because the lines below index into the packet.
        ASSERT_EQ(packet.size(), c.text.size() + 5) << c.number;
        EXPECT_EQ(packet[0], 0);
        EXPECT_EQ(packet[1], 5);
        EXPECT_EQ(packet[2] << 8 | packet[3], c.wire);
        EXPECT_EQ(std::string(packet.begin() + 4, packet.end() - 1), c.text);
        EXPECT_EQ(packet.back(), 0);
    }
}

TEST(TftpPackets, RequestsNeedANameAndAModeEndedByNul) {
    // Takes a std::string because the packets contain NULs; the s suffix on the literals keeps the
    // bytes after the first one.
    auto parse = [](std::string bytes) {
        std::vector<uint8_t> packet(bytes.begin(), bytes.end());
        return tftp::parse_request(packet);
    };
    using namespace std::string_literals;
    auto good = parse("\0\1dir/file\0octet\0"s);
    // Stops the test here on failure, since the next lines dereference the result.
    ASSERT_TRUE(good);
    EXPECT_EQ(good->file_name, "dir/file");
    EXPECT_EQ(good->mode, "octet");
    // An octal escape takes at most three digits, so \000 is the NUL and 1024 the option's value.
    // A shorter escape would swallow digits of the number.
    EXPECT_TRUE(parse("\0\2f\0netascii\0blksize\0001024\0"s)); // options are ignored
    EXPECT_FALSE(parse("\0\1file\0octet"s));                   // mode not ended
    EXPECT_FALSE(parse("\0\1\0octet\0"s));                     // empty name
    EXPECT_FALSE(parse("\0\3file\0octet\0"s));                 // not a request
    // A single byte, too short even for an opcode.
    EXPECT_FALSE(parse("\0"s));
}

// Backslashes count as separators and come back as slashes. ".." is refused only as a whole
// component, so "..file" passes, yet "a/.." is refused although it climbs no higher than the
// start. A drive letter is refused with or without a separator after it.
TEST(TftpNames, OnlyNamesBeneathTheDirectory) {
    struct Case {
        const char* name;
        const char* path; // "" when refused
    } cases[] = {
        {"file", "file"},
        {"dir/file", "dir/file"},
        {"dir\\file", "dir/file"},
        {"..file", "..file"},
        {"dir/..x/file", "dir/..x/file"},
        {"/etc/passwd", ""},
        {"\\etc\\passwd", ""},
        {"C:\\autoexec.bat", ""},
        {"c:file", ""},
        {"..", ""},
        {"../x", ""},
        {"a/../../x", ""},
        {"a/..", ""},
        {"a\\..\\b", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(tftp::relative_request_path(c.name), c.path) << c.name;
}

} // namespace
