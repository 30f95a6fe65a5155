// The receive machine, the option answers and the send path, byte for byte, without a socket.
#include "telnet_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tnprot32;
using namespace tnprot32::telnet;
using Bytes = std::vector<uint8_t>;

namespace {

// Takes the place of the connection: whatever the protocol sends is appended in order, so a test
// can compare the whole wire output. With fail set, nothing is recorded and a negative result goes
// back.
struct RecordingSink final : ByteSink {
    int send_bytes(std::span<const uint8_t> bytes) override {
        if (fail) return -10054;
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        return int(bytes.size());
    }
    Bytes sent;
    bool fail = false;
};

// The settings most tests start from: echo from the host and CR LF at the end of a line. The
// fields not set here stay zero, which means ASCII characters and no line editing.
TelnetControls defaults() {
    TelnetControls k{};
    k.header.version = 41;
    k.echo_from = 1;
    k.end_of_line = 1;
    return k;
}

class TelnetProtocolTest : public ::testing::Test {
  protected:
    // One read of at most budget bytes; returns the data and leaves the rest pending.
    Bytes read(size_t budget = 4096) {
        // Offers the unread part of the input up to the budget, with an output buffer of the same
        // size, since decoding never yields more bytes than it reads.
        const size_t n = std::min(budget, input.size() - position);
        Bytes out(n);
        size_t consumed = 0;
        last_result = protocol.receive(std::span(input.data() + position, n), out, consumed);
        // A read may stop early, for instance before a negotiation that follows data. Moving on by
        // the consumed count offers the rest again next time.
        position += consumed;
        // A negative result is an error code and not a length, so it gives empty data and the test
        // looks at last_result instead.
        out.resize(last_result > 0 ? size_t(last_result) : 0);
        return out;
    }
    // Replaces the input and rewinds, so anything unread from an earlier call is dropped. The
    // protocol keeps its option states.
    void host_sends(Bytes bytes) {
        input = std::move(bytes);
        position = 0;
    }

