// Modes, renditions, replies to the host, cursor save and restore, the two resets and the key
// definitions, each written back into the mode words the profile keeps.
#include "engine_fixture.h"

namespace trmvue32::testing {
namespace {

// ---- mode switches -------------------------------------------------------------------------

struct ModeCase {
    // on_after_set is false where the bit has the opposite sense of the mode: ESC [?25h shows the
    // cursor and so clears kCursorHidden.
    std::string set, reset;
    ModeWord word;
    std::uint16_t bit;
    bool on_after_set;
};

class ModeSwitch : public EngineTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeSwitch, SwitchesItsBitAndStoresIt) {
    const ModeCase& c = GetParam();
    // Starts with nearly all bits clear. Where setting turns a bit on, the first sequence has to
    // make the change; for an inverted mode the bit is already clear and the reset sequence has to
    // turn it on.
    start(Family::vt, {0, 0x0001, 0});
    feed_bytes(c.set);
    // substr(1) drops the leading ESC so that a failure message stays readable.
    EXPECT_EQ(bit(c.word, c.bit), c.on_after_set) << c.set.substr(1);
    // Compares all three words, so the store must have received the complete state and not just
    // the changed bit.
    EXPECT_EQ(store.stored, screen.mode_words()) << c.set.substr(1);
    feed_bytes(c.reset);
    EXPECT_EQ(bit(c.word, c.bit), !c.on_after_set) << c.reset.substr(1);
    EXPECT_EQ(store.stored, screen.mode_words()) << c.reset.substr(1);
}

// The last case gives two modes in one sequence. Mode 1 comes first when set and second when
// reset, so handling just one position of the list would fail one of the checks.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeSwitch,
    ::testing::Values(
        ModeCase{"\x1b[?1h", "\x1b[?1l", ModeWord::first, mode1::kCursorKeys, true},
        ModeCase{"\x1b[?6h", "\x1b[?6l", ModeWord::first, mode1::kOrigin, true},
        ModeCase{"\x1b[?7h", "\x1b[?7l", ModeWord::first, mode1::kAutowrap, true},
        ModeCase{"\x1b[?8h", "\x1b[?8l", ModeWord::first, mode1::kAutoRepeat, true},
        ModeCase{"\x1b[?9h", "\x1b[?9l", ModeWord::first, mode1::kInterlace, true},
        ModeCase{"\x1b[?18h", "\x1b[?18l", ModeWord::second, mode2::kPrintFormFeed, true},
        ModeCase{"\x1b[?19h", "\x1b[?19l", ModeWord::second, mode2::kPrintRegion, false},
        ModeCase{"\x1b[?25h", "\x1b[?25l", ModeWord::second, mode2::kCursorHidden, false},
        ModeCase{"\x1b[2h", "\x1b[2l", ModeWord::second, mode2::kKeyboardLocked, true},
        ModeCase{"\x1b[4h", "\x1b[4l", ModeWord::second, mode2::kInsert, true},
        ModeCase{"\x1b[12h", "\x1b[12l", ModeWord::second, mode2::kSendReceiveOff, false},
        ModeCase{"\x1b[20h", "\x1b[20l", ModeWord::first, mode1::kNewLine, true},
        ModeCase{"\x1b=", "\x1b>", ModeWord::first, mode1::kKeypadApplication, true},
        ModeCase{"\x1b[?1;7h", "\x1b[?7;1l", ModeWord::first, mode1::kCursorKeys, true}));

TEST_F(EngineTest, UnknownModesChangeNothing) {
    const ModeWords before = screen.mode_words();
    // Covers numbers with and without the question mark, each both set and reset, because the two
    // forms are separate lists of modes.
    feed_bytes("\x1b[?4h\x1b[?99l\x1b[3h\x1b[99l");
    EXPECT_EQ(screen.mode_words(), before);
}

TEST_F(EngineTest, KeyboardLockIsRefusedWhileUserFeaturesAreLocked) {
    // Against the starting words of ModeSwitch, where ESC [2h does set the bit, this adds 0x2000
    // alone, so the refusal comes from that bit.
    start(Family::vt, {0, 0x2001, 0});
    feed_bytes("\x1b[2h");
    EXPECT_FALSE(bit(ModeWord::second, mode2::kKeyboardLocked));
}

