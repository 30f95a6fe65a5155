// Key strings by family and mode, the typed-character mapping, and the user-defined keys as the
// host defines them through the engine (DECUDK and ESC Q) and the keyboard reads them back.
#include "key_screen.h"

#include "ansi_engine.h"
#include "screen_feed_site.h"
#include "seq_parser.h"
#include "vt_engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace trmvue32 {
namespace {

// The engine's user-key requests go to the screen's store, as the view wires them.
class KeySite final : public HostReplySink, public PrinterKeySink {
  public:
    // Keeps a reference only, so the screen must outlive the site.
    explicit KeySite(KeyScreen& screen) : screen_(screen) {}
    void clear_user_keys() override { screen_.ClearUserKeys(); }
    void clear_user_key(int key) override { screen_.ClearUserKey(key); }
    void set_user_key(int key, std::string_view text) override { screen_.SetUserKey(key, text); }
    void send_to_host(std::string_view bytes) override { sent += bytes; }
    // One object serves as both sinks: replies gather in its string, while key definitions go on
    // to the screen's store.
    EngineSinks sinks() { return {.host = this, .printer_keys = this}; }
    std::string sent;

  private:
    KeyScreen& screen_;
};

// Copies the view before another KeyString call can overwrite it. The marker text keeps a key that
// sends nothing apart from one that sends an empty string.
std::string sent(KeyScreen& screen, int number) {
    const std::optional<std::string_view> bytes = screen.KeyString(number);
    return bytes ? std::string(*bytes) : std::string("<none>");
}

// Word 2 has the VT220 bit 0x0001. Word 3, 0x0024, has the answerback bit 0x0004 but not the
// seven-bit bit 0x0010, so the controls are 0x9B and 0x8F.
constexpr ModeWords kVt220Eight{0x0040, 0x1001, 0x0024};
// Differs from the eight-bit setting only by 0x0010 in word 3, which turns CSI and SS3 into their
// ESC forms.
constexpr ModeWords kVt220Seven{0x0040, 0x1001, 0x0034};
// Word 2 lacks 0x0001, so there is no VT220 operation; neither are the VT52 bit or an application
// mode set in word 1.
constexpr ModeWords kVt100{0x0040, 0x1000, 0x0024};
// The VT100 setting with 0x0002 added to word 1, the bit that selects the VT52 forms.
constexpr ModeWords kVt52{0x0042, 0x1000, 0x0024};

// One row of the table: the modes in force, the function number and the bytes expected, or the
// marker for nothing.
struct KeyCase {
    ModeWords words;
    int number;
    std::string expected;
};

class VtKeys : public ::testing::TestWithParam<KeyCase> {};

// The character table can stay all zero, because KeyString never reads it; only KeyCharacter does.
TEST_P(VtKeys, SendTheFamilysString) {
    const KeyCase& c = GetParam();
    std::array<std::uint8_t, 256> table{};
    VtScreen screen(table);
    screen.load_mode_words(c.words);
    screen.set_answerback("hello");
    EXPECT_EQ(sent(screen, c.number), c.expected) << c.number;
}

constexpr std::uint16_t kCursorApp = 0x0001;
constexpr std::uint16_t kKeypadApp = 0x0400;

// Some literals are split after the introducer because a hex escape takes in every hex digit that
// follows: 0x9B directly before 17~ would be read as one longer number. The rows cover both ends
// of several ranges and numbers that no range takes, such as 0, 69 and 87. The last two rows add
// the lock bit 0x0004 to word 2 (0x1005), which silences even the plain space of function 65.
INSTANTIATE_TEST_SUITE_P(
    Table, VtKeys,
    ::testing::Values(
        KeyCase{kVt220Eight, 1,
                "\x9b"
                "17~"},
        KeyCase{kVt220Seven, 15, "\x1b[34~"}, KeyCase{kVt220Seven, 6, "\x1b[23~"},
        KeyCase{kVt100, 6, "\x1b"}, KeyCase{kVt100, 7, "\x08"}, KeyCase{kVt100, 8, "\n"},
        KeyCase{kVt100, 9, "<none>"}, KeyCase{kVt100, 31, "<none>"},
        KeyCase{kVt220Seven, 31, "\x1b[1~"},
        KeyCase{kVt220Eight, 36,
                "\x9b"
                "6~"},
        KeyCase{kVt220Seven, 16, "<none>"}, KeyCase{kVt100, 37, "\x1b[A"},
        KeyCase{ModeWords{0x0041, 0x1000, 0}, 38, "\x1bOB"},
        KeyCase{ModeWords{0x0041, 0x1001, 0}, 40,
                "\x8f"
                "D"},
        KeyCase{kVt52, 39,
                "\x1b"
                "C"},
        KeyCase{kVt52, 41, "\x1bP"}, KeyCase{kVt100, 44, "\x1bOS"},
        KeyCase{kVt220Eight, 42, "\x8fQ"}, KeyCase{kVt100, 45, "0"}, KeyCase{kVt100, 58, "\r"},
        KeyCase{ModeWords{0x0400, 0x1000, 0}, 54, "\x1bOy"},
        KeyCase{ModeWords{0x0400, 0x1000, 0}, 55, "\x1bOn"},
        KeyCase{ModeWords{0x0400 | 0x0002, 0x1000, 0}, 58, "\x1b?M"},
        KeyCase{ModeWords{0x0400 | 0x0002, 0x1000, 0}, 56, "\x1b?l"}, KeyCase{kVt100, 59, "\x1b"},
        KeyCase{kVt100, 62, "\x7f"}, KeyCase{kVt100, 65, " "}, KeyCase{kVt100, 66, "<none>"},
        KeyCase{kVt100, 67, "<none>"}, KeyCase{kVt100, 68, "hello"},
        KeyCase{ModeWords{0, 0, 0}, 68, "<none>"}, KeyCase{kVt220Eight, 86, "\x1b[H"},
        KeyCase{kVt100, 0, "<none>"}, KeyCase{kVt100, 69, "<none>"}, KeyCase{kVt100, 87, "<none>"},
        KeyCase{ModeWords{0x0040, 0x1005, 0x24}, 1, "<none>"},
        KeyCase{ModeWords{0x0040, 0x1005, 0x24}, 65, "<none>"}));

static_assert(kCursorApp == 0x0001 && kKeypadApp == 0x0400);

TEST(VtKeyCharacters, GoOutThroughThePcToHostTableUnlessTheKeyboardIsLocked) {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) table[std::size_t(c)] = std::uint8_t(c);
    // A single entry that differs from the identity shows that the character really goes through
    // the table.
    table[0xC4] = '[';
    VtScreen screen(table);
    EXPECT_EQ(screen.KeyCharacter(0xC4), '[');
    EXPECT_EQ(screen.KeyCharacter('a'), 'a');
    table[0xC4] = 0xC4; // the table service reloaded the table for another set
    EXPECT_EQ(screen.KeyCharacter(0xC4), 0xC4);
    // Only the lock bit of word 2 is set; a locked keyboard answers 0 without looking at the
    // table.
    screen.load_mode_words({0, 0x0004, 0});
    EXPECT_EQ(screen.KeyCharacter('a'), 0);
    AnsiScreen ansi;
    // PC ANSI has no table: the character goes out unchanged.
    EXPECT_EQ(ansi.KeyCharacter(0xC4), 0xC4);
    ansi.load_mode_words({0, 0x0004, 0});
    EXPECT_EQ(ansi.KeyCharacter(0xC4), 0);
}

