// The 35 static state tables of the escape-sequence parser, one per state, and the two lookups
// that walk them: the table walk with ranges and any-byte entries, and the exact control lookup.
#pragma once

#include "state_entry.h"

#include <array>
#include <span>

namespace trmvue32 {

namespace table_rows {

// The three overloads widen enums of different underlying types into the one 32-bit target. Their
// numbers overlap: Print, Vt100Ground and Parameter are all 0, so a target means nothing until the
// entry's flags say which enum to cast it back to.
constexpr std::uint32_t id(Action a) {
    return static_cast<std::uint32_t>(a);
}
constexpr std::uint32_t id(StateId s) {
    return static_cast<std::uint32_t>(s);
}
constexpr std::uint32_t id(CollectKind k) {
    return static_cast<std::uint32_t>(k);
}

// An exact-byte row that ends the sequence. With Ignore as the action it still ends it, which is
// how a known but unsupported final byte is consumed.
constexpr StateEntry act(std::uint8_t c, Action a) {
    return {c, 0, TBL_ACT, id(a)};
}
constexpr StateEntry go(std::uint8_t c, StateId s) {
    return {c, 0, TBL_GOTO, id(s)};
}
// Collecting names no next state, so the same table also judges the byte that follows.
constexpr StateEntry collect(std::uint8_t c, CollectKind k) {
    return {c, 0, TBL_COLLECT, id(k)};
}
// The match byte 0 is a filler: the walk tests TBL_ANY before it compares bytes. It must not be
// 0xFF, which would end the walk at this row, and rows placed after this one are never reached.
constexpr StateEntry any_act(Action a) {
    return {0, 0, TBL_ANY | TBL_ACT, id(a)};
}

// A range is two entries: the opening one and the closing one carrying the same flags.
constexpr StateEntry act_from(std::uint8_t c, Action a) {
    return {c, 0, TBL_RANGE | TBL_ACT, id(a)};
}
// Must directly follow its act_from, because the walk takes the upper bound from the next row
// whatever that row is. The bound is inclusive.
constexpr StateEntry act_to(std::uint8_t c, Action a) {
    return {c, 0, TBL_RANGE_END | TBL_ACT, id(a)};
}
constexpr StateEntry collect_from(std::uint8_t c, CollectKind k) {
    return {c, 0, TBL_RANGE | TBL_COLLECT, id(k)};
}
constexpr StateEntry collect_to(std::uint8_t c, CollectKind k) {
    return {c, 0, TBL_RANGE_END | TBL_COLLECT, id(k)};
}
// Counted rows serve sequences with a fixed number of operand bytes: the action runs for each
// byte, and the sequence ends by count instead of by a final byte.
constexpr StateEntry counted_from(std::uint8_t c, Action a) {
    return {c, 0, TBL_RANGE | TBL_COUNTED, id(a)};
}
constexpr StateEntry counted_to(std::uint8_t c, Action a) {
    return {c, 0, TBL_RANGE_END | TBL_COUNTED, id(a)};
}

// Every table that uses this pair sends ' '..'?' to CsiIgnore and places it after its exact rows,
// since the first matching row wins.
constexpr StateEntry go_from(std::uint8_t c, StateId s) {
    return {c, 0, TBL_RANGE | TBL_GOTO, id(s)};
}
constexpr StateEntry go_to(std::uint8_t c, StateId s) {
    return {c, 0, TBL_RANGE_END | TBL_GOTO, id(s)};
}

// Its 0xFF stops the walk, so the byte 0xFF can only be matched through an any-byte row or as the
// upper bound of a range left open just before this row.
inline constexpr StateEntry end{kTableEnd, 0, 0, 0};

using enum Action;
using enum StateId;
// CollectKind is not opened with using enum like the other two, as its Ignore would clash with
// Action::Ignore. These aliases give the rows short names instead.
inline constexpr CollectKind Param = CollectKind::Parameter;
inline constexpr CollectKind Text = CollectKind::String;

// VT100 family ---------------------------------------------------------------------------------

inline constexpr StateEntry kVt100Ground[] = {
    go(0x1B, Vt100Esc),
    act_from(' ', Print),
    act_to('~', Print),
    end,
};

// The digits here are final bytes, not parameters: ESC 7 acts at once. Parameters are collected
// only after '[' has moved on to Vt100Csi.
inline constexpr StateEntry kVt100Esc[] = {
    act('D', IND),          act('E', NEL),     act('H', HTS),     act('M', RI),
    act('Z', DA),           act('c', RIS),     act('7', DECSC),   act('8', DECRC),
    act('=', DECKPAM),      act('>', DECKPNM), act('<', Ignore),  go('(', EscLeftParen),
    go(')', EscRightParen), go('#', EscHash),  go('[', Vt100Csi), end,
};

inline constexpr StateEntry kEscHash[] = {
    act('3', DECDHLTop), act('4', DECDHLBottom), act('5', DECSWL),
    act('6', DECDWL),    act('8', DECALN),       end,
};

// The byte after ESC ( names the character set, so whatever arrives goes to the action. Even a
// control byte matches here and does not reach the control table.
inline constexpr StateEntry kEscLeftParen[] = {any_act(ScsG0), end};
inline constexpr StateEntry kEscRightParen[] = {any_act(ScsG1), end};

// The closing ' '..'?' range overlaps the digits, ';', '"' and '?', so it has to stay last. With
// this order '5' (0x35) stops at the '0'..'9' row and is collected, while '$' (0x24) matches
// nothing earlier and leads to CsiIgnore. Moved to the front, the range would swallow every
// parameter.
inline constexpr StateEntry kVt100Csi[] = {
    act('A', CUU),
    act('B', CUD),
    act('C', CUF),
    act('D', CUB),
    act('H', CUP),
    act('J', ED),
    act('K', EL),
    act('L', IL),
    act('M', DL),
    act('P', DCH),
    act('X', Ignore),
    act('c', DA),
    act('f', CUP),
    act('g', TBC),
    act('h', SM),
    act('i', MC),
    act('l', RM),
    act('m', SGR),
    act('n', DSR),
    act('q', Ignore),
    act('r', DECSTBM),
    act('y', Ignore),
    act('@', ICH),
    go('"', CsiQuote),
    go('?', Vt100CsiQuestion),
    collect_from('0', Param),
    collect_to('9', Param),
    collect(';', Param),
    go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),
    end,
};

// The '?' prefix gives the same final bytes other actions: 'h' and 'l' become DECSET and DECRST
// instead of SM and RM, and 'i' becomes DecMC. A second '?' falls into the closing range and the
// sequence is ignored.
inline constexpr StateEntry kVt100CsiQuestion[] = {
    act('h', DECSET),         act('i', DecMC),
    act('l', DECRST),         act('n', DSR),
    collect_from('0', Param), collect_to('9', Param),
    collect(';', Param),      go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),    end,
};

