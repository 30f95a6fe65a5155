// The shape of the state tables (entry counts, end markers, range pairs, target kinds) and the
// table walk's matching rules on the shipped tables.
#include "state_tables.h"

#include <gtest/gtest.h>

namespace trmvue32 {
namespace {

// Checks the emulator's state tables in two ways: by looking at their entries directly and by
// running the lookup functions over them. The first three tests hold the tables to the layout the
// walk depends on: entry counts, a closing end marker, targets valid for their flags and properly
// paired ranges. The fourth feeds chosen bytes through find_entry and compares the flags and
// target of the entry it returns. The last uses a small malformed table to pin down matching rules
// that well-formed tables cannot show. The tests share only constant data, so their order does not
// matter.
struct TableSize {
    StateId state;
    std::size_t entries; // without the end marker; a range counts as its two entries
};

constexpr TableSize kTableSizes[] = {
    {StateId::Vt100Ground, 3},
    {StateId::Vt100Esc, 15},
    {StateId::EscHash, 5},
    {StateId::EscLeftParen, 1},
    {StateId::EscRightParen, 1},
    {StateId::Vt100Csi, 30},
    {StateId::Vt100CsiQuestion, 9},
    {StateId::CsiQuote, 4},
    {StateId::Vt52Ground, 3},
    {StateId::Vt52Esc, 23},
    {StateId::Vt52EscY, 2},
    {StateId::Vt52EscSlash, 1},
    {StateId::Vt52EscBracket, 6},
    {StateId::Vt52EscBracketQuote, 4},
    {StateId::Vt220Ground, 6},
    {StateId::Vt220Esc, 26},
    {StateId::EscSpace, 2},
    {StateId::EscStar, 1},
    {StateId::EscPlus, 1},
    {StateId::Vt220Csi, 33},
    {StateId::Vt220CsiQuestion, 11},
    {StateId::CsiGreater, 6},
    {StateId::CsiBang, 3},
    {StateId::CsiApostrophe, 3},
    {StateId::Vt220CsiEquals, 11},
    {StateId::Dcs, 4},
    {StateId::DcsBar, 10},
    {StateId::DcsBarEsc, 2},
    {StateId::PcAnsiGround, 3},
    {StateId::PcAnsiEsc, 4},
    {StateId::EscQ, 2},
    {StateId::PcAnsiCsi, 35},
    {StateId::PcAnsiCsiEquals, 11},
    {StateId::ControlC0C1, 66},
    {StateId::CsiIgnore, 4},
};
// Adding a state without adding its row above stops the build here, so a new table cannot go
// uncounted.
static_assert(std::size(kTableSizes) == kStateCount);

TEST(EscapeStateTables, EveryTableHasItsEntriesAndOneEndMarker) {
    for (const TableSize& size : kTableSizes) {
        const auto table = state_table(size.state);
        SCOPED_TRACE(static_cast<int>(size.state));
        // The extra one is the end marker. The assertion leaves the test on a mismatch, so back()
        // below is not reached on an empty table.
        ASSERT_EQ(table.size(), size.entries + 1);
        EXPECT_EQ(table.back().match, kTableEnd);
        // Writing the bound as i + 1 leaves out the end marker and also avoids the unsigned wrap
        // that size() - 1 would give for an empty table.
        for (std::size_t i = 0; i + 1 < table.size(); ++i) {
            // An end marker in the middle would hide the entries after it, since the walk stops at
            // the first one.
            EXPECT_NE(table[i].match, kTableEnd) << "entry " << i;
            EXPECT_EQ(table[i].reserved, 0) << "entry " << i;
        }
    }
}

// The meaning of a target depends on the entry's flags: a state number for TBL_GOTO, an action for
// TBL_ACT and TBL_COUNTED, a collect kind for TBL_COLLECT. Each is held to its own limit.
TEST(EscapeStateTables, TargetsFitTheirKindAndRangesArePaired) {
    for (std::size_t s = 0; s < kStateCount; ++s) {
        const auto table = kStateTables[s];
        SCOPED_TRACE(s);
        for (std::size_t i = 0; i + 1 < table.size(); ++i) {
            const StateEntry& entry = table[i];
            if (entry.has(TBL_GOTO)) {
                EXPECT_LT(entry.target, kStateCount) << i;
            }
            if (entry.has(TBL_ACT) || entry.has(TBL_COUNTED)) {
                EXPECT_LT(entry.target, unsigned(kActionCount)) << i;
            }
            if (entry.has(TBL_COLLECT)) {
                // The engine's Collect ends the sequence for kind 4 and above, so 3 is the highest
                // kind a table may name.
                EXPECT_LE(entry.target, 3u) << i;
            }
            if (!entry.has(TBL_RANGE)) continue;
            // In bounds, because the loop stops one short of the end marker.
            const StateEntry& close = table[i + 1];
            if (close.match == kTableEnd) {
                // Only the VT220 ground's high half runs to the end marker.
                EXPECT_EQ(s, static_cast<std::size_t>(StateId::Vt220Ground));
                // The end marker is not a paired closing entry, so the comparisons below do not
                // apply to it.
                continue;
            }
            EXPECT_TRUE(close.has(TBL_RANGE_END)) << i;
            // With the two range flags masked off both halves must agree: TBL_ACT | TBL_RANGE
            // needs TBL_ACT | TBL_RANGE_END, both leaving TBL_ACT.
            EXPECT_EQ(close.flags & ~TBL_RANGE_END, entry.flags & ~TBL_RANGE) << i;
            EXPECT_EQ(close.target, entry.target) << i;
            // The bounds must rise strictly; a range whose close lies below its opening byte
            // matches nothing between them.
            EXPECT_LT(entry.match, close.match) << i;
        }
    }
}

TEST(EscapeStateTables, ControlTableActsOnControlsOnly) {
    for (const StateEntry& entry : table_rows::kControlC0C1) {
        if (entry.match == kTableEnd) break;
        // Exact equality also rules out range and any-byte flags, which a lookup by exact byte
        // would have no use for.
        EXPECT_EQ(entry.flags, TBL_ACT) << int(entry.match);
        // 0x7F is left out of the printable span, so DEL counts as a control here.
        const bool printable = entry.match >= 0x20 && entry.match < 0x7F;
        const bool high = entry.match >= 0xA0 && entry.match != 0xF0;
        EXPECT_FALSE(printable || high) << int(entry.match);
    }
    // The control lookup compares exact bytes: nothing printable, nothing in A0..FF but F0.
    for (int byte = 0; byte < 256; ++byte) {
        const StateEntry* entry = find_control(std::uint8_t(byte));
        // This accepts 32 bytes below 0x20, 33 from 0x7F to 0x9F, and 0xF0: 66 in all, the entry
        // count listed above for ControlC0C1.
        const bool expected = byte < 0x20 || (byte >= 0x7F && byte < 0xA0) || byte == 0xF0;
        EXPECT_EQ(entry != nullptr, expected) << byte;
    }
}

struct Lookup {
    StateId state;
    std::uint8_t byte;
    std::uint16_t flags; // 0: not found
    std::uint32_t target;
};

// Actions, collect kinds and states share one numeric target field, so the enum values are cast
// before they are compared.
constexpr auto act = [](Action a) { return static_cast<std::uint32_t>(a); };
constexpr auto kind = [](CollectKind k) { return static_cast<std::uint32_t>(k); };

// A hit inside a range reports the opening entry, even at the upper bound: '~' in Vt220Ground
// expects TBL_RANGE, not TBL_RANGE_END. Misses just outside a bound, such as 'p' after 'o' in
// Vt52EscY, show where a range stops.
const Lookup kLookups[] = {
    // Range bounds, both included, and the end marker closing the VT220 ground's high half.
    {StateId::Vt220Ground, 0x1F, 0, 0},
    {StateId::Vt220Ground, ' ', TBL_ACT | TBL_RANGE, act(Action::Print)},
    {StateId::Vt220Ground, '~', TBL_ACT | TBL_RANGE, act(Action::Print)},
    {StateId::Vt220Ground, 0x7F, 0, 0},
    {StateId::Vt220Ground, 0x9F, 0, 0},
    {StateId::Vt220Ground, 0xA0, TBL_ACT | TBL_RANGE, act(Action::Print)},
    {StateId::Vt220Ground, 0xFF, TBL_ACT | TBL_RANGE, act(Action::Print)},
    {StateId::Vt220Ground, 0x9B, TBL_GOTO, static_cast<std::uint32_t>(StateId::Vt220Csi)},
    {StateId::Vt100Ground, 0xA0, 0, 0},
    {StateId::Vt100Ground, 0xFF, 0, 0},
    {StateId::PcAnsiGround, 0xF0, 0, 0},
    {StateId::Vt52EscY, ' ', TBL_COUNTED | TBL_RANGE, act(Action::Vt52CursorAddress)},
    {StateId::Vt52EscY, 'o', TBL_COUNTED | TBL_RANGE, act(Action::Vt52CursorAddress)},
    {StateId::Vt52EscY, 'p', 0, 0},
    // Any-byte entries take controls and the end marker's byte too.
    {StateId::EscLeftParen, 0x00, TBL_ANY | TBL_ACT, act(Action::ScsG0)},
    {StateId::EscStar, 0xFF, TBL_ANY | TBL_ACT, act(Action::ScsG2)},
    {StateId::DcsBar, 'F', TBL_COLLECT | TBL_RANGE, kind(CollectKind::String)},
    {StateId::DcsBar, 'g', 0, 0},
    {StateId::DcsBar, 0x9C, TBL_ACT, act(Action::ST)},
    {StateId::Vt100Csi, '5', TBL_COLLECT | TBL_RANGE, kind(CollectKind::Parameter)},
    // A parameter or intermediate byte a control sequence state has no entry for leads to the
    // state that passes over the unknown sequence; its final bytes end it.
    {StateId::Vt100Csi, ':', TBL_GOTO | TBL_RANGE, static_cast<std::uint32_t>(StateId::CsiIgnore)},
    {StateId::PcAnsiCsi, '?', TBL_GOTO | TBL_RANGE, static_cast<std::uint32_t>(StateId::CsiIgnore)},
    {StateId::Vt220CsiQuestion, '$', TBL_GOTO | TBL_RANGE,
     static_cast<std::uint32_t>(StateId::CsiIgnore)},
    {StateId::Vt220CsiQuestion, 'h', TBL_ACT, act(Action::DECSET)},
    {StateId::CsiIgnore, '<', TBL_COLLECT | TBL_RANGE, kind(CollectKind::Ignore)},
    {StateId::CsiIgnore, '@', TBL_ACT | TBL_RANGE, act(Action::Ignore)},
    {StateId::CsiIgnore, '~', TBL_ACT | TBL_RANGE, act(Action::Ignore)},
    {StateId::CsiIgnore, 0x7F, 0, 0},
    {StateId::CsiIgnore, 0x1B, 0, 0},
    {StateId::Vt100Csi, 'X', TBL_ACT, act(Action::Ignore)},
    {StateId::Vt220Csi, 'X', TBL_ACT, act(Action::ECH)},
    {StateId::PcAnsiCsi, '\'', TBL_ACT, act(Action::CHA)},
};

TEST(EscapeStateTables, WalkFindsTheEntryForEachByte) {
    for (const Lookup& lookup : kLookups) {
        SCOPED_TRACE(::testing::Message() << "state " << int(lookup.state) << " byte 0x" << std::hex
                                          << int(lookup.byte));
        const StateEntry* entry = find_entry(state_table(lookup.state), lookup.byte);
        // A miss has no entry to compare, so the row's target is ignored.
        if (lookup.flags == 0) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        // Must be an assertion that leaves the test, since the next lines dereference the entry.
        ASSERT_NE(entry, nullptr);
        // The whole flag word is compared, which shows which entry won as well as that one
        // matched.
        EXPECT_EQ(entry->flags, lookup.flags);
        EXPECT_EQ(entry->target, lookup.target);
    }
}

TEST(EscapeStateTables, WalkTestsARangesClosingEntryOnItsOwnAndStopsAtTheEnd) {
    // A closing entry below its opening byte still matches its own byte when the range fails.
    constexpr StateEntry odd[] = {
        {'m', 0, TBL_RANGE | TBL_ACT, 1},
        {'a', 0, TBL_RANGE_END | TBL_ACT, 2},
        {kTableEnd, 0, 0, 0},
        {'z', 0, TBL_ACT, 3},
    };
    // 'a' (0x61) is below 'm' (0x6D), so the range holds no byte; the walk then tries the closing
    // entry alone and returns target 2.
    ASSERT_NE(find_entry(odd, 'a'), nullptr);
    EXPECT_EQ(find_entry(odd, 'a')->target, 2u);
    // An opening entry does not match its own byte alone: 'm' reaches the lower bound but lies
    // above the upper one, 'a'.
    EXPECT_EQ(find_entry(odd, 'm'), nullptr);
    // The 'z' entry stands behind the end marker, so the walk never gets to it.
    EXPECT_EQ(find_entry(odd, 'z'), nullptr);
}

} // namespace
} // namespace trmvue32