TEST(VtKeySpecials, HoldScreenAndEnterAreActions) {
    std::array<std::uint8_t, 256> table{};
    VtScreen screen(table);
    EXPECT_EQ(screen.SpecialKeyAction(66), KeyAction::toggle_hold);
    EXPECT_EQ(screen.SpecialKeyAction(67), KeyAction::transport_enter);
    EXPECT_EQ(screen.SpecialKeyAction(65), KeyAction::none);
    AnsiScreen ansi;
    // PC ANSI keeps the base class's answer, so the number 66 is no action there.
    EXPECT_EQ(ansi.SpecialKeyAction(66), KeyAction::none);
}

// Checks both ends of the ranges: 1 to 48 take their final from the list, 49 to 60 the keypad
// strings, and 0 and 61 nothing. A definition replaces the built-in string of its key until it is
// freed.
TEST(AnsiKeys, SendTheirSequencesOrTheDefinedString) {
    AnsiScreen screen;
    EXPECT_EQ(sent(screen, 1), "\x1b[M");
    EXPECT_EQ(sent(screen, 12), "\x1b[X");
    EXPECT_EQ(sent(screen, 13), "\x1b[Y");
    EXPECT_EQ(sent(screen, 24), "\x1b[j");
    EXPECT_EQ(sent(screen, 25), "\x1b[k");
    EXPECT_EQ(sent(screen, 36), "\x1b[v");
    EXPECT_EQ(sent(screen, 41), "\x1b[@");
    EXPECT_EQ(sent(screen, 43), "\x1b[\\");
    EXPECT_EQ(sent(screen, 48), "\x1b[{");
    EXPECT_EQ(sent(screen, 49), "\x1b[H");
    EXPECT_EQ(sent(screen, 52), "-");
    EXPECT_EQ(sent(screen, 56), "+");
    EXPECT_EQ(sent(screen, 60), "\x1b[L");
    EXPECT_EQ(sent(screen, 61), "<none>");
    EXPECT_EQ(sent(screen, 0), "<none>");
    screen.SetDefinedKey(0, "dir\r");
    EXPECT_EQ(sent(screen, 13), "dir\r");
    // Slot 12 would fall to function 25 by the same offset, but the lookup ends at 24, so 25 keeps
    // its built-in string.
    screen.SetDefinedKey(12, "unread"); // a slot no key reads
    EXPECT_EQ(sent(screen, 25), "\x1b[k");
    screen.FreeDefinedKey(0);
    EXPECT_EQ(sent(screen, 13), "\x1b[Y");
    screen.load_mode_words({0, 0x0004, 0});
    EXPECT_EQ(sent(screen, 1), "<none>");
}