// Shared by the VT100 and VT220 control sequences. Parameters come before the quote; a digit after
// it has no row of its own, so it falls into the range and the sequence is ignored.
inline constexpr StateEntry kCsiQuote[] = {
    act('q', DECSCA), act('p', DECSCL), go_from(' ', CsiIgnore), go_to('?', CsiIgnore), end,
};

// VT52 family ----------------------------------------------------------------------------------

inline constexpr StateEntry kVt52Ground[] = {
    go(0x1B, Vt52Esc),
    act_from(' ', Print),
    act_to('~', Print),
    end,
};

// Letters differ from the VT100 escape table: 'H' is CUP here but HTS there, and reverse index is
// 'I' instead of 'M'. Rows must not be copied between the two without checking each letter.
inline constexpr StateEntry kVt52Esc[] = {
    act('A', CUU),
    act('B', CUD),
    act('C', CUF),
    act('D', CUB),
    act('F', Vt52GraphicsOn),
    act('G', Vt52GraphicsOff),
    act('H', CUP),
    act('I', RI),
    act('J', ED),
    act('K', EL),
    act('V', Vt52PrintLine),
    act('W', Vt52PrinterControllerOn),
    act('X', Vt52PrinterControllerOff),
    act('Z', DA),
    act(']', Vt52PrintScreen),
    act('^', Vt52AutoPrintOn),
    act('_', Vt52AutoPrintOff),
    act('<', Vt52EnterAnsi),
    act('=', DECKPAM),
    act('>', DECKPNM),
    go('/', Vt52EscSlash),
    go('Y', Vt52EscY),
    go('[', Vt52EscBracket),
    end,
};

