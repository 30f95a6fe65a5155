// The engine's parse state: collection rules, parameter access with defaults and the bounds of
// the parameter and intermediate stores.
#include "recording_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace trmvue32 {
namespace {

using testing::RecordingEngine;

std::vector<int> params_of(const TermEngine& engine) {
    return {engine.Params().begin(), engine.Params().end()};
}

void collect_parameters(TermEngine& engine, std::string_view bytes) {
    for (char c : bytes) EXPECT_EQ(engine.Collect(CollectKind::Parameter, c), 0);
}

TEST(EngineParseState, ParamGivesTheDefaultForZeroOmittedAndOutOfRange) {
    RecordingEngine engine;
    collect_parameters(engine, ";5;0");
    ASSERT_EQ(engine.ParamCount(), 3);
    EXPECT_EQ(engine.Param(0, 1), 1);
    EXPECT_EQ(engine.Param(1, 1), 5);
    EXPECT_EQ(engine.Param(2, 9), 9);
    EXPECT_EQ(engine.Param(3, 7), 7);
    EXPECT_EQ(engine.Param(-1, 4), 4);
    EXPECT_EQ(engine.Param(TermEngine::kMaxParams, 4), 4);
}

TEST(EngineParseState, ParamsAtLeastOneOnlyFillsAnEmptyList) {
    RecordingEngine engine;
    EXPECT_EQ(engine.ParamsAtLeastOne(3), 1);
    EXPECT_EQ(params_of(engine), std::vector<int>{3});
    collect_parameters(engine, ";8");
    EXPECT_EQ(engine.ParamsAtLeastOne(1), 2);
    EXPECT_EQ(params_of(engine), (std::vector<int>{3, 8}));
}

TEST(EngineParseState, ClearParamsKeepsIntermediatesClearSequenceDoesNot) {
    RecordingEngine engine;
    collect_parameters(engine, "12;4");
    engine.Collect(CollectKind::Intermediate, '$');
    engine.ClearParams();
    EXPECT_EQ(engine.ParamCount(), 0);
    EXPECT_EQ(engine.Param(0, 6), 6);
    EXPECT_EQ(engine.Intermediates().size(), 1u);
    collect_parameters(engine, "3");
    EXPECT_EQ(params_of(engine), std::vector<int>{3}); // no digits left over from before
    engine.ClearSequence();
    EXPECT_TRUE(engine.Intermediates().empty());
    EXPECT_EQ(engine.ParamCount(), 0);
}

TEST(EngineParseState, StoresAreBounded) {
    RecordingEngine engine;
    for (int i = 0; i < 30; ++i) EXPECT_EQ(engine.Collect(CollectKind::Intermediate, 'a' + i), 0);
    ASSERT_EQ(engine.Intermediates().size(), std::size_t(TermEngine::kMaxIntermediates));
    EXPECT_EQ(engine.Intermediates().back(), 'a' + TermEngine::kMaxIntermediates - 1);

    engine.SetParam(TermEngine::kMaxParams, 5);
    engine.SetParam(-1, 5);
    EXPECT_EQ(engine.ParamCount(), 0);
    engine.SetParam(1, 30);
    EXPECT_EQ(params_of(engine), (std::vector<int>{0, 30}));
}

// The run collector against the byte collector: every run of digits and separators up to seven
// bytes long over a few digits, then longer runs and numbers at the digit limit, each from a fresh
// sequence and from the middle of one, and each ended by a final byte with the buffer going on
// (eight bytes or more: the word-at-a-time path) or by the end of a short buffer (the byte loop).
TEST(EngineParseState, ParameterRunsCollectAsByteByByte) {
    std::vector<std::string> runs = {"",
                                     "123456",
                                     "1234567",
                                     "12345678;9",
                                     "31999",
                                     "32000",
                                     "319999",
                                     "3199999;1",
                                     "99999;99999",
                                     std::string(19, ';') + "5",
                                     std::string(25, ';') + "5;6",
                                     std::string(40, '9')};
    const std::string digits = "01;9";
    for (std::size_t length = 1; length <= 7; ++length) {
        std::string run(length, '0');
        for (std::size_t code = 0; code < (std::size_t{1} << (2 * length)); ++code) {
            for (std::size_t i = 0; i < length; ++i) run[i] = digits[(code >> (2 * i)) & 3];
            runs.push_back(run);
        }
    }
    const std::vector<std::string> befores = {"", "7", ";", "31999", std::string(19, ';')};
    for (const std::string& before : befores) {
        for (const std::string& run : runs) {
            for (const std::string& after : {std::string("H"), std::string("Hpadding")}) {
                RecordingEngine bytewise;
                RecordingEngine whole;
                collect_parameters(bytewise, before + run);
                collect_parameters(whole, before);
                const std::string bytes = run + after;
                const std::size_t taken = whole.CollectParameterRun(
                    {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
                const std::string label = "after '" + before + "': '" + bytes + "'";
                EXPECT_EQ(taken, run.size()) << label;
                EXPECT_EQ(params_of(whole), params_of(bytewise)) << label;
            }
        }
    }
}

TEST(EngineParseState, CollectKindsOtherThanTheFourEndTheSequence) {
    RecordingEngine engine;
    EXPECT_EQ(engine.Collect(CollectKind::Ignore, '1'), 0);
    EXPECT_EQ(engine.ParamCount(), 0);
    EXPECT_NE(engine.Collect(static_cast<CollectKind>(4), '1'), 0);
    EXPECT_NE(engine.Collect(static_cast<CollectKind>(0xFFFF), '1'), 0);
    engine.string_ends_at = 'z';
    EXPECT_EQ(engine.Collect(CollectKind::String, 'y'), 0);
    EXPECT_NE(engine.Collect(CollectKind::String, 'z'), 0);
    EXPECT_EQ(engine.string_bytes, "yz");
}

} // namespace
} // namespace trmvue32