TEST_F(EngineTest, ReverseScreenRedrawsOnlyOnAChange) {
    // The second ESC [?5h finds the screen already reversed and must not ask for another redraw.
    // The count therefore goes to 1 here and to 2 after the pair of resets.
    feed_bytes("\x1b[?5h\x1b[?5h");
    EXPECT_EQ(site.reverse_redraws, 1);
    feed_bytes("\x1b[?5l\x1b[?5l");
    EXPECT_EQ(site.reverse_redraws, 2);
}

TEST_F(EngineTest, ColumnChangeClearsHomesAndStoresTheWidth) {
    // Text, a region of rows 5 to 10 and a cursor off the home position are set up first, so each
    // later check has something that the width change must undo.
    feed_bytes("abc\x1b[5;10r\x1b[3;4H\x1b[?3h");
    EXPECT_EQ(screen.columns(), 132);
    EXPECT_EQ(site.profile_columns, 132);
    EXPECT_EQ(site.view_columns, 132);
    EXPECT_EQ(row(0), "");
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_TRUE(screen.full_screen_region());
    // A move of 200 stops at the last column, 132 - 1 = 131, which shows that the cursor limit
    // follows the new width too.
    feed_bytes("\x1b[200C");
    EXPECT_EQ(screen.cursor_column(), 131);
    feed_bytes("\x1b[?3l");
    EXPECT_EQ(screen.columns(), 80);
    EXPECT_EQ(site.profile_columns, 80);
}

TEST_F(EngineTest, CursorVisibilityCreatesAndDestroysTheCaret) {
    feed_bytes("\x1b[?25l");
    EXPECT_EQ(site.caret, "none");
    feed_bytes("\x1b[?25h");
    EXPECT_EQ(site.caret, "underline");
    // Called on the engine directly, not through the byte stream. It must replace the caret at
    // once and also record the shape in the mode words.
    engine->SetCursorStyle(true);
    EXPECT_EQ(site.caret, "block");
    EXPECT_TRUE(bit(ModeWord::first, mode1::kBlockCursor));
}

// ---- renditions ----------------------------------------------------------------------------

struct RenditionCase {
    std::string bytes;
    // The colour byte holds the foreground in the high four bits and the background in the low
    // four, so 31;44 gives 0x14 and the default is 0x70.
    std::uint8_t attribute, colour;
};

class Rendition : public EngineTest, public ::testing::WithParamInterface<RenditionCase> {};

TEST_P(Rendition, SetsAttributeAndColour) {
    const RenditionCase& c = GetParam();
    // Runs in the default session that SetUp started, and reads the current rendition without
    // printing anything.
    feed_bytes(c.bytes);
    EXPECT_EQ(screen.current_attribute(), c.attribute) << c.bytes.substr(1);
    EXPECT_EQ(screen.current_colour(), c.colour) << c.bytes.substr(1);
}

// Codes 39 and 49 each restore one half of the colour: 0x24 becomes 0x74 or 0x20. Some lists of
// small numbers carry colours: 7;3;5 ends as reverse with 0x35, and 1;2;6;1 as 0x61 without bold,
// while the shorter 3;1 gives blink and keeps 0x70. On a reversed screen the reverse attribute is
// inverted, so plain text carries it and ESC [7m takes it away.
INSTANTIATE_TEST_SUITE_P(
    Table, Rendition,
    ::testing::Values(
        RenditionCase{"\x1b[1;31;44m", kAttrBold, 0x14},
        RenditionCase{"\x1b[1;31;44m\x1b[0m", 0, 0x70}, RenditionCase{"\x1b[1;4;5m\x1b[m", 0, 0x70},
        RenditionCase{"\x1b[32;44m\x1b[m", 0, 0x70}, RenditionCase{"\x1b[0;32m", 0, 0x20},
        RenditionCase{"\x1b[1;32;44m\x1b[39m", kAttrBold, 0x74},
        RenditionCase{"\x1b[32;44m\x1b[49m", 0, 0x20}, RenditionCase{"\x1b[32;44;39;49m", 0, 0x70},
        RenditionCase{"\x1b[1;4;5m\x1b[22;25m", kAttrUnderline, 0x70},
        RenditionCase{"\x1b[7m", kAttrReverse, 0x70}, RenditionCase{"\x1b[7m\x1b[27m", 0, 0x70},
        RenditionCase{"\x1b[7;3;5m", kAttrReverse, 0x35}, RenditionCase{"\x1b[1;2;6;1m", 0, 0x61},
        RenditionCase{"\x1b[2;6m", 0, 0x70}, RenditionCase{"\x1b[3;1m", kAttrBlink, 0x70},
        RenditionCase{"\x1b[5;3;0m", 0, 0x70}, RenditionCase{"\x1b[37;47m", 0, 0x77},
        RenditionCase{"\x1b[38;48;99m", 0, 0x70}, RenditionCase{"\x1b[1\"q", kAttrProtected, 0x70},
        RenditionCase{"\x1b[1\"q\x1b[2\"q", 0, 0x70},
        RenditionCase{"\x1b[?5h\x1b[1m\x1b[0m", kAttrReverse, 0x70},
        RenditionCase{"\x1b[?5h\x1b[7m", 0, 0x70}));