inline constexpr StateEntry kVt52EscY[] = {
    counted_from(' ', Vt52CursorAddress),
    counted_to('o', Vt52CursorAddress),
    end,
};

inline constexpr StateEntry kVt52EscSlash[] = {act('Z', Ignore), end};

// No final letter has a row here. The only way to an action is through '"', which leads to the
// DECSCA and DECSCL finals, so parameters are collected for those two alone.
inline constexpr StateEntry kVt52EscBracket[] = {
    collect_from('0', Param),
    collect_to('9', Param),
    collect(';', Param),
    go('"', Vt52EscBracketQuote),
    go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),
    end,
};

// Holds the same rows as kCsiQuote under a state of its own; a change to one usually concerns the
// other.
inline constexpr StateEntry kVt52EscBracketQuote[] = {
    act('q', DECSCA), act('p', DECSCL), go_from(' ', CsiIgnore), go_to('?', CsiIgnore), end,
};

// VT220 family ---------------------------------------------------------------------------------

// The last range is closed by the end marker: A0..FF.
inline constexpr StateEntry kVt220Ground[] = {
    go(0x1B, Vt220Esc),
    act_from(' ', Print),
    act_to('~', Print),
    go(0x90, Dcs),
    go(0x9B, Vt220Csi),
    act_from(0xA0, Print),
    end,
};

// Several rows are the 7-bit spellings of C1 controls, the letter being the C1 byte less 0x40: 'D'
// (0x44) stands for 0x84, '[' (0x5B) for 0x9B and 'P' (0x50) for 0x90. Their actions have to agree
// with the 8-bit forms in kControlC0C1 and kVt220Ground.
inline constexpr StateEntry kVt220Esc[] = {
    go('[', Vt220Csi),     act('7', DECSC),        act('8', DECRC),
    act('=', DECKPAM),     act('>', DECKPNM),      act('<', Ignore),
    act('D', IND),         act('E', NEL),          act('H', HTS),
    act('M', RI),          act('N', SS2),          act('O', SS3),
    act('Z', DA),          act('c', RIS),          act('n', LS2),
    act('o', LS3),         act('|', LS3R),         act('}', LS2R),
    act('~', LS1R),        go(' ', EscSpace),      go('#', EscHash),
    go('(', EscLeftParen), go(')', EscRightParen), go('*', EscStar),
    go('+', EscPlus),      go('P', Dcs),           end,
};

inline constexpr StateEntry kEscSpace[] = {act('F', S7C1T), act('G', S8C1T), end};
inline constexpr StateEntry kEscStar[] = {any_act(ScsG2), end};
inline constexpr StateEntry kEscPlus[] = {any_act(ScsG3), end};

// The prefixes and intermediates with states of their own all lie within 0x20..0x3F, so their rows
// must precede the closing range. '<' (0x3C) has none and goes to CsiIgnore. Unlike in kVt100Csi,
// 'X' performs ECH here.
inline constexpr StateEntry kVt220Csi[] = {
    collect_from('0', Param),
    collect_to('9', Param),
    collect(';', Param),
    act('H', CUP),
    act('m', SGR),
    act('A', CUU),
    act('B', CUD),
    act('C', CUF),
    act('D', CUB),
    act('J', ED),
    act('K', EL),
    act('L', IL),
    act('M', DL),
    act('P', DCH),
    act('X', ECH),
    act('c', DA),
    act('f', CUP),
    act('g', TBC),
    act('h', SM),
    act('i', MC),
    act('l', RM),
    act('n', DSR),
    act('r', DECSTBM),
    act('y', Ignore),
    act('@', ICH),
    go('!', CsiBang),
    go('"', CsiQuote),
    go('\'', CsiApostrophe),
    go('>', CsiGreater),
    go('?', Vt220CsiQuestion),
    go('=', Vt220CsiEquals),
    go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),
    end,
};

