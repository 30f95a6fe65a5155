// The vocabulary of the escape-sequence state tables: one table entry, its flags, the collect
// kinds, the action ids the engine performs and the parser states the tables are named by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace trmvue32 {

inline constexpr std::uint16_t TBL_GOTO = 0x0001;      // target is the next state
inline constexpr std::uint16_t TBL_ACT = 0x0002;       // perform the action, back to ground
inline constexpr std::uint16_t TBL_COLLECT = 0x0004;   // hand the byte to the collector
inline constexpr std::uint16_t TBL_STOP = 0x0008;      // consume the byte, change nothing
inline constexpr std::uint16_t TBL_COUNTED = 0x0010;   // perform and count up to the expected count
inline constexpr std::uint16_t TBL_RANGE = 0x0020;     // this entry and the next bound a range
inline constexpr std::uint16_t TBL_RANGE_END = 0x0040; // closing entry of a range
inline constexpr std::uint16_t TBL_ANY = 0x0080;       // matches every byte
inline constexpr std::uint16_t TBL_NOACT = 0x0100;     // with TBL_ACT or TBL_PRINT: match only
inline constexpr std::uint16_t TBL_PRINT = 0x0200;     // control table only: print the byte

// The byte that closes every table; it is never matched as such.
inline constexpr std::uint8_t kTableEnd = 0xFF;

enum class CollectKind : std::uint32_t {
    Parameter = 0,    // a digit or the separator ';'
    Intermediate = 1, // appended to the intermediate list
    Ignore = 2,       // dropped, the state is kept
    String = 3,       // passed to the engine's string collector
};

// The action ids the tables name; 89-93 lie outside the engine's dispatcher and do nothing.
enum class Action : std::int16_t {
    Print = 0,
    IND = 1,
    NEL = 2,
    HTS = 3,
    RI = 4,
    DA = 5,
    RIS = 6,
    DECSC = 7,
    DECRC = 8,
    DECKPAM = 9,
    DECKPNM = 10,
    Vt52GraphicsOn = 11,
    Vt52GraphicsOff = 12,
    DECALN = 13,
    CUU = 14,
    CUD = 15,
    CUF = 16,
    CUB = 17,
    CUP = 18,
    ED = 19,
    EL = 20,
    TBC = 21,
    DECSET = 22,
    DECRST = 23,
    SGR = 24,
    DSR = 25,
    DECSTBM = 26,
    Answerback = 27,
    BEL = 28,
    HT = 29,
    LF = 30,
    CR = 31,
    LS1 = 32,
    LS0 = 33,
    XON = 34,
    XOFF = 35,
    Restart = 36,
    Ignore = 37,
    Vt52EnterAnsi = 38,
    Vt52CursorAddress = 39,
    IL = 40,
    DL = 41,
    ICH = 42,
    DCH = 43,
    ECH = 44,
    SS2 = 45,
    SS3 = 46,
    LS2 = 47,
    LS3 = 48,
    LS3R = 49,
    LS2R = 50,
    LS1R = 51,
    MC = 52,
    DecMC = 53,
    DECSED = 54,
    DECSEL = 55,
    DECSCL = 56,
    DECSCA = 57,
    S7C1T = 58,
    S8C1T = 59,
    ScsG0 = 60,
    ScsG1 = 61,
    ScsG2 = 62,
    ScsG3 = 63,
    ST = 64,
    SM = 65,
    RM = 66,
    DA2 = 67,
    DECSTR = 68,
    NUL = 69,
    Vt52PrintScreen = 70,
    Vt52PrintLine = 71,
    Vt52AutoPrintOn = 72,
    Vt52AutoPrintOff = 73,
    Vt52PrinterControllerOn = 74,
    Vt52PrinterControllerOff = 75,
    BS = 76,
    DECDHLTop = 77,
    DECDHLBottom = 78,
    DECSWL = 79,
    DECDWL = 80,
    ScrollUp = 81,
    ScrollDown = 82,
    CBT = 83,
    CHA = 84,
    VPA = 85,
    CNL = 86,
    CPL = 87,
    CharacterByCode = 88,
    CsiEqualsE = 89,
    CsiEqualsF = 90,
    CsiEqualsG = 91,
    CsiEqualsH = 92,
    CsiEqualsI = 93,
};

inline constexpr int kActionCount = 94;
// The highest id the engine's dispatcher performs.
inline constexpr Action kLastDispatchedAction = Action::CharacterByCode;

// One state per table, in the order the tables are listed.
enum class StateId : std::uint8_t {
    Vt100Ground,
    Vt100Esc,
    EscHash,
    EscLeftParen,
    EscRightParen,
    Vt100Csi,
    Vt100CsiQuestion,
    CsiQuote,
    Vt52Ground,
    Vt52Esc,
    Vt52EscY,
    Vt52EscSlash,
    Vt52EscBracket,
    Vt52EscBracketQuote,
    Vt220Ground,
    Vt220Esc,
    EscSpace,
    EscStar,
    EscPlus,
    Vt220Csi,
    Vt220CsiQuestion,
    CsiGreater,
    CsiBang,
    CsiApostrophe,
    Vt220CsiEquals,
    Dcs,
    DcsBar,
    DcsBarEsc,
    PcAnsiGround,
    PcAnsiEsc,
    EscQ,
    PcAnsiCsi,
    PcAnsiCsiEquals,
    ControlC0C1,
    CsiIgnore,
};

inline constexpr std::size_t kStateCount = 35;

// One table entry. The target is an action id, a collect kind or a state, as the flags say.
struct StateEntry {
    std::uint8_t match;    // the byte, or the low bound of a range
    std::uint8_t reserved; // always 0
    std::uint16_t flags;
    std::uint32_t target;

    constexpr Action action() const { return static_cast<Action>(target); }
    constexpr CollectKind collect_kind() const { return static_cast<CollectKind>(target); }
    constexpr StateId next_state() const { return static_cast<StateId>(target); }
    constexpr bool has(std::uint16_t flag) const { return (flags & flag) != 0; }
};
static_assert(sizeof(StateEntry) == 8);
static_assert(offsetof(StateEntry, flags) == 2 && offsetof(StateEntry, target) == 4);

} // namespace trmvue32
