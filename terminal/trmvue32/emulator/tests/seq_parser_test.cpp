// The parser fed bytes, and the actions, parameters and strings the engine receives, grouped by
// feature: parameters, controls inside sequences, 7-bit and 8-bit operation, designations,
// VT52, strings, print-all mode, the code-set conversion, the feed hooks and the grounds.
#include "recording_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trmvue32 {
namespace {

using namespace std::string_literals;
using testing::FakeSite;
using testing::RecordingEngine;
using Actions = std::vector<std::string>;

// Shared fixture: a site whose modes a test sets, an engine double that logs actions, and the
// parser that joins them. Parser and site state last from one feed to the next within a test, so a
// sequence may be split over several calls.
class SeqParserFeed : public ::testing::Test {
  protected:
    void SetUp() override { make_parser(false); }

    // Builds a new front and engine together. The raw pointer is taken before the move, since the
    // parser then owns the engine. Whatever a test set on the former engine (its string end,
    // counted count or dispatch hook) is lost, while the site's modes stay, so engine settings
    // belong after this call.
    void make_parser(bool ansi) {
        auto recording = std::make_unique<RecordingEngine>();
        engine = recording.get();
        if (ansi)
            parser = std::make_unique<AnsiParser>(site, std::move(recording));
        else
            parser = std::make_unique<VtParser>(site, std::move(recording));
    }

    // The setter alone leaves the current table where it was; the reset that follows moves the
    // parser onto the new ground and drops anything half collected. In the other order the parser
    // would stay on the old ground until its next reset.
    void move_to_ground(StateId ground) {
        engine->SetGroundTable(ground);
        parser->Reset();
    }

    // Feeds one received chunk; returns the actions it caused.
    Actions feed(const std::string& bytes) {
        // Only the action log starts afresh. The parser's state and the engine's string_bytes
        // carry over, which lets a later call finish a sequence that an earlier one began.
        engine->actions.clear();
        // The second argument is 1 on the last byte alone, which marks the end of the chunk; for
        // "abc" the calls get 0, 0, 1. An empty string makes no call at all.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            parser->Feed(static_cast<unsigned char>(bytes[i]), i + 1 == bytes.size() ? 1 : 0);
        return engine->actions;
    }