// Adds to the VT100 form the selective erases: 'J' and 'K' after '?' are DECSED and DECSEL instead
// of ED and EL.
inline constexpr StateEntry kVt220CsiQuestion[] = {
    collect_from('0', Param), collect_to('9', Param),  collect(';', Param),   act('h', DECSET),
    act('l', DECRST),         act('i', DecMC),         act('n', DSR),         act('J', DECSED),
    act('K', DECSEL),         go_from(' ', CsiIgnore), go_to('?', CsiIgnore), end,
};

// In ESC [ > 0 c the '0' is collected and 'c' performs DA2, where the same final without '>' would
// perform DA.
inline constexpr StateEntry kCsiGreater[] = {
    act('c', DA2),
    collect_from('0', Param),
    collect_to('9', Param),
    collect(';', Param),
    go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),
    end,
};

inline constexpr StateEntry kCsiBang[] = {
    act('p', DECSTR),
    go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),
    end,
};
inline constexpr StateEntry kCsiApostrophe[] = {
    act('z', Ignore),
    go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),
    end,
};

// The actions for 'E' to 'I' have ids 89 to 93, above kLastDispatchedAction (88), so these
// sequences are recognised and consumed without any effect. kPcAnsiCsiEquals holds the same rows.
inline constexpr StateEntry kVt220CsiEquals[] = {
    act('C', Ignore),     act('E', CsiEqualsE),    act('F', CsiEqualsF),     act('G', CsiEqualsG),
    act('H', CsiEqualsH), act('I', CsiEqualsI),    collect_from('0', Param), collect_to('9', Param),
    collect(';', Param),  go_from(' ', CsiIgnore), go_to('?', CsiIgnore),    end,
};

// Parameters before the '|' are collected as numbers; after it, the bytes are text for the string
// collector.
inline constexpr StateEntry kDcs[] = {
    go('|', DcsBar), collect_from('0', Param), collect_to('9', Param), collect(';', Param), end,
};

// Three separate ranges admit hex digits only, leaving out the bytes between them such as ':' or
// 'G'. ESC needs its row here because the control table would turn it into Restart, and 0x9C needs
// one because there it is merely ignored.
inline constexpr StateEntry kDcsBar[] = {
    collect_from('0', Text),
    collect_to('9', Text),
    collect_from('A', Text),
    collect_to('F', Text),
    collect_from('a', Text),
    collect_to('f', Text),
    collect(';', Text),
    collect('/', Text),
    go(0x1B, DcsBarEsc),
    act(0x9C, ST),
    end,
};

// Second half of the two-byte terminator. Both '\' and '/' end the string exactly as the single
// byte 0x9C does.
inline constexpr StateEntry kDcsBarEsc[] = {act('\\', ST), act('/', ST), end};

// PC ANSI family -------------------------------------------------------------------------------

inline constexpr StateEntry kPcAnsiGround[] = {
    go(0x1B, PcAnsiEsc),
    act_from(' ', Print),
    act_to('~', Print),
    end,
};

inline constexpr StateEntry kPcAnsiEsc[] = {
    go('[', PcAnsiCsi), act('7', DECSC), act('8', DECRC), go('Q', EscQ), end,
};

// No row acts or changes state, so printable text never ends the string through this table. A
// control byte has no row here and is left to the control table, where ESC, for one, is Restart.
inline constexpr StateEntry kEscQ[] = {collect_from(' ', Text), collect_to('~', Text), end};

