// An ESC inside an unfinished sequence abandons it and starts a new escape sequence, in every
// state of the parser. Each row leaves the parser in one state, then the host asks for the cursor
// position (ESC [ 6 n; the PC ANSI family, which has no such report, for its attributes with
// ESC [ c); the request must reach the engine whole, with nothing of the abandoned sequence.
// Whether it is answered is checked against libvterm fed the same bytes, the independent
// reference: it answers the request in every one of these states.
#include "recording_engine.h"

#include <gtest/gtest.h>

#include <vterm.h>

#include <string>
#include <vector>

namespace trmvue32 {
namespace {

using testing::FakeSite;
using testing::RecordingEngine;

struct Request {
    std::string bytes;
    std::string action; // as the engine records it
};

Request request_for(StateId ground) {
    if (ground == StateId::PcAnsiGround) return {"\x1b[c", "DA:c"};
    return {"\x1b[6n", "DSR:n[6]"};
}

struct StateCase {
    const char* state; // the state the prefix leaves the parser in
    StateId ground;
    bool vt220;
    std::string prefix;
};

// Whether libvterm answers the request after the prefix.
bool reference_answers(const std::string& prefix, const Request& request) {
    VTerm* vt = vterm_new(24, 80);
    std::string output;
    vterm_output_set_callback(
        vt,
        [](const char* bytes, std::size_t count, void* user) {
            static_cast<std::string*>(user)->append(bytes, count);
        },
        &output);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    const std::string input = prefix + request.bytes;
    vterm_input_write(vt, input.data(), input.size());
    vterm_free(vt);
    // A cursor position report ends in R, an attributes report in c.
    const char answer_end = request.bytes.back() == 'n' ? 'R' : 'c';
    return output.find("\x1b[") != std::string::npos && output.back() == answer_end;
}

class EscapeRestart : public ::testing::TestWithParam<StateCase> {
  protected:
    // The actions the prefix and the request cause, fed one byte at a time or as one buffer
    // through the fast feed.
    std::vector<std::string> actions(bool whole_buffer) {
        const StateCase& c = GetParam();
        FakeSite site;
        site.vt220 = c.vt220;
        site.plain_feed = whole_buffer;
        auto recording = std::make_unique<RecordingEngine>();
        RecordingEngine& engine = *recording;
        std::unique_ptr<SeqParser> parser;
        if (c.ground == StateId::PcAnsiGround)
            parser = std::make_unique<AnsiParser>(site, std::move(recording));
        else
            parser = std::make_unique<VtParser>(site, std::move(recording));
        engine.SetGroundTable(c.ground);
        parser->Reset();
        const std::string input = c.prefix + request_for(c.ground).bytes;
        const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
        if (whole_buffer) {
            parser->FeedBuffer({bytes, input.size()});
        } else {
            for (std::size_t i = 0; i < input.size(); ++i)
                parser->Feed(bytes[i], i + 1 == input.size() ? 1 : 0);
        }
        return engine.actions;
    }
};

TEST_P(EscapeRestart, TheCursorRequestAfterAnEscIsAnsweredAsTheReferenceAnswersIt) {
    const StateCase& c = GetParam();
    const Request request = request_for(c.ground);
    ASSERT_TRUE(reference_answers(c.prefix, request)) << "the reference answers after " << c.state;
    for (const bool whole_buffer : {false, true}) {
        const std::vector<std::string> got = actions(whole_buffer);
        ASSERT_FALSE(got.empty()) << (whole_buffer ? "buffer" : "bytes");
        EXPECT_EQ(got.back(), request.action)
            << (whole_buffer ? "buffer" : "bytes") << ": " << ::testing::PrintToString(got);
    }
}

constexpr StateId kVt220 = StateId::Vt220Ground;
constexpr StateId kVt100 = StateId::Vt100Ground;
constexpr StateId kAnsi = StateId::PcAnsiGround;

const StateCase kStates[] = {
    {"Vt220Ground", kVt220, true, "hello"},
    {"Vt220Esc", kVt220, true, "\x1b"},
    {"EscHash", kVt220, true, "\x1b#"},
    {"EscLeftParen", kVt220, true, "\x1b("},
    {"EscRightParen", kVt220, true, "\x1b)"},
    {"EscSpace", kVt220, true, "\x1b "},
    {"EscStar", kVt220, true, "\x1b*"},
    {"EscPlus", kVt220, true, "\x1b+"},
    {"Vt220Csi", kVt220, true, "hello\x1b[0;35"},
    {"Vt220CsiQuestion", kVt220, true, "\x1b[?25"},
    {"CsiGreater", kVt220, true, "\x1b[>1"},
    {"CsiBang", kVt220, true, "\x1b[!"},
    {"CsiQuote", kVt220, true, "\x1b[62\""},
    {"CsiApostrophe", kVt220, true, "\x1b['"},
    {"Vt220CsiEquals", kVt220, true, "\x1b[=5"},
    {"Dcs", kVt220, true, "\x1bP1;1"},
    {"DcsBar", kVt220, true, "\x1bP1;1|17/41"},
    {"DcsBarEsc", kVt220, true, "\x1bP1;1|17/41\x1b"},
    {"Vt100Ground", kVt100, false, "hello"},
    {"Vt100Esc", kVt100, false, "\x1b"},
    {"Vt100EscHash", kVt100, false, "\x1b#"},
    {"Vt100EscLeftParen", kVt100, false, "\x1b("},
    {"Vt100EscRightParen", kVt100, false, "\x1b)"},
    {"Vt100Csi", kVt100, false, "hello\x1b[0;35"},
    {"Vt100CsiQuestion", kVt100, false, "\x1b[?7"},
    {"Vt100CsiQuote", kVt100, false, "\x1b[61\""},
    {"PcAnsiGround", kAnsi, false, "hello"},
    {"PcAnsiEsc", kAnsi, false, "\x1b"},
    {"EscQ", kAnsi, false, "\x1bQ1abc"},
    {"PcAnsiCsi", kAnsi, false, "hello\x1b[0;35"},
    {"PcAnsiCsiEquals", kAnsi, false, "\x1b[=5"},
};

INSTANTIATE_TEST_SUITE_P(States, EscapeRestart, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<StateCase>& info) {
                             return std::string(info.param.state);
                         });

} // namespace
} // namespace trmvue32