TEST_F(EngineTest, PrintedCellsCarryTheRendition) {
    // The rendition is stored with the cell when it is printed, so the reset before B must leave A
    // bold with colour 0x21, green 2 on red 1.
    feed_bytes("\x1b[1;32;41mA\x1b[0mB");
    EXPECT_EQ(cell_attribute(0, 0), kAttrBold);
    EXPECT_EQ(screen.colour(screen.ring_line_of_row(0), 0), 0x21);
    EXPECT_EQ(cell_attribute(0, 1), 0);
    EXPECT_EQ(screen.colour(screen.ring_line_of_row(0), 1), kDefaultColour);
}

TEST_F(EngineTest, Sgr10To12SwitchThePrintAllBits) {
    // SGR 11 and 12 each have a bit of their own in the third word, and SGR 10 turns them off.
    // This is the VT engine; the charset test for SGR 12 runs the PC ANSI one.
    feed_bytes("\x1b[11m");
    EXPECT_TRUE(bit(ModeWord::third, mode3::kSgr11));
    feed_bytes("\x1b[12m");
    EXPECT_TRUE(bit(ModeWord::third, mode3::kPrintAll));
    feed_bytes("\x1b[10m");
    EXPECT_FALSE(bit(ModeWord::third, mode3::kPrintAll | mode3::kSgr11));
}

// ---- replies -------------------------------------------------------------------------------

struct ReplyCase {
    const char* name;
    ModeWords words;
    std::string bytes;
    // An empty string means that the request must go unanswered.
    std::string reply;
};

class Reply : public EngineTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Reply, SendsTheExactBytes) {
    const ReplyCase& c = GetParam();
    start(Family::vt, c.words);
    feed_bytes(c.bytes);
    // sent holds everything since start, so a surplus byte or a second reply fails as well.
    EXPECT_EQ(site.sent, c.reply) << c.name;
}

// Replies begin with the single byte 0x9b under these words.
constexpr ModeWords kEightBit{0x0040, 0x1001, 0x0004};
// Adds 0x0010 in the third word, which makes replies begin with ESC [ instead.
constexpr ModeWords kVt220SevenBit{0x0040, 0x1001, 0x0014};
// Has bit 0x0001 of the second word clear. Replies begin with ESC [ here although the third word
// is the same as in kEightBit.
constexpr ModeWords kVt100{0x0040, 0x1000, 0x0004};