// Some finals share an action, such as 'a' with 'C' and 'e' with 'B', while 'g' is CharacterByCode
// and not the TBC of the VT tables. '?' has no state here: in ESC [ ? 2 5 h it leads to CsiIgnore,
// which drops "25" and ends at 'h' with nothing performed.
inline constexpr StateEntry kPcAnsiCsi[] = {
    collect_from('0', Param),
    collect_to('9', Param),
    collect(';', Param),
    act('A', CUU),
    act('B', CUD),
    act('C', CUF),
    act('D', CUB),
    act('E', CNL),
    act('F', CPL),
    act('G', CHA),
    act('H', CUP),
    act('J', ED),
    act('K', EL),
    act('L', IL),
    act('M', DL),
    act('P', DCH),
    act('S', ScrollUp),
    act('T', ScrollDown),
    act('X', ECH),
    act('Z', CBT),
    act('a', CUF),
    act('c', DA),
    act('d', VPA),
    act('e', CUD),
    act('f', CUP),
    act('g', CharacterByCode),
    act('h', SM),
    act('i', MC),
    act('l', RM),
    act('m', SGR),
    act('\'', CHA),
    act('@', ICH),
    go('=', PcAnsiCsiEquals),
    go_from(' ', CsiIgnore),
    go_to('?', CsiIgnore),
    end,
};

inline constexpr StateEntry kPcAnsiCsiEquals[] = {
    act('C', Ignore),     act('E', CsiEqualsE),    act('F', CsiEqualsF),     act('G', CsiEqualsG),
    act('H', CsiEqualsH), act('I', CsiEqualsI),    collect_from('0', Param), collect_to('9', Param),
    collect(';', Param),  go_from(' ', CsiIgnore), go_to('?', CsiIgnore),    end,
};

// A control sequence no state of the family knows: its parameter and intermediate bytes are
// passed over up to its final byte, which ends it, so that none of it is drawn. Every control
// sequence state leads here with the bytes 0x20..0x3F it has no entry of its own for.
inline constexpr StateEntry kCsiIgnore[] = {
    collect_from(' ', CollectKind::Ignore),
    collect_to('?', CollectKind::Ignore),
    act_from('@', Ignore),
    act_to('~', Ignore),
    end,
};

// C0 and C1 controls: looked up when the current state has no entry; exact bytes only.
inline constexpr StateEntry kControlC0C1[] = {
    act(0x00, NUL),
    act(0x05, Answerback),
    act(0x07, BEL),
    act(0x08, BS),
    act(0x09, HT),
    act(0x0A, LF),
    act(0x0B, LF),
    act(0x0C, LF),
    act(0x0D, CR),
    act(0x0E, LS1),
    act(0x0F, LS0),
    act(0x11, XON),
    act(0x13, XOFF),
    act(0x18, Restart),
    act(0x1A, Restart),
    act(0x1B, Restart),
    act(0x84, IND),
    act(0x85, NEL),
    act(0x88, HTS),
    act(0x8D, RI),
    act(0x8E, SS2),
    act(0x8F, SS3),
    act(0x90, Restart),
    act(0x9B, Restart),
    act(0xF0, Answerback),
    act(0x01, Ignore),
    act(0x02, Ignore),
    act(0x03, Ignore),
    act(0x04, Ignore),
    act(0x06, Ignore),
    act(0x10, Ignore),
    act(0x12, Ignore),
    act(0x14, Ignore),
    act(0x15, Ignore),
    act(0x16, Ignore),
    act(0x17, Ignore),
    act(0x19, Ignore),
    act(0x1C, Ignore),
    act(0x1D, Ignore),
    act(0x1E, Ignore),
    act(0x1F, Ignore),
    act(0x7F, Ignore),
    act(0x80, Ignore),
    act(0x81, Ignore),
    act(0x82, Ignore),
    act(0x83, Ignore),
    act(0x86, Ignore),
    act(0x87, Ignore),
    act(0x89, Ignore),
    act(0x8A, Ignore),
    act(0x8B, Ignore),
    act(0x8C, Ignore),
    act(0x91, Ignore),
    act(0x92, Ignore),
    act(0x93, Ignore),
    act(0x94, Ignore),
    act(0x95, Ignore),
    act(0x96, Ignore),
    act(0x97, Ignore),
    act(0x98, Ignore),
    act(0x99, Ignore),
    act(0x9A, Ignore),
    act(0x9C, Ignore),
    act(0x9D, Ignore),
    act(0x9E, Ignore),
    act(0x9F, Ignore),
    end,
};

} // namespace table_rows