    // Declared before the parser, which is built on it, so that the parser is destroyed first.
    FakeSite site;
    // Not owned: it points into the current parser and is valid only until make_parser replaces
    // that parser.
    RecordingEngine* engine = nullptr;
    std::unique_ptr<SeqParser> parser;
};

// One row: the ground to start on, the site's operating mode, the bytes and the exact action log.
// Ground and mode are set apart, as a VT100 ground can run with 8-bit operation on. An input
// literal is split after a hex escape when the next character is a hex digit, since the compiler
// would otherwise read that character as part of the escape.
struct FeedCase {
    const char* name;
    StateId ground;
    bool vt220;
    std::string input;
    Actions expected;
};

// Adds the table row to the fixture. SetUp still builds a VT front first; the test body then
// replaces it with the one its row needs.
class SeqParserBytes : public SeqParserFeed, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(SeqParserBytes, EngineReceivesTheActions) {
    const FeedCase& c = GetParam();
    site.vt220 = c.vt220;
    // Only the PC ANSI ground runs on the ANSI front; the VT220, VT100 and VT52 grounds share the
    // VT front. This has to precede move_to_ground, because a new front starts on its own ground.
    make_parser(c.ground == StateId::PcAnsiGround);
    move_to_ground(c.ground);
    EXPECT_EQ(feed(c.input), c.expected);
    // Whatever came before, the parser is back on its ground ready for the next sequence.
    if (c.ground == StateId::Vt52Ground) {
        // VT52 needs its own probe: there ESC [ A causes no action, and cursor up is ESC A.
        EXPECT_EQ(feed("\x1b"
                       "A"),
                  Actions{"CUU:A"});
    } else {
        // The parameter shows that collection starts from zero: had a 12 stayed in the first slot,
        // the digit 7 would have made it 127.
        EXPECT_EQ(feed("\x1b[7A"), Actions{"CUU:A[7]"});
    }
}

// Names each generated test after its row. GoogleTest accepts only letters, digits and underscores
// here, and a name may not occur twice in one table.
std::string case_name(const ::testing::TestParamInfo<FeedCase>& info) {
    return info.param.name;
}

constexpr StateId kVt220 = StateId::Vt220Ground;
constexpr StateId kVt100 = StateId::Vt100Ground;
constexpr StateId kVt52 = StateId::Vt52Ground;
constexpr StateId kAnsi = StateId::PcAnsiGround;

// Brackets in the log mean that the count is not zero, so an explicit 0 gives [0] while no digits
// give none. Digits stop once the value has reached 32000: 99999 refuses a sixth digit, but 31999
// is still below and takes one more, giving 319999. A leading separator counts two parameters,
// hence [0;5]. The nineteenth separator brings the count to 20, after which digits and separators
// are refused, so the twentieth stays 0.
const FeedCase kParameterCases[] = {
    {"RowAndColumn", kVt220, true, "\x1b[10;20H", {"CUP:H[10;20]"}},
    {"EmptyFirstParameter", kVt220, true, "\x1b[;5H", {"CUP:H[0;5]"}},
    {"ZeroIsKeptForTheDefault", kVt220, true, "\x1b[0A", {"CUU:A[0]"}},
    {"NoParameters", kVt220, true, "\x1b[A", {"CUU:A"}},
    {"TwoEmptyParameters", kVt220, true, "\x1b[;m", {"SGR:m[0;0]"}},
    {"EmptyMiddleParameter", kVt100, false, "\x1b[1;;3m", {"SGR:m[1;0;3]"}},
    {"FiveDigits", kVt220, true, "\x1b[99999A", {"CUU:A[99999]"}},
    {"SixthDigitIgnoredAbove32000", kVt220, true, "\x1b[999999A", {"CUU:A[99999]"}},
    {"LargestValue", kVt220, true, "\x1b[3199999999A", {"CUU:A[319999]"}},
    {"TwentiethParameterOnlyEmpty",
     kVt220,
     true,
     "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22H",
     {"CUP:H[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;0]"}},
    {"PrivateMode", kVt220, true, "\x1b[?25;1h", {"DECSET:h[25;1]"}},
    {"SelectiveErase", kVt220, true, "\x1b[?2J", {"DECSED:J[2]"}},
    {"SecondaryAttributes", kVt220, true, "\x1b[>c", {"DA2:c"}},
    {"SoftReset", kVt220, true, "\x1b[!p", {"DECSTR:p"}},
    {"ConformanceLevel", kVt220, true, "\x1b[62;1\"p", {"DECSCL:p[62;1]"}},
    {"Vt100ConformanceLevel", kVt100, false, "\x1b[61\"p", {"DECSCL:p[61]"}},
    {"EqualsSequenceReachesTheEngine", kVt220, true, "\x1b[=5E", {"CSI = E:E[5]"}},
    {"PcAnsiCursorColumn", kAnsi, false, "\x1b[12'", {"CHA:'[12]"}},
    {"PcAnsiEcmaForward", kAnsi, false, "\x1b[3a", {"CUF:a[3]"}},
    {"Vt100HasNoEraseCharacters", kVt100, false, "\x1b[3X", {"ignore:X[3]"}},
};
// Each row becomes a test of its own. The prefix has to differ between the instantiations of this
// suite; row names need to be unique only within their table.
INSTANTIATE_TEST_SUITE_P(Parameters, SeqParserBytes, ::testing::ValuesIn(kParameterCases),
                         case_name);

// A control inside a sequence acts at once, logged with the parameters so far, and collection then
// goes on: 12, CR, ;5 ends as [12;5]. CAN, SUB and ESC drop what was collected instead. In the
// VT52 address the line feed does not use up one of the two counted bytes. The NUL row needs the s
// suffix, as a plain literal would end at its zero byte.
const FeedCase kInterruptionCases[] = {
    {"CarriageReturnInsideCsi", kVt220, true, "\x1b[12\r;5H", {"CR:0D[12]", "CUP:H[12;5]"}},
    {"BellInsideCsi", kVt100, false, "\x1b[2\aJ", {"BEL:07[2]", "ED:J[2]"}},
    {"LineFeedInsideVt52Address",
     kVt52,
     false,
     "\x1bY%\n*",
     {"VT52 cursor address:%", "LF:0A", "VT52 cursor address:*"}},
    {"EscapeRestartDropsTheParameters", kVt220, true, "\x1b[5\x1b[A", {"CUU:A"}},
    {"CancelAbandonsTheSequence",
     kVt220,
     true,
     "\x1b[5\x18"
     "A",
     {"print:A"}},
    {"SubstituteAbandonsTheSequence",
     kAnsi,
     false,
     "\x1b[5\x1a"
     "B",
     {"print:B"}},
    {"CancelLeavesNoParametersBehind", kVt220, true, "\x1b[5\x18\x1b[A", {"CUU:A"}},
    {"UnknownSequenceIsConsumedToItsFinalByte",
     kVt220,
     true,
     "\x1b[12%xy",
     {"ignore:x[12]", "print:y"}},
    {"UnknownEscapeByteIsDropped", kVt100, false, "\x1b!x", {"print:x"}},
    {"UnknownLineSizeIsDropped", kVt100, false, "\x1b#9x", {"print:x"}},
    {"NulInsideCsi", kVt220, true, "\x1b[2\0K"s, {"NUL:00[2]", "EL:K[2]"}},
    {"DeleteIsIgnoredAnywhere",
     kVt220,
     true,
     "\x1b[\x7f"
     "3C",
     {"ignore:7F", "CUF:C[3]"}},
};
INSTANTIATE_TEST_SUITE_P(Interruptions, SeqParserBytes, ::testing::ValuesIn(kInterruptionCases),
                         case_name);

// Control sequences a family does not know, parameter bytes 0x30..0x3F (with ? < = >) and
// intermediates 0x20..0x2F up to the final byte 0x40..0x7E, are consumed whole in every family:
// nothing of them is drawn. Controls inside still act.
const FeedCase kUnknownSequenceCases[] = {
    {"BracketedPasteInPcAnsi", kAnsi, false, "\x1b[?2004hz", {"ignore:h", "print:z"}},
    {"BracketedPasteInVt100", kVt100, false, "\x1b[?2004lz", {"DECRST:l[2004]", "print:z"}},
    {"BracketedPasteInVt220", kVt220, true, "\x1b[?2004hz", {"DECSET:h[2004]", "print:z"}},
    {"KeyModifiersInPcAnsi", kAnsi, false, "\x1b[>4;1mz", {"ignore:m", "print:z"}},
    {"KeyModifiersInVt220", kVt220, true, "\x1b[>4;1mz", {"print:z"}},
    {"MouseReportInVt100", kVt100, false, "\x1b[<0;12;5Mz", {"ignore:M", "print:z"}},
    {"CursorStyleInVt220", kVt220, true, "\x1b[2 qz", {"ignore:q[2]", "print:z"}},
    {"ModeRequestInPcAnsi", kAnsi, false, "\x1b[?1$pz", {"ignore:p", "print:z"}},
    {"EqualsWithIntermediateInPcAnsi", kAnsi, false, "\x1b[=5!Cz", {"ignore:C[5]", "print:z"}},
    {"QuoteThenParameterInVt220", kVt220, true, "\x1b[1\"1pz", {"ignore:p[1]", "print:z"}},
    {"Vt52BracketSequence", kVt52, false, "\x1b[?5hz", {"ignore:h", "print:z"}},
    {"LineFeedInsideAnUnknownSequence",
     kAnsi,
     false,
     "\x1b[?20\n04hz",
     {"LF:0A", "ignore:h", "print:z"}},
    {"EscapeRestartsAnUnknownSequence", kAnsi, false, "\x1b[?20\x1b[Az", {"CUU:A", "print:z"}},
};
INSTANTIATE_TEST_SUITE_P(UnknownSequences, SeqParserBytes,
                         ::testing::ValuesIn(kUnknownSequenceCases), case_name);

// The mode column decides what a high byte is. When false, the top bit is removed: A5 becomes 25,
// the intermediate %, C1 becomes 41 and prints A, and 9B becomes 1B, a plain ESC that still needs
// its bracket. When true, 9B alone opens a control sequence, even inside another, whose parameters
// are then dropped, while 84 inside a sequence acts and lets it continue.
const FeedCase kEightBitCases[] = {
    {"HighByteMaskedIsAnIntermediate", kVt100, false, "\x1b[12\xa5xy", {"ignore:x[12]", "print:y"}},
    {"MaskedCsiActsAsEscape", kVt220, false, "\x9b[A", {"CUU:A"}},
    {"MaskedHighByteIsPrinted", kVt100, false, "\xc1\xf0", {"print:A", "print:p"}},
    {"EightBitCsi",
     kVt220,
     true,
     "\x9b"
     "1A",
     {"CUU:A[1]"}},
    {"EightBitCsiInsideSequenceStartsANewOne",
     kVt220,
     true,
     "\x1b[4\x9b"
     "B",
     {"CUD:B"}},
    {"C1Controls",
     kVt220,
     true,
     "\x84\x85\x88\x8d\x8e\x8f",
     {"IND:84", "NEL:85", "HTS:88", "RI:8D", "SS2:8E", "SS3:8F"}},
    {"C1ControlInsideCsi",
     kVt220,
     true,
     "\x1b[3\x84"
     "B",
     {"IND:84[3]", "CUD:B[3]"}},
    {"Vt220GroundPrintsTheHighHalf",
     kVt220,
     true,
     "\xa0\xf0\xff",
     {"print:A0", "print:F0", "print:FF"}},
    {"AnswerbackInsideCsi",
     kVt220,
     true,
     "\x1b[\xf0"
     "A",
     {"answerback:F0", "CUU:A"}},
    {"StringTerminatorIgnoredOnGround", kVt220, true, "\x9cx", {"ignore:9C", "print:x"}},
    {"PcAnsiDropsUnmaskedHighBytes", kAnsi, true, "\xa5\xffx", {"print:x"}},
    {"PcAnsiEightBitCsi",
     kAnsi,
     true,
     "\x9b"
     "2J",
     {"ED:J[2]"}},
    {"PcAnsiHasNoDcs", kAnsi, true, "\x1b[3\x90x", {"print:x"}},
    {"Vt100EightBitCsiStaysInItsFamily",
     kVt100,
     true,
     "\x9b"
     "3q",
     {"ignore:q[3]"}},
    {"Vt220DcsFromInsideCsi", kVt220, true, "\x1b[\x90|\x1b\\", {"ST:\\"}},
};
INSTANTIATE_TEST_SUITE_P(EightBit, SeqParserBytes, ::testing::ValuesIn(kEightBitCases), case_name);

// A designation takes the byte after it as its final byte even when that is a control, so BEL is
// logged as SCS G1 and does not ring; ESC is the exception and restarts. After an ESC byte the
// family does not know, only that byte is dropped and the next one prints, as with the 0 in the
// VT100 G2 row.
const FeedCase kEscapeCases[] = {
    {"DesignateG0", kVt220, true, "\x1b(0", {"SCS G0:0"}},
    {"DesignateAnyByte", kVt100, false, "\x1b)\a", {"SCS G1:07"}},
    {"EscapeInsideADesignationStartsANewSequence", kVt220, true, "\x1b*\x1b[A", {"CUU:A"}},
    {"DesignateG3", kVt220, true, "\x1b+<", {"SCS G3:<"}},
    {"Vt100HasNoG2", kVt100, false, "\x1b*0", {"print:0"}},
    {"Alignment", kVt100, false, "\x1b#8", {"DECALN:8"}},
    {"DoubleWidth", kVt220, true, "\x1b#6", {"DECDWL:6"}},
    {"SevenBitControls", kVt220, true, "\x1b F", {"S7C1T:F"}},
    {"LockingShifts", kVt220, true, "\x1bn\x1b|\x1b~", {"LS2:n", "LS3R:|", "LS1R:~"}},
    {"PcAnsiSaveAndRestore", kAnsi, false, "\x1b\x37\x1b\x38", {"DECSC:7", "DECRC:8"}},
    {"PcAnsiHasNoIndex",
     kAnsi,
     false,
     "\x1b"
     "Dx",
     {"print:x"}},
};
INSTANTIATE_TEST_SUITE_P(Escapes, SeqParserBytes, ::testing::ValuesIn(kEscapeCases), case_name);

// The cursor address logs one action per position byte, and the engine double asks for two, so the
// x after them prints. A byte out of range ends the address without an action. The bracket rows
// show that the conformance sequence is accepted from VT52 while ESC [ A is swallowed without even
// an ignore.
const FeedCase kVt52Cases[] = {
    {"CursorAddressCountsTwoBytes",
     kVt52,
     false,
     "\x1bY%*x",
     {"VT52 cursor address:%", "VT52 cursor address:*", "print:x"}},
    {"CursorAddressOutOfRangeIsDropped", kVt52, false, "\x1bYpx", {"print:x"}},
    {"CursorUp",
     kVt52,
     false,
     "\x1b"
     "A",
     {"CUU:A"}},
    {"EscSlashZ", kVt52, false, "\x1b/Z", {"ignore:Z"}},
    {"EnterAnsi", kVt52, false, "\x1b<", {"VT52 enter ANSI:<"}},
    {"ConformanceLevelThroughBracket", kVt52, false, "\x1b[62;1\"p", {"DECSCL:p[62;1]"}},
    {"BracketHasNoCursorUp", kVt52, false, "\x1b[A", {}},
    // An ESC in any state of a sequence starts a new one (the ANSI families' states are
    // compared with a reference terminal in escape_restart_test).
    {"EscapeAfterEscape", kVt52, false, "\x1b\x1bZ", {"DA:Z"}},
    {"EscapeInsideCursorAddress", kVt52, false, "\x1bY%\x1bZ", {"VT52 cursor address:%", "DA:Z"}},
    {"EscapeAfterSlash", kVt52, false, "\x1b/\x1bZ", {"DA:Z"}},
    {"EscapeInsideBracket", kVt52, false, "\x1b[62\x1bZ", {"DA:Z"}},
    {"EscapeInsideBracketQuote", kVt52, false, "\x1b[62\"\x1bZ", {"DA:Z"}},
};
INSTANTIATE_TEST_SUITE_P(Vt52, SeqParserBytes, ::testing::ValuesIn(kVt52Cases), case_name);

TEST_F(SeqParserFeed, CountedStateEndsWhenTheActionSetsNoCount) {
    move_to_ground(StateId::Vt52Ground);
    site.vt220 = false;
    // With a count of 0 the first position byte is still dispatched, but the state ends right
    // after it, so the asterisk prints as text.
    engine->counted_action_count = 0;
    EXPECT_EQ(feed("\x1bY%*"), (Actions{"VT52 cursor address:%", "print:*"}));
}

TEST_F(SeqParserFeed, DecudkStringReachesTheCollectorAndEndsWithEitherTerminator) {
    // The parameters before the bar survive the whole string and are still there when the
    // terminator is dispatched, hence [1;1].
    EXPECT_EQ(feed("\x1bP1;1|17/4142\x1b\\"), Actions{"ST:\\[1;1]"});
    EXPECT_EQ(engine->string_bytes, "17/4142");
    // The double only appends to string_bytes, so without this the second string would follow the
    // first.
    engine->string_bytes.clear();
    EXPECT_EQ(feed("\x90|23/31\x9c"), Actions{"ST:9C"});
    EXPECT_EQ(engine->string_bytes, "23/31");
    // After the ESC a slash is accepted as the end just as a backslash is.
    EXPECT_EQ(feed("\x1bP|1/\x1b/"), Actions{"ST:/"});
}

TEST_F(SeqParserFeed, RefusedStringEndsTheSequence) {
    // The double stores a byte before comparing it, so the refused slash is in string_bytes. The
    // parser is back on its ground from the next byte on, and 41x prints.
    engine->string_ends_at = '/';
    EXPECT_EQ(feed("\x1bP|17/41x"), (Actions{"print:4", "print:1", "print:x"}));
    EXPECT_EQ(engine->string_bytes, "17/");
}

TEST_F(SeqParserFeed, ByteOutsideTheStringAlphabetAbandonsIt) {
    // The g ends the string without reaching the collector and is not printed; no terminator
    // action is logged either.
    EXPECT_EQ(feed("\x1bP|17/4gx"), Actions{"print:x"});
    EXPECT_EQ(engine->string_bytes, "17/4");
}

TEST_F(SeqParserFeed, PcAnsiKeyDefinitionCollectsUntilTheEngineEndsIt) {
    // Must come before string_ends_at is set, as it replaces the engine that holds it.
    make_parser(true);
    site.vt220 = false;
    engine->string_ends_at = '#';
    // The CR acts at once and is left out of the collected string, which continues around it.
    EXPECT_EQ(feed("\x1bQ0'he\rllo'#x"), (Actions{"CR:0D", "print:x"}));
    EXPECT_EQ(engine->string_bytes, "0'hello'#");
}

TEST_F(SeqParserFeed, PrintAllModeShowsControlsAndParsesOneEscapeSequence) {
    site.print_all = true;
    // In this mode 9B prints instead of opening a sequence, although the site is in 8-bit
    // operation.
    EXPECT_EQ(feed("\a\x9b"), (Actions{"print:07", "print:9B"}));
    // After an ESC, controls act again until the sequence ends: CR is performed with [1], and the
    // 0 after it extends the same parameter to 10.
    EXPECT_EQ(feed("\x1b[1\r0m"), (Actions{"CR:0D[1]", "SGR:m[10]"}));
    // The sequence's end clears the escape seen, so controls print again.
    EXPECT_EQ(feed("\a"), Actions{"print:07"});
    // An unknown ESC sequence also ends the exception, so the BEL prints again.
    EXPECT_EQ(feed("\x1b%\a"), Actions{"print:07"});
    site.print_all = false;
    EXPECT_EQ(feed("\a"), Actions{"BEL:07"});
}

TEST_F(SeqParserFeed, CodeSetConversionDecidesWhatIsParsed) {
    // The return type is spelled out because braced returns cannot be deduced. The byte is
    // unsigned so that 0xC3 matches its case. The text beside Unchanged is there to show that it
    // is not used: x still prints as x.
    site.convert = [](unsigned char byte) -> std::pair<CodeSetResult, std::string> {
        switch (byte) {
        case 0xC3:
            return {CodeSetResult::Absorbed, ""};
        case 'D':
            return {CodeSetResult::PrintDirect, "\x1b\x07"};
        case 'R':
            return {CodeSetResult::Reparse, "\x1b[2J"};
        default:
            return {CodeSetResult::Unchanged, "ignored"};
        }
    };
    EXPECT_EQ(feed("\xc3"), Actions{});
    // Printed directly without disturbing the sequence around it.
    EXPECT_EQ(feed("\x1b[3D"
                   "A"),
              (Actions{"print:1B[3]", "print:07[3]", "CUU:A[3]"}));
    // The replacement bytes go through the parser as a sequence, whereas the direct ones above
    // were printed even though they were ESC and BEL.
    EXPECT_EQ(feed("R"), Actions{"ED:J[2]"});
    EXPECT_EQ(feed("x"), Actions{"print:x"});
}

TEST_F(SeqParserFeed, PrinterControllerTakesBytesBeforeAnythingElse) {
    site.printer_controller = true;
    EXPECT_EQ(feed("\x1b[Ax"), Actions{});
    EXPECT_EQ(site.printed, "\x1b[Ax");
    EXPECT_EQ(site.captured, "");
    EXPECT_EQ(site.advised, "");
    EXPECT_EQ(site.row_paints, 0);
    // The flag starts false in the site, so the end of the chunk sets it even when the printer
    // took all the bytes.
    EXPECT_TRUE(site.repaint_now);
    site.printer_controller = false;
    // The ESC [ A taken by the printer left no trace in the parser, which starts this sequence
    // from its ground.
    EXPECT_EQ(feed("\x1b[A"), Actions{"CUU:A"});
}

// The input includes CAN and a lone string terminator, bytes that draw nothing, to show that both
// hooks receive bytes whatever the parser makes of them. Eight bytes cause a single row paint, at
// the end of the chunk.
TEST_F(SeqParserFeed, CaptureAndAdviseSeeEveryByteAndTheChunkEndRepaints) {
    const std::string input = "a\x1b[2Jb\x18\x9c";
    feed(input);
    EXPECT_EQ(site.captured, input);
    EXPECT_EQ(site.advised, input);
    EXPECT_TRUE(site.repaint_now);
    EXPECT_EQ(site.row_paints, 1);
    // A byte that does not end its chunk turns the repaint flag off and paints no row.
    parser->Feed('c', 0);
    EXPECT_FALSE(site.repaint_now);
    EXPECT_EQ(site.row_paints, 1);
}

TEST_F(SeqParserFeed, SequenceBufferHoldsTheMatchedBytesUpToItsSize) {
    feed("\x1b[1\r2");
    // The CR was performed, not matched, so it is missing from the stored sequence.
    EXPECT_EQ(std::string(parser->sequence().begin(), parser->sequence().end()), "\x1b[12");
    // Overfills the buffer: bytes past its size are dropped and the front is kept, while the
    // sequence itself goes on being parsed.
    feed(std::string(400, '1'));
    ASSERT_EQ(parser->sequence().size(), SeqParser::kSequenceBufferSize);
    EXPECT_EQ(parser->sequence()[1], '[');
    // The parameter is bounded by its own rule, not by the buffer: 12 grows through 121, 1211 and
    // 12111 to 121111, which is past 32000, so the remaining ones are ignored.
    EXPECT_EQ(feed("A"), Actions{"CUU:A[121111]"});
    EXPECT_TRUE(parser->sequence().empty());
}

TEST_F(SeqParserFeed, FamilySwitchTakesEffectAtTheSequenceEndAndRestoreGroundUndoesIt) {
    // The hook runs inside Dispatch, while the parameters are still collected and before the
    // parser resets. It changes only the ground, and the reset at the end of the sequence then
    // moves the parser there.
    engine->on_dispatch = [](RecordingEngine& e, Action action, unsigned char) {
        if (action == Action::DECRST && e.Param(0, 0) == 2) e.SetGroundTable(StateId::Vt52Ground);
        if (action == Action::Vt52EnterAnsi) e.SetGroundTable(StateId::Vt100Ground);
    };
    feed("\x1b[?2l");
    EXPECT_EQ(engine->CurrentTable(), StateId::Vt52Ground);
    EXPECT_EQ(feed("\x1b"
                   "A\x1b<"),
              (Actions{"CUU:A", "VT52 enter ANSI:<"}));
    EXPECT_EQ(engine->CurrentTable(), StateId::Vt100Ground);
    // VT100 has no G2, so the 0 prints; the same bytes at the end of the test designate G2, which
    // tells the two grounds apart.
    EXPECT_EQ(feed("\x1b*0"), Actions{"print:0"});

    // Leaves a sequence open with a parameter, so that RestoreGround has both that and the
    // switched ground to undo.
    feed("\x1b[5");
    parser->RestoreGround();
    EXPECT_EQ(engine->GroundTable(), StateId::Vt220Ground);
    EXPECT_EQ(engine->ParamCount(), 0);
    EXPECT_EQ(feed("\x1b*0"), Actions{"SCS G2:0"});
}

TEST_F(SeqParserFeed, EachFrontStartsOnItsOwnGround) {
    EXPECT_EQ(engine->CurrentTable(), StateId::Vt220Ground);
    EXPECT_EQ(engine->ControlTable(), StateId::ControlC0C1);
    make_parser(true);
    EXPECT_EQ(engine->CurrentTable(), StateId::PcAnsiGround);
    EXPECT_EQ(engine->ControlTable(), StateId::ControlC0C1);
    // Gives the ANSI front a foreign ground, to show that RestoreGround returns to the ground this
    // front started on and not to the last one set.
    engine->SetGroundTable(StateId::Vt100Ground);
    parser->RestoreGround();
    EXPECT_EQ(engine->CurrentTable(), StateId::PcAnsiGround);
}

} // namespace
} // namespace trmvue32