// In origin mode, row 3 of a region that starts at row 3 is screen row 3 + 3 - 1 = 5, and the
// report gives that 5. Leaving VT52 by ESC < leads to 7-bit replies even in a session that began
// with 8-bit ones. Literals are split after \x9b where the next character, such as c or 2, is a
// hex digit and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Reply,
    ::testing::Values(
        ReplyCase{"DA 8-bit", kEightBit, "\x1b[c", "\x9b?62;1;2;6;8;9c"},
        ReplyCase{"DA 0", kEightBit, "\x1b[0c", "\x9b?62;1;2;6;8;9c"},
        ReplyCase{"DA by ESC Z", kEightBit, "\x1bZ", "\x9b?62;1;2;6;8;9c"},
        ReplyCase{"DA by 8-bit CSI", kEightBit,
                  "\x9b"
                  "c",
                  "\x9b?62;1;2;6;8;9c"},
        ReplyCase{"DA after S7C1T", kEightBit, "\x1b F\x1b[c", "\x1b[?62;1;2;6;8;9c"},
        ReplyCase{"DA after S8C1T", kVt220SevenBit, "\x1b G\x1b[c", "\x9b?62;1;2;6;8;9c"},
        ReplyCase{"DA with a parameter", kEightBit, "\x1b[1c", ""},
        ReplyCase{"DA2", kEightBit, "\x1b[>c", "\x9b>1;10;0c"},
        ReplyCase{"DA2 7-bit", kVt220SevenBit, "\x1b[>0c", "\x1b[>1;10;0c"},
        ReplyCase{"DA2 with a parameter", kEightBit, "\x1b[>1c", ""},
        ReplyCase{"DA VT100", kVt100, "\x1b[c", "\x1b[?62;1;2;6;8;9c"},
        ReplyCase{"DSR 5", kVt220SevenBit, "\x1b[5n", "\x1b[0n"},
        ReplyCase{"DSR 0 and 99", kVt220SevenBit, "\x1b[0n\x1b[99n", ""},
        ReplyCase{"DSR 6", kVt220SevenBit, "\x1b[5;10H\x1b[6n", "\x1b[5;10R"},
        ReplyCase{"DSR 6 in origin mode is absolute", kVt220SevenBit,
                  "\x1b[3;20r\x1b[?6h\x1b[3;10H\x1b[6n", "\x1b[5;10R"},
        ReplyCase{"DSR 6 beyond 9", kEightBit, "\x1b[24;80H\x1b[?6n",
                  "\x9b"
                  "24;80R"},
        ReplyCase{"DSR 15 without a printer", kVt220SevenBit, "\x1b[?15n", "\x1b[?13n"},
        ReplyCase{"DSR 25 unlocked", kVt220SevenBit, "\x1b[?25n", "\x1b[?20n"},
        ReplyCase{"DSR 25 locked", {0x40, 0x1801, 0x14}, "\x1b[?25n", "\x1b[?21n"},
        ReplyCase{"DSR 25 outside VT220", kVt100, "\x1b[?25n", ""},
        ReplyCase{"DSR 26", kVt220SevenBit, "\x1b[?26n", "\x1b[27;1n"},
        ReplyCase{"DSR 31", kEightBit, "\x1b[?31n", "\x9b?256n"},
        ReplyCase{"DSR 31 outside VT220", kVt100, "\x1b[?31n", ""},
        ReplyCase{"VT52 identify", kEightBit, "\x1b[?2l\x1bZ", "\x1b/Z"},
        ReplyCase{"VT52 back to ANSI", kEightBit, "\x1b[?2l\x1b<\x1b[c", "\x1b[?62;1;2;6;8;9c"},
        ReplyCase{"DECSCL 62;1", kEightBit, "\x1b[62;1\"p\x1b[c", "\x1b[?62;1;2;6;8;9c"},
        ReplyCase{"DECSCL 62;2", kVt220SevenBit, "\x1b[62;2\"p\x1b[c", "\x9b?62;1;2;6;8;9c"},
        ReplyCase{"DECSCL 62", kVt220SevenBit, "\x1b[62\"p\x1b[c", "\x9b?62;1;2;6;8;9c"},
        ReplyCase{"DECSCL 61", kEightBit, "\x1b[61\"p\x1b[c", "\x1b[?62;1;2;6;8;9c"},
        ReplyCase{"answerback disabled", {0x40, 0x1001, 0}, "\x05", ""}));

TEST_F(EngineTest, DeviceAttributesFollowTheTerminalId) {
    const char* replies[] = {"\x9b?62;1;2;6;8;9c", "\x9b?1;2c", "\x9b?1;0c", "\x9b?6c"};
    for (int id = 0; id < 4; ++id) {
        // The id is changed on the live screen without a restart, so the engine has to look it up
        // for each reply.
        screen.set_terminal_id(id);
        // Replies are appended, so the previous one is removed before the next comparison.
        site.sent.clear();
        feed_bytes("\x1b[c");
        EXPECT_EQ(site.sent, replies[id]) << id;
    }
}

TEST_F(EngineTest, PrinterAndKeyboardReportsFollowTheSetup) {
    start(Family::vt, kVt220SevenBit, 6);
    // Set after start, which replaces the site and would put the flag back to false.
    site.printer = true;
    feed_bytes("\x1b[?15n\x1b[?26n");
    // The keyboard number is the national set plus one: set 6 reports 7, and set 0 in the table
    // above reports 1. The printer reply changes from 13 to 10.
    EXPECT_EQ(site.sent, "\x1b[?10n\x1b[27;7n");
}