// Indexed by StateId.
inline constexpr std::array<std::span<const StateEntry>, kStateCount> kStateTables = {
    table_rows::kVt100Ground,
    table_rows::kVt100Esc,
    table_rows::kEscHash,
    table_rows::kEscLeftParen,
    table_rows::kEscRightParen,
    table_rows::kVt100Csi,
    table_rows::kVt100CsiQuestion,
    table_rows::kCsiQuote,
    table_rows::kVt52Ground,
    table_rows::kVt52Esc,
    table_rows::kVt52EscY,
    table_rows::kVt52EscSlash,
    table_rows::kVt52EscBracket,
    table_rows::kVt52EscBracketQuote,
    table_rows::kVt220Ground,
    table_rows::kVt220Esc,
    table_rows::kEscSpace,
    table_rows::kEscStar,
    table_rows::kEscPlus,
    table_rows::kVt220Csi,
    table_rows::kVt220CsiQuestion,
    table_rows::kCsiGreater,
    table_rows::kCsiBang,
    table_rows::kCsiApostrophe,
    table_rows::kVt220CsiEquals,
    table_rows::kDcs,
    table_rows::kDcsBar,
    table_rows::kDcsBarEsc,
    table_rows::kPcAnsiGround,
    table_rows::kPcAnsiEsc,
    table_rows::kEscQ,
    table_rows::kPcAnsiCsi,
    table_rows::kPcAnsiCsiEquals,
    table_rows::kControlC0C1,
    table_rows::kCsiIgnore,
};

// The cast is unchecked, so the array must keep the order of StateId. Two swapped rows would still
// compile, and a row missing at the end would become an empty span in which no byte is found.
constexpr std::span<const StateEntry> state_table(StateId state) {
    return kStateTables[static_cast<std::size_t>(state)];
}

// Walks a table in order: an any-byte entry matches everything, a range entry matches from its
// byte to the byte of the entry after it (which is otherwise tested as a plain entry), any
// other entry matches its byte. The walk stops at the end marker.
// The walk's answer as a position in the table, -1 for none.
constexpr int find_entry_position(std::span<const StateEntry> table, std::uint8_t byte) {
    // The size test comes first so that a table without an end marker, or an empty one, is not
    // read past its end.
    for (std::size_t i = 0; i < table.size() && table[i].match != kTableEnd; ++i) {
        const StateEntry& entry = table[i];
        if (entry.has(TBL_ANY)) return static_cast<int>(i);
        // The bound comes from the next row even if that is the end marker. In kVt220Ground the
        // row 0xA0 is followed by 0xFF, so 0xC1 passes as 0xA0 <= 0xC1 <= 0xFF and is printed.
        if (entry.has(TBL_RANGE)) {
            // A range left open by a table's author would otherwise run past its end.
            const std::uint8_t high = i + 1 < table.size() ? table[i + 1].match : entry.match;
            // The opening row is the answer for the whole range, so its flags and target are the
            // ones that count; the closing row lends only its byte.
            if (entry.match <= byte && byte <= high) return static_cast<int>(i);
            // The closing row is visited next as a plain entry, which does no harm: its byte
            // already belonged to the range. For ';' against '0'..'9', the range fails, '9'
            // differs, and the ';' row after them matches.
            continue;
        }
        if (entry.match == byte) return static_cast<int>(i);
    }
    return -1;
}

// The pointer refers into the table passed in, so it lives as long as that table does; null means
// that no row matched.
constexpr const StateEntry* find_entry(std::span<const StateEntry> table, std::uint8_t byte) {
    const int position = find_entry_position(table, byte);
    return position < 0 ? nullptr : &table[static_cast<std::size_t>(position)];
}

// The control table compares bytes exactly: neither ranges nor any-byte entries apply there.
constexpr const StateEntry* find_control(std::uint8_t byte) {
    for (const StateEntry& entry : table_rows::kControlC0C1) {
        // The loop also visits the end marker. Without this break the byte 0xFF would match it and
        // return an entry with no flags.
        if (entry.match == kTableEnd) break;
        if (entry.match == byte) return &entry;
    }
    // The table has a row for every byte of 0x00..0x1F and 0x7F..0x9F, and for 0xF0, so null is
    // left for the other bytes, the printable ones among them.
    return nullptr;
}

} // namespace trmvue32
