// The VT character sets: designation, locking and single shifts, national sets, 7-bit folding,
// save and restore, the trace lines, and the PC ANSI high-bit mapping.
#include "engine_fixture.h"

namespace trmvue32::testing {
namespace {

// The bytes go to a session started with these words and this national set. Cells past the end of
// shown are not compared.
struct CharsetCase {
    const char* name;
    ModeWords words;
    int national_set;
    std::string bytes;
    std::vector<std::uint8_t> shown; // the cells of row 0 from column 0
};

class CharsetMapping : public EngineTest, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(CharsetMapping, ShowsTheMappedCodes) {
    const CharsetCase& c = GetParam();
    // SetUp has already started a default session. This second start replaces it, so that the
    // tables are loaded under the mode words and national set of the case.
    start(Family::vt, c.words, c.national_set);
    feed_bytes(c.bytes);
    for (std::size_t i = 0; i < c.shown.size(); ++i)
        EXPECT_EQ(cell(0, static_cast<int>(i)), c.shown[i]) << c.name << " column " << i;
}

// Bit 0x0001 of the second word, set in kVt220Words, is clear here.
constexpr ModeWords kSevenBit{0x0040, 0x1000, 0};

// The expected codes come from marked_table: q gives 0xC4 in table 2, # gives 0x9C in table 3 and
// [ gives 0x8E in table 8. A byte of the right half is looked up by its low seven bits, so 0xF1
// finds q (0x71) and 0xDB finds [ (0x5B). The VT52 literal is split after \x1b because F is a hex
// digit and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, CharsetMapping,
    ::testing::Values(
        CharsetCase{"G0 special graphics and back", kVt220Words, 0, "\x1b(0q\x1b(Bq", {0xC4, 'q'}},
        CharsetCase{"G1 by SO and SI", kVt220Words, 0, "\x1b)0q\x0eq\x0fq", {'q', 0xC4, 'q'}},
        CharsetCase{"designating the set in GL takes effect",
                    kVt220Words,
                    0,
                    "\x1b)0\x0eq\x1b)Bq",
                    {0xC4, 'q'}},
        CharsetCase{
            "single shift lasts one character", kVt220Words, 0, "\x1b*A\x1bN##", {0x9C, '#'}},
        CharsetCase{"single shift outside VT220 operation", kSevenBit, 0, "\x1b*A\x1bN#", {'#'}},
        CharsetCase{"LS2 locks G2 into GL", kVt220Words, 0, "\x1b*A\x1bn##", {0x9C, 0x9C}},
        CharsetCase{"redesignating G2 in GL takes effect",
                    kVt220Words,
                    0,
                    "\x1b*A\x1bn#\x1b*B#",
                    {0x9C, '#'}},
        CharsetCase{"GR holds the supplemental set", kVt220Words, 0, "\xe4", {0xE4}},
        CharsetCase{"LS1R puts G1 into GR", kVt220Words, 0, "\x1b)0\x1b~\xf1", {0xC4}},
        CharsetCase{
            "7-bit operation folds the high half into GL", kSevenBit, 0, "\x1b(0\xf1", {0xC4}},
        CharsetCase{"unknown final byte changes nothing", kVt220Words, 0, "\x1b(0\x1b(=q", {0xC4}},
        CharsetCase{"national set without designation", kVt220Words, 6, "[a", {0x8E, 'a'}},
        CharsetCase{"national set also maps the right half", kVt220Words, 6, "\xdb", {0x8E}},
        CharsetCase{"VT52 graphics on and off",
                    kVt220Words,
                    0,
                    "\x1b[?2l\x1b"
                    "Fq\x1bGq",
                    {0xC4, 'q'}}));

TEST_F(EngineTest, SaveAndRestoreCursorKeepTheHalves) {
    // G1 is in GL when ESC 7 saves, and SI then puts G0 back, so the first q prints plain. ESC 8
    // restores the column as well as the half, so the second q overwrites cell 0 with 0xC4.
    feed_bytes("\x1b)0\x0e\x1b"
               "7\x0fq");
    EXPECT_EQ(cell(0, 0), 'q');
    feed_bytes("\x1b"
               "8q");
    EXPECT_EQ(cell(0, 0), 0xC4);
}

TEST_F(EngineTest, ResetLeavesG2AndG3) {
    feed_bytes("\x1b(0\x1b*A\x1b"
               "c");
    EXPECT_EQ(engine->Charsets().g(0), kTableAscii);
    // Table 3 is what the A designation loaded before the reset, whereas G0 has gone from special
    // graphics back to ASCII.
    EXPECT_EQ(engine->Charsets().g(2), 3);
    EXPECT_EQ(engine->Charsets().gl_table(), kTableAscii);
    EXPECT_EQ(engine->Charsets().gr_table(), kTableSupplemental);
}

TEST_F(EngineTest, NationalModeSwitchesRememberTheSet) {
    start(Family::vt, kVt220Words, 6);
    // Drops any loads recorded during start, so the final check sees just the two switches.
    site.pc_table_loads.clear();
    feed_bytes("\x1b[?42l[");
    EXPECT_EQ(engine->NationalSet(), 15);
    EXPECT_EQ(cell(0, 0), '[');
    feed_bytes("\x1b[?42h[");
    EXPECT_EQ(engine->NationalSet(), 6);
    EXPECT_EQ(cell(0, 1), 0x8E);
    EXPECT_EQ(site.pc_table_loads, (std::vector<int>{15, 6}));
}

// Set 16 changes the default right half from the supplemental table to the second one, and the
// final byte < designates that same table.
TEST_F(EngineTest, SecondSupplementalTableForNationalSet16) {
    start(Family::vt, kVt220Words, 16);
    EXPECT_EQ(engine->Charsets().gr_table(), kTableSecondSupplemental);
    feed_bytes("\x1b)<");
    EXPECT_EQ(engine->Charsets().g(1), kTableSecondSupplemental);
}

TEST_F(EngineTest, TraceLinesNameTheSetAndTheHalf) {
    // The last designation has an unknown final byte and must leave no trace, so five sequences
    // give four lines.
    feed_bytes("\x1b(0\x1b)B\x0e\x1b}\x1b(=");
    EXPECT_EQ(site.traces, (std::vector<std::string>{
                               "\n[Loading G0 with 0 set]\n", "\n[Loading G1 with B set]\n",
                               "\n[Invoking G1 into GL]\n", "\n[Invoking G2 into GR]\n"}));
    EXPECT_EQ(site.traces[0].size(), 25u);
    EXPECT_EQ(site.traces[2].size(), 23u);
}

TEST_F(EngineTest, NoTablesBeforeTheFirstLoadShowsBytesAsTheyCame) {
    // Builds its own screen and parser because start always calls LoadCharSets, the step left out
    // here.
    ScreenModel other;
    other.load_mode_words(kVt220Words);
    ScreenFeedSite other_feed{other};
    VtParser fresh(other_feed, std::make_unique<VtEngine>(other, site.sinks()));
    for (const char c : std::string("\x1b(0q")) fresh.Feed(static_cast<unsigned char>(c), 0);
    EXPECT_EQ(other.character(other.ring_line_of_row(0), 0), 'q');
}

TEST_F(EngineTest, MissingTableShowsBytesAsTheyCame) {
    // Leaves tables 0 and 1, so a request for table 2, special graphics, gets an empty span.
    site.tables.resize(2);
    feed_bytes("\x1b(0q");
    EXPECT_EQ(cell(0, 0), 'q');
}

TEST_F(EngineTest, PcAnsiMapsTheHighBitOnlyUnderSgr12) {
    start(Family::ansi);
    feed_bytes("A\x1b[12mA\x1b[10mA");
    EXPECT_EQ(cell(0, 0), 'A');
    // A is 0x41, and with the high bit added it becomes 0xC1.
    EXPECT_EQ(cell(0, 1), 0xC1);
    EXPECT_EQ(cell(0, 2), 'A');
}

} // namespace
} // namespace trmvue32::testing