TEST_F(EngineTest, AnswerbackSendsTheText) {
    // The trailing carriage return is part of the text and must reach the host unchanged.
    screen.set_answerback("hello\r");
    feed_bytes("\x05");
    EXPECT_EQ(site.sent, "hello\r");
}

TEST_F(EngineTest, BellFollowsItsSetting) {
    feed_bytes("\x07");
    EXPECT_EQ(site.beeps, 1);
    // The third word is 0 here, against 0x0024 in the default session, and with it the bell stays
    // silent.
    start(Family::vt, {0x40, 0x1001, 0});
    site.beeps = 0;
    feed_bytes("\x07");
    EXPECT_EQ(site.beeps, 0);
}

// ---- family switches -----------------------------------------------------------------------

TEST_F(EngineTest, FamilySwitchesSetGroundFamilyCodeAndEmulation) {
    // Each step starts from the state the one before it left, so the order of the sequences
    // matters.
    feed_bytes("\x1b[?2l");
    EXPECT_TRUE(bit(ModeWord::first, mode1::kVt52));
    EXPECT_FALSE(bit(ModeWord::second, mode2::kVt220));
    EXPECT_EQ(screen.family_code(), kFamilyVt52);
    EXPECT_EQ(site.profile_emulation, kEmulationVt52);
    EXPECT_EQ(engine->GroundTable(), StateId::Vt52Ground);
    // ESC < leads to VT100 operation, not back to the VT220 operation the session started in.
    feed_bytes("\x1b<");
    EXPECT_EQ(engine->GroundTable(), StateId::Vt100Ground);
    EXPECT_EQ(screen.family_code(), kFamilyVt100);
    EXPECT_FALSE(bit(ModeWord::first, mode1::kVt52));
    feed_bytes("\x1b[62;1\"p");
    EXPECT_EQ(engine->GroundTable(), StateId::Vt220Ground);
    EXPECT_EQ(screen.family_code(), kFamilyVt220Seven);
    EXPECT_EQ(site.profile_emulation, kEmulationVt220Seven);
    EXPECT_TRUE(bit(ModeWord::second, mode2::kVt220));
    // A second parameter of 3 is not accepted. The session is in the 7-bit family at this point,
    // so a wrong switch to 8-bit would show.
    feed_bytes("\x1b[62;3\"p");
    EXPECT_EQ(screen.family_code(), kFamilyVt220Seven);
    // A second parameter of 0 selects 8-bit operation, as 2 and a missing one do in the reply
    // table.
    feed_bytes("\x1b[62;0\"p");
    EXPECT_EQ(screen.family_code(), kFamilyVt220Eight);
    EXPECT_EQ(site.profile_emulation, kEmulationVt220Eight);
    // A missing level and the level 63 are both ignored, so the family chosen just before stays.
    feed_bytes("\x1b[\"p\x1b[63\"p");
    EXPECT_EQ(screen.family_code(), kFamilyVt220Eight);
}

TEST_F(EngineTest, ControlWidthSwitchesNeedVt220AndLeaveTheProfile) {
    // Starting a session may already have stored words, so the count is compared with its value at
    // this point, not with 0.
    const int stores = store.stores;
    feed_bytes("\x1b F");
    EXPECT_TRUE(bit(ModeWord::third, mode3::kSevenBitReplies));
    EXPECT_EQ(screen.family_code(), kFamilyVt220Seven);
    EXPECT_EQ(store.stores, stores);
    // The same sequence outside VT220 operation must leave the reply width alone.
    start(Family::vt, kVt100);
    feed_bytes("\x1b F");
    EXPECT_FALSE(bit(ModeWord::third, mode3::kSevenBitReplies));
}

// ---- save, restore and resets --------------------------------------------------------------

TEST_F(EngineTest, SaveAndRestoreCursor) {
    // Between the save and the restore the cursor goes home and the rendition changes, so
    // position, bold and colour must all come from the saved state. Red on the default background
    // is 0x10.
    feed_bytes("\x1b[5;10H\x1b[1;31m\x1b"
               "7\x1b[H\x1b[0;37m\x1b"
               "8");
    EXPECT_EQ(cursor(), std::make_pair(4, 9));
    EXPECT_EQ(screen.current_attribute(), kAttrBold);
    EXPECT_EQ(screen.current_colour(), 0x10);
}