    // The protocol is built from the settings and the sink, so both must stay declared before it.
    // It works on this same settings object, which is why tests can change a field after
    // construction and see the effect.
    TelnetControls controls = defaults();
    RecordingSink sink;
    TelnetProtocol protocol{controls, sink};
    Bytes input;
    size_t position = 0;
    int last_result = 0;
};

// One row: the bytes from the host, the data the reader should get, and what should go back to the
// host. The name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
struct ReceiveCase {
    const char* name;
    Bytes from_host;
    Bytes data;
    Bytes answer;
};

class ReceiveTable : public TelnetProtocolTest,
                     public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ReceiveTable, DataAndAnswers) {
    const ReceiveCase& c = GetParam();
    host_sends(c.from_host);
    Bytes data;
    // One read need not use up the input, so reading goes on until nothing is left.
    while (position < input.size()) {
        Bytes chunk = read();
        // A failed read might not move the position, so stopping here also keeps the loop from
        // running for ever.
        ASSERT_GE(last_result, 0);
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(sink.sent, c.answer);
}

// In the subnegotiation case the doubled IAC is an escaped data byte, so the SE right after it
// does not end the block; the later IAC SE does. The rows with repeated requests show that an
// answer goes out when a state changes and not for a repeat, and that refusing an option already
// off needs no reply.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ReceiveTable,
    ::testing::Values(
        ReceiveCase{"plain", {'a', 'b'}, {'a', 'b'}, {}},
        ReceiveCase{"doubled_iac", {'a', IAC, IAC, 'b'}, {'a', 255, 'b'}, {}},
        ReceiveCase{"cr_nul", {'\r', 0, 'x'}, {'\r', 'x'}, {}},
        ReceiveCase{"cr_lf", {'\r', '\n'}, {'\r', '\n'}, {}},
        ReceiveCase{"cr_then_iac", {'\r', IAC, IAC}, {'\r', 255}, {}},
        ReceiveCase{"nop_ga_dm", {IAC, NOP, 'a', IAC, GA, IAC, DM}, {'a'}, {}},
        ReceiveCase{"will_echo", {IAC, WILL, ECHO}, {}, {IAC, DO, ECHO}},
        ReceiveCase{"do_unknown", {IAC, DO, 31}, {}, {IAC, WONT, 31}},
        ReceiveCase{"will_unknown", {IAC, WILL, 31}, {}, {IAC, DONT, 31}},
        ReceiveCase{"dont_already_off", {IAC, DONT, 31, IAC, DONT, 31}, {}, {}},
        ReceiveCase{"do_timing_mark", {IAC, DO, TIMING_MARK}, {}, {IAC, WONT, TIMING_MARK}},
        ReceiveCase{
            "do_ttype_without_list", {IAC, DO, TERMINAL_TYPE}, {}, {IAC, WONT, TERMINAL_TYPE}},
        ReceiveCase{"will_sga_twice", {IAC, WILL, SGA, IAC, WILL, SGA}, {}, {IAC, DO, SGA}},
        ReceiveCase{"subnegotiation_skipped",
                    {'a', IAC, SB, 32, 1, IAC, IAC, SE, 9, IAC, SE, 'b'},
                    {'a', 'b'},
                    {}},
        ReceiveCase{"unknown_command_delivered", {IAC, 200}, {200}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs of plain data are copied whole; wherever a read's budget cuts the stream (inside a
// doubled IAC, between CR and NUL, inside a command), the data and answers stay the same.
TEST(TelnetReceiveBudget, AnyCutGivesTheSameDataAndAnswers) {
    // The third row's 24, 1 asks for a terminal type. No list is set, so the answer carries an
    // empty name. In IAC IAC IAC NOP the first pair gives one 255 and the second pair is a command
    // that leaves no data.
    const Bytes stream{'a', 'b', IAC, IAC, 'c', '\r', 0,    'd', '\r', '\n',
                       IAC, IAC, IAC, NOP, 'e', IAC,  WILL, SGA, 'f',  '\r',
                       'g', IAC, SB,  24,  1,   IAC,  SE,   IAC, IAC,  'h'};
    const Bytes data{'a', 'b', 255, 'c', '\r', 'd', '\r', '\n', 255, 'e', 'f', '\r', 'g', 255, 'h'};
    // A budget of 1 puts each byte in its own read, so the decoder has to remember a pending IAC
    // or CR between calls. 4096 offers the whole stream at once.
    for (size_t budget : {1, 2, 3, 5, 7, 4096}) {
        TelnetControls k = defaults();
        RecordingSink sink;
        // A fresh protocol for each budget starts with its options off, so the SGA offer is
        // answered again each time.
        TelnetProtocol protocol(k, sink);
        Bytes got;
        for (size_t position = 0; position < stream.size();) {
            const size_t n = std::min(budget, stream.size() - position);
            Bytes out(n);
            size_t consumed = 0;
            const int produced =
                protocol.receive(std::span(stream.data() + position, n), out, consumed);
            // The count is used below as an offset into the buffer, so an error code must stop the
            // test first.
            ASSERT_GE(produced, 0);
            got.insert(got.end(), out.begin(), out.begin() + produced);
            position += consumed;
        }
        EXPECT_EQ(got, data) << "budget " << budget;
        EXPECT_EQ(sink.sent, (Bytes{IAC, DO, SGA, IAC, SB, 24, 0, IAC, SE})) << "budget " << budget;
    }
}

TEST_F(TelnetProtocolTest, DataBeforeNegotiationComesFirstThenFlagsChange) {
    host_sends({'h', 'i', IAC, WILL, ECHO, 'x'});
    // The first read ends before the negotiation although all six bytes were on offer. The caller
    // thus gets "hi" while the flags still describe the state that data arrived under.
    EXPECT_EQ(read(), (Bytes{'h', 'i'}));
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(protocol.flags() & TERM_READ_REMOTE_ECHO, 0);
    EXPECT_EQ(read(), (Bytes{'x'}));
    EXPECT_EQ(sink.sent, (Bytes{IAC, DO, ECHO}));
    EXPECT_NE(protocol.flags() & TERM_READ_REMOTE_ECHO, 0);
    // Accepting remote echo also changes the settings block itself, not just the flags.
    EXPECT_EQ(controls.erase_line_char, 255);
}

TEST_F(TelnetProtocolTest, EchoFromPcRefusesRemoteEcho) {
    // The same offer gets DO under the default settings, so this one field decides the answer.
    controls.echo_from = 0;
    host_sends({IAC, WILL, ECHO});
    read();
    EXPECT_EQ(sink.sent, (Bytes{IAC, DONT, ECHO}));
}

TEST_F(TelnetProtocolTest, EndOfRecordEndsTheReadAndTheRestFollows) {
    host_sends({'a', IAC, EOR, 'b'});
    // The record mark cuts the read short even though 'b' was already available. The flag tells
    // the caller why, and it stays set until it is cleared.
    EXPECT_EQ(read(), (Bytes{'a'}));
    EXPECT_NE(protocol.flags() & TERM_READ_END_OF_RECORD, 0);
    protocol.clear_flags(TERM_READ_END_OF_RECORD);
    EXPECT_EQ(read(), (Bytes{'b'}));
}

// Two names and three requests: VT220, then VT100, then an empty name once the list has run out.
// Having a list is also what turns the answer to DO TERMINAL_TYPE from WONT into WILL.
TEST_F(TelnetProtocolTest, TerminalTypesAreWalkedThenEmpty) {
    char list[] = "VT220,VT100";
    protocol.set_term_type_cursor(list);
    const Bytes send_request{IAC, SB, TERMINAL_TYPE, TT_SEND, IAC, SE};
    Bytes all{IAC, DO, TERMINAL_TYPE};
    for (int i = 0; i < 3; ++i) all.insert(all.end(), send_request.begin(), send_request.end());
    host_sends(all);
    while (position < input.size()) read();
    Bytes expected{IAC, WILL, TERMINAL_TYPE};
    for (std::string name : {"VT220", "VT100", ""}) {
        expected.insert(expected.end(), {IAC, SB, TERMINAL_TYPE, TT_IS});
        expected.insert(expected.end(), name.begin(), name.end());
        expected.insert(expected.end(), {IAC, SE});
    }
    EXPECT_EQ(sink.sent, expected);
}

// A host that repeats every request or refusal must not keep us answering for ever.
TEST_F(TelnetProtocolTest, RefusalsAndAcknowledgementsDoNotLoop) {
    controls.character_type = 1;
    ASSERT_EQ(protocol.start_negotiation(BINARY, true, true, true), 0);
    // Drops the opening requests, so that whatever is recorded from here on would be a reply to
    // the refusals.
    sink.sent.clear();
    host_sends({IAC, WONT, BINARY, IAC, WONT, BINARY, IAC, DONT, BINARY});
    while (position < input.size()) read();
    EXPECT_TRUE(sink.sent.empty());
    EXPECT_EQ(protocol.remote(BINARY), kOff);
    EXPECT_EQ(protocol.local(BINARY), kOff);

    protocol.send_command(3); // Flush asks for a timing mark
    sink.sent.clear();
    // 'x' comes before the mark and is thrown away, while 'y' comes after it and is delivered. The
    // second mark answers no request and must not set off a reply.
    host_sends({'x', IAC, WILL, TIMING_MARK, 'y', IAC, WILL, TIMING_MARK});
    Bytes data;
    while (position < input.size()) {
        Bytes chunk = read();
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(data, (Bytes{'y'})); // discarded until the mark came back
    EXPECT_TRUE(sink.sent.empty());
}

TEST_F(TelnetProtocolTest, EndlessSubnegotiationIsAbandoned) {
    Bytes flood{IAC, SB, 99};
    // The new size counts the three opening bytes, so the body is kMaxSubnegotiation + 7 bytes
    // long and no IAC SE ever comes. The '!' after it must arrive as data, which shows that the
    // decoder has left the subnegotiation.
    flood.resize(kMaxSubnegotiation + 10, 'z');
    flood.push_back('!');
    host_sends(flood);
    Bytes data;
    while (position < input.size()) {
        Bytes chunk = read();
        data.insert(data.end(), chunk.begin(), chunk.end());
    }
    // Just the last byte is checked, which leaves open how many of the 'z' bytes come through once
    // the limit is passed.
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), '!');
}

TEST_F(TelnetProtocolTest, FailedAnswerEndsTheReadWith117) {
    sink.fail = true;
    // The request calls for an answer, and sending it fails. The read then reports the protocol's
    // own code, not the one the sink returned.
    host_sends({IAC, DO, ECHO});
    read();
    EXPECT_EQ(last_result, kNegotiationWriteFailed);
}

// Which side the host asked to be binary: its own (it sends WILL) or ours (it sends DO).
enum class BinarySide { None, Host, Ours };

// One row: the settings and negotiated state, the bytes typed, and the bytes expected on the wire.
// An end_of_line of 0 is CR only and 1 is CR LF.
struct SendCase {
    const char* name;
    SHORT end_of_line;
    bool remote_echo;
    BinarySide binary;
    Bytes typed;
    Bytes wire;
};

class SendTable : public TelnetProtocolTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTable, EndOfLineAndIac) {
    const SendCase& c = GetParam();
    controls.end_of_line = c.end_of_line;
    // The option states are reached by feeding the host's requests through the receive path, as in
    // a real session. With neither echo nor binary the list is empty and the loop does nothing.
    Bytes negotiation;
    if (c.remote_echo) negotiation.insert(negotiation.end(), {IAC, WILL, ECHO});
    if (c.binary != BinarySide::None) {
        controls.character_type = 1;
        negotiation.insert(negotiation.end(),
                           {IAC, uint8_t(c.binary == BinarySide::Host ? WILL : DO), BINARY});
    }
    host_sends(negotiation);
    while (position < input.size()) read();
    // The answers to the negotiation are already recorded and would otherwise stand in front of
    // the typed bytes.
    sink.sent.clear();
    // The result counts typed bytes, not wire bytes: CR and 255 in binary count as 2 although 3
    // bytes go out.
    EXPECT_EQ(protocol.write(c.typed, false), int(c.typed.size()));
    EXPECT_EQ(sink.sent, c.wire);
}

// With CR only, the echo decides the second byte: CR NUL when the host echoes, CR LF when it does
// not. Binary on our side sends a bare CR but still doubles a 255.
INSTANTIATE_TEST_SUITE_P(
    Bytes, SendTable,
    ::testing::Values(
        SendCase{"cr_only_remote_echo", 0, true, BinarySide::None, {'a', '\r'}, {'a', '\r', 0}},
        SendCase{"cr_only_local_echo", 0, false, BinarySide::None, {'\r'}, {'\r', '\n'}},
        SendCase{"crlf_setting", 1, true, BinarySide::None, {'\r'}, {'\r', '\n'}},
        // Our own WILL BINARY decides what we send (RFC 856): the host's binary side does not.
        SendCase{"our_side_binary", 1, true, BinarySide::Ours, {'\r', 255}, {'\r', 255, 255}},
        SendCase{"host_side_binary_only", 1, true, BinarySide::Host, {'\r'}, {'\r', '\n'}},
        SendCase{"iac_always_doubled", 1, true, BinarySide::None, {255}, {255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TelnetProtocolTest, SpecialCharactersAndLineEditing) {
    controls.line_editing = 1;
    controls.break_char = 2;
    controls.erase_char_char = 8;
    controls.erase_line_char = 21;
    controls.send_line_char = 4;
    controls.interrupt_char = 3;
    // The 8 removes the 'b', leaving "ac" in the held line. The result is 3 for 4 typed bytes: the
    // erase character is not counted, while the erased 'b' still is.
    EXPECT_EQ(protocol.write(Bytes{'a', 'b', 8, 'c'}, false), 3);
    EXPECT_TRUE(sink.sent.empty()); // held until the line ends
    // The send-line character releases the held line without going out itself, and it counts as
    // nothing written.
    EXPECT_EQ(protocol.write(Bytes{4}, false), 0);
    EXPECT_EQ(sink.sent, (Bytes{'a', 'c'}));
    sink.sent.clear();
    // 21 wipes the 'x', then the break character sends the held 'y' ahead of the break command.
    // Here 'x', 'y' and the break count, which makes 3.
    EXPECT_EQ(protocol.write(Bytes{'x', 21, 'y', 2}, false), 3);
    EXPECT_EQ(sink.sent, (Bytes{'y', IAC, BRK}));
    sink.sent.clear();
    EXPECT_EQ(protocol.write(Bytes{3}, false), 1);
    // The interrupt asks for a timing mark first and then sends IP. Incoming data is discarded
    // from then on.
    EXPECT_EQ(sink.sent, (Bytes{IAC, DO, TIMING_MARK, IAC, IP}));
    EXPECT_TRUE(protocol.discarding());
    sink.sent.clear();
    // Passing true ends the record: the held byte goes out at once, followed by IAC EOR, even with
    // line editing on. Discarding received data does not hold back what is sent.
    EXPECT_EQ(protocol.write(Bytes{'z'}, true), 1);
    EXPECT_EQ(sink.sent, (Bytes{'z', IAC, EOR}));
}

TEST_F(TelnetProtocolTest, LongLineIsSentWhenTheBufferPassesItsSize) {
    controls.line_editing = 1;
    // One byte over the threshold is enough to send the held line, although nothing in it ends the
    // line.
    Bytes line(kSendFlushAbove + 1, 'q');
    EXPECT_EQ(protocol.write(line, false), int(line.size()));
    EXPECT_EQ(sink.sent.size(), line.size());
}

TEST_F(TelnetProtocolTest, Commands) {
    // The result is the number of bytes sent, here IAC and the command byte.
    EXPECT_EQ(protocol.send_command(1), 2);
    EXPECT_EQ(protocol.send_command(2), 2);
    EXPECT_EQ(sink.sent, (Bytes{IAC, AYT, IAC, BRK}));
    // 0 and 8 are not command numbers and give an error code in place of a length.
    EXPECT_EQ(protocol.send_command(0), kBadCommand);
    EXPECT_EQ(protocol.send_command(8), kBadCommand);
}

TEST_F(TelnetProtocolTest, RenegotiationAfterSettingsChange) {
    controls.character_type = 1;
    controls.suppress_go_ahead = 1;
    controls.echo_from = 1;
    // The settings are read at the time of the call, so changes made after construction count. The
    // comparison is exact, which makes the order part of the check: binary in both directions,
    // then echo, then SGA.
    EXPECT_EQ(protocol.renegotiate_settings(), 0);
    EXPECT_EQ(sink.sent,
              (Bytes{IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, ECHO, IAC, WILL, SGA}));
}

} // namespace