// ---- definitions from the host -------------------------------------------------------------

template <typename Screen, typename Engine, typename Parser> struct HostDefines {
    template <typename... Args>
    explicit HostDefines(ModeWords words, Args&&... args) : screen(std::forward<Args>(args)...) {
        screen.load_mode_words(words);
        auto owned = std::make_unique<Engine>(screen, site.sinks());
        parser = std::make_unique<Parser>(feed, std::move(owned));
    }
    void feed_bytes(std::string_view bytes) {
        // The cast keeps bytes from 0x80 up positive where char is signed.
        for (const char c : bytes) parser->Feed(static_cast<unsigned char>(c), 0);
    }
    // The order of the members matters: site and feed are built from the screen, and the parser,
    // declared last, is destroyed first, while the things its engine was given still exist.
    Screen screen;
    KeySite site{screen};
    ScreenFeedSite feed{screen};
    std::unique_ptr<SeqParser> parser;
};

using VtHost = HostDefines<VtScreen, VtEngine, VtParser>;

TEST(UserDefinedKeys, DecudkDefinesShiftedFunctionKeys) {
    std::array<std::uint8_t, 256> table{};
    VtHost host(kVt220Seven, table);
    // Key code 17 is F6, which the engine numbers 6; the store puts it in slot 0, and function 16
    // reads that slot. The hex pairs 41 and 42 are the text AB.
    host.feed_bytes("\x1bP1;1|17/4142\x1b\\");
    EXPECT_EQ(sent(host.screen, 16), "AB");
    host.feed_bytes("\x1b[25n");
    EXPECT_EQ(host.site.sent, "\x1b[?20n"); // still unlocked
    // Both parameters omitted: every key cleared, F11 defined as "1", the keys locked.
    host.feed_bytes("\x1bP|23/31\x1b\\");
    EXPECT_EQ(sent(host.screen, 16), "<none>");
    // Key code 23 is F11: key 11 goes to slot 5, read by function 21, and hex 31 is the character
    // 1.
    EXPECT_EQ(sent(host.screen, 21), "1");
    // While locked the definition is shown as text and defines nothing.
    host.feed_bytes("\x1bP1;1|17/41\x1b\\");
    EXPECT_EQ(sent(host.screen, 16), "<none>");
    // Outside VT220 operation the shifted keys send nothing.
    host.screen.load_mode_words(kVt100);
    // The definition itself is not cleared by the mode change; KeyString returns before it looks
    // into the store.
    EXPECT_EQ(sent(host.screen, 21), "<none>");
}

TEST(UserDefinedKeys, PcAnsiEscQDefinesAndLongTextsDoNot) {
    using AnsiHost = HostDefines<AnsiScreen, AnsiEngine, AnsiParser>;
    AnsiHost host(ModeWords{0x0040, 0x1000, 0x24});
    host.feed_bytes("\x1bQ0'hello'");
    // The key number after ESC Q is the slot itself, and slot 0 belongs to function 13.
    EXPECT_EQ(sent(host.screen, 13), "hello");
    // The text of 257 characters leaves slot 1 undefined, so function 14 still sends its built-in
    // ESC [ Z.
    host.feed_bytes("\x1bQ1'" + std::string(257, 'x') + "'");
    EXPECT_EQ(sent(host.screen, 14), "\x1b[Z");
}

} // namespace
} // namespace trmvue32