TEST_F(EngineTest, RestoreCursorRestoresTheSavedAutowrap) {
    // There is one saved state, and the second ESC 7 overwrites the first. Autowrap is on before
    // the restore, so finding it off shows that the value came from that second save.
    feed_bytes("\x1b[?7h\x1b"
               "7\x1b[?7l\x1b"
               "7\x1b[?7h\x1b"
               "8");
    EXPECT_FALSE(bit(ModeWord::first, mode1::kAutowrap));
}

// A restore with nothing saved, at the start or after a hard reset, gives the power-on state:
// the session began with autowrap on, so long lines still wrap afterwards.
TEST_F(EngineTest, RestoreWithNothingSavedGivesThePowerOnState) {
    // The first round has saved nothing. The second saves a state with autowrap off and origin
    // mode on, which the hard reset ESC c must forget.
    for (const char* before : {"", "\x1b[?7l\x1b[?6h\x1b[1;31m\x1b"
                                   "7\x1b"
                                   "c"}) {
        start();
        feed_bytes(before);
        // Moves the cursor and changes the rendition first; otherwise a restore that did nothing
        // could pass.
        feed_bytes("\x1b[1;44m\x1b[5;5H\x1b"
                   "8");
        EXPECT_EQ(cursor(), std::make_pair(0, 0)) << before;
        EXPECT_EQ(screen.current_attribute(), 0) << before;
        EXPECT_EQ(screen.current_colour(), kDefaultColour) << before;
        EXPECT_TRUE(bit(ModeWord::first, mode1::kAutowrap)) << before;
        EXPECT_FALSE(bit(ModeWord::first, mode1::kOrigin)) << before;
        EXPECT_EQ(engine->Charsets().gr_table(), kTableSupplemental) << before;
        // The row is 80 columns wide, so of 81 characters the last one lands in row 1, provided
        // autowrap is really at work and not merely set in the mode word.
        feed_bytes("\x1b"
                   "c" +
                   std::string(81, 'x'));
        EXPECT_EQ(row(1), "x") << before;
    } // A national set's own tables are its power-on halves.
    start(Family::vt, kVt220Words, 6);
    const int national_gl = engine->Charsets().gl_table();
    // Special graphics replaces the national table in GL, and the restore with nothing saved must
    // bring that table back, not ASCII.
    feed_bytes("\x1b(0\x1b"
               "8");
    EXPECT_EQ(engine->Charsets().gl_table(), national_gl);
}

TEST_F(EngineTest, ProtectedAttributeIsSavedAsItIs) {
    // Nothing is protected here, so a save and restore must not bring in the attribute by itself.
    feed_bytes("\x1b"
               "7\x1b"
               "8");
    EXPECT_EQ(screen.current_attribute(), 0);
}

TEST_F(EngineTest, HardResetKeepsModesButResetsScreenState) {
    start(Family::vt, {0x0060, 0x0000, 0});
    // Disturbs the text, region, rendition, tab stops, reverse screen, cursor and saved state
    // before the reset, so that each has something to be reset from.
    feed_bytes("abc\x1b[5;10r\x1b[1;44m\x1b[3g\x1b[?5h\x1b[7;7H\x1b"
               "7\x1b"
               "c");
    EXPECT_TRUE(bit(ModeWord::first, mode1::kAutowrap));
    EXPECT_TRUE(bit(ModeWord::first, mode1::kOrigin));
    EXPECT_TRUE(bit(ModeWord::first, mode1::kMarginBell | mode1::kBlockCursor));
    EXPECT_FALSE(bit(ModeWord::first, mode1::kReverseScreen));
    // The second word started at 0, so the reset writes this value and does not keep what was
    // there.
    EXPECT_EQ(screen.mode_words().word2, 0x1001);
    EXPECT_TRUE(bit(ModeWord::third, mode3::kReset));
    EXPECT_TRUE(screen.full_screen_region());
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
    EXPECT_EQ(screen.current_attribute(), 0);
    EXPECT_EQ(screen.current_colour(), 0x70);
    EXPECT_EQ(row(0), "");
    // ESC 7 had saved row 6, counted from 0, so the reset has to clear the saved state as well as
    // the cursor itself.
    EXPECT_EQ(screen.saved_row(), 0);
    EXPECT_EQ(screen.saved_mode_bits(), 0);
    EXPECT_EQ(site.caret, "block");
    // ESC [3g had cleared the tab stops. Reaching column 8 shows that the reset put the default
    // ones back.
    feed_bytes("\t");
    EXPECT_EQ(screen.cursor_column(), 8);
}

TEST_F(EngineTest, SoftResetTurnsModesOffAndTheSavedStateWithThem) {
    start(Family::vt, {0x0461, 0x008D, 0}, 6);
    // Adds a region, protection, colours and a graphics set to the modes already on in the
    // starting words, all to be undone by the closing ESC [!p.
    feed_bytes("\x1b[5;10r\x1b[1\"q\x1b[1;33m\x1b(0\x1b[!p");
    EXPECT_FALSE(bit(ModeWord::first, mode1::kOrigin | mode1::kAutowrap |
                                          mode1::kKeypadApplication | mode1::kCursorKeys));
    EXPECT_FALSE(
        bit(ModeWord::second, mode2::kCursorHidden | mode2::kInsert | mode2::kKeyboardLocked));
    // The operating level survives a soft reset, though other bits of the same word are cleared.
    EXPECT_TRUE(bit(ModeWord::second, mode2::kVt220));
    EXPECT_TRUE(screen.full_screen_region());
    EXPECT_EQ(screen.current_attribute(), 0);
    EXPECT_EQ(screen.current_colour(), 0x70);
    // Table 8 belongs to national set 6, so the reset goes back to the national table and not to
    // plain ASCII.
    EXPECT_EQ(engine->Charsets().gl_table(), 8);
    // The restore must not turn autowrap on. That differs from a restore after a hard reset, which
    // gives the power-on state with autowrap.
    feed_bytes("\x1b"
               "8");
    EXPECT_FALSE(bit(ModeWord::first, mode1::kAutowrap | mode1::kOrigin));
    EXPECT_EQ(screen.current_colour(), 0x70);
}

// ---- key definitions -----------------------------------------------------------------------

TEST_F(EngineTest, DecudkDefinesKeysAndLocksThem) {
    // An older definition of key 7 shows that loading a key replaces its text.
    site.keys[7] = "old";
    // Codes 17 and 18 are stored as keys 6 and 7, and the text is given in hex pairs: 414243 is
    // ABC. The second parameter 1 leaves the keys unlocked.
    feed_bytes("\x1bP1;1|17/414243;18/6162\x1b\\");
    EXPECT_EQ(site.keys, (std::map<int, std::string>{{6, "ABC"}, {7, "ab"}}));
    EXPECT_FALSE(bit(ModeWord::second, mode2::kUserKeysLocked));
    // With the first parameter 0 the definitions of keys 6 and 7 are removed before key 11 is
    // loaded, and with the second parameter 0 the keys are locked. This string ends with the
    // single byte 0x9c instead of ESC \.
    feed_bytes("\x1bP0;0|23/58\x9c");
    EXPECT_EQ(site.keys, (std::map<int, std::string>{{11, "X"}}));
    EXPECT_TRUE(bit(ModeWord::second, mode2::kUserKeysLocked));
    // Its first parameter is 0 as well, but while the keys are locked it must neither remove key
    // 11 nor add a new one.
    feed_bytes("\x1bP0;1|24/59\x1b\\");
    EXPECT_EQ(site.keys, (std::map<int, std::string>{{11, "X"}}));
}

TEST_F(EngineTest, PcAnsiFunctionKeyDefinitions) {
    start(Family::ansi);
    // The key number is the character's distance from 0, so ; (0x3B) is 0x3B - 0x30 = 11. Either
    // kind of quote may enclose the text, and ^M stands for a carriage return.
    feed_bytes("\x1bQ0'dir^M'\x1bQ;\"x\"");
    EXPECT_EQ(site.keys, (std::map<int, std::string>{{0, "dir\r"}, {11, "x"}}));
    // The caret has no character after it before the closing quote, and the definition is dropped
    // as a whole, not stored as bad.
    feed_bytes("\x1bQ1'bad^'");
    EXPECT_EQ(site.keys.count(1), 0u);
    // @ is 0x40 - 0x30 = 16, which is not accepted as a key number.
    feed_bytes("\x1bQ@'no'ok");
    EXPECT_EQ(site.keys.count(16), 0u);
}

} // namespace
} // namespace trmvue32::testing
