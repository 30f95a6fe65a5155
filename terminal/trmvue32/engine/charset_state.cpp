// Designation, invocation and single shifts of the VT character sets, and the display mapping.
#include "charset_state.h"

#include <cstdio>

namespace trmvue32 {

namespace {

struct FinalByteTable {
    unsigned char final_byte;
    int table;
};

// The final bytes of SCS and the host-to-PC table each designates; `<` is decided apart.
constexpr std::array<FinalByteTable, 15> kDesignations = {{
    {'B', 0},
    {'0', 2},
    {'A', 3},
    {'4', 4},
    {'5', 5},
    {'C', 5},
    {'R', 6},
    {'Q', 7},
    {'K', 8},
    {'Y', 9},
    {'6', 10},
    {'E', 10},
    {'Z', 11},
    {'7', 12},
    {'H', 12},
}};

// Indexed by national set 1..14.
constexpr std::array<int, 15> kNationalTables = {-1, 3,  6,  7,  10, 5, 8, 4,
                                                 9,  13, 13, 12, 10, 6, 11};

} // namespace

int national_set_table(int national_set) {
    if (national_set < 1 || national_set > 14) return -1;
    return kNationalTables[static_cast<std::size_t>(national_set)];
}

bool is_multinational(int national_set) {
    return national_set == 0 || national_set == 15 || national_set == 16;
}

void CharsetState::load_for_national_set(int national_set) {
    checked_table_ = nullptr; // the tables may have been read again
    const int table = national_set_table(national_set);
    if (table < 0) {
        g_.fill(kTableAscii);
        halves_.gl_table = kTableAscii;
        halves_.gr_table = national_set == 16 ? kTableSecondSupplemental : kTableSupplemental;
    } else {
        g_.fill(table);
        halves_.gl_table = table;
        halves_.gr_table = table;
    }
    halves_.gl_index = 0;
    halves_.gr_index = kGrNational;
    saved_ = halves_;
    power_on_ = halves_;
    single_shift_ = 0;
    pending_trail_ = false;
    loaded_ = true;
}

void CharsetState::reset() {
    checked_table_ = nullptr;
    halves_.gl_table = kTableAscii;
    halves_.gr_table = kTableSupplemental;
    g_[0] = kTableAscii;
    g_[1] = kTableAscii;
    halves_.gl_index = 0;
    halves_.gr_index = kGrNational;
    single_shift_ = 0;
}

bool CharsetState::designate(int set, unsigned char final_byte, bool vt220, int national_set) {
    if (set < 0 || set > 3 || (set >= 2 && !vt220)) return false;
    int table = -1;
    if (final_byte == '<') {
        table = !vt220               ? kTableAscii
                : national_set == 16 ? kTableSecondSupplemental
                                     : kTableSupplemental;
    } else {
        for (const FinalByteTable& entry : kDesignations)
            if (entry.final_byte == final_byte) table = entry.table;
    }
    // An unknown final byte leaves everything as it was, the special-graphics flag too.
    if (table < 0) return false;
    special_graphics_ = final_byte == '0';
    g_[static_cast<std::size_t>(set)] = table;
    // A set already invoked takes its new table at once, wherever it is invoked.
    if (halves_.gl_index == set) halves_.gl_table = table;
    if (halves_.gr_index == set) halves_.gr_table = table;

    char line[32];
    std::snprintf(line, sizeof line, "\n[Loading G%d with %c set]\n", set, final_byte);
    sinks_.capture->charset_trace(line);
    return true;
}

void CharsetState::trace_invoke(int set, char half) {
    char line[32];
    std::snprintf(line, sizeof line, "\n[Invoking G%d into G%c]\n", set, half);
    sinks_.capture->charset_trace(line);
}

void CharsetState::invoke_gl(int set) {
    set &= 3;
    halves_.gl_table = g_[static_cast<std::size_t>(set)];
    halves_.gl_index = set;
    trace_invoke(set, 'L');
}

void CharsetState::invoke_gr(int set) {
    set &= 3;
    halves_.gr_table = g_[static_cast<std::size_t>(set)];
    halves_.gr_index = set;
    trace_invoke(set, 'R');
}

void CharsetState::single_shift(int set) {
    single_shift_ = set & 3;
    trace_invoke(single_shift_, 'L');
}

unsigned char CharsetState::lookup(int table, unsigned char code) const {
    const std::span<const std::uint8_t> entries = sinks_.charset->host_to_pc_table(table);
    // A missing table shows the byte as it came.
    if (entries.size() < 128) return code;
    return entries[code & 0x7F];
}

unsigned char CharsetState::map(unsigned char x, bool vt220) {
    if (sinks_.view->double_byte_display()) {
        if (!special_graphics_) return x;
        if (pending_trail_) {
            pending_trail_ = false;
            return x;
        }
        if (sinks_.charset->is_lead_byte(x)) {
            pending_trail_ = true;
            return x;
        }
        // Such fonts keep their line-drawing glyphs in the cells 0x01..0x0F.
        if (x >= 0x6A && x <= 0x78) return static_cast<unsigned char>(x - 0x69);
        return x;
    }
    if (x < 0x20) return x;
    if (x >= 0x80 && x <= 0x9F) return vt220 ? x : static_cast<unsigned char>(x & 0x7F);
    if (!loaded_) return x;
    if (x >= 0xA0) {
        if (vt220) return lookup(halves_.gr_table, static_cast<unsigned char>(x - 0x80));
        x = static_cast<unsigned char>(x - 0x80);
    }
    if (single_shift_ == 0) return lookup(halves_.gl_table, x);
    const int table = g_[static_cast<std::size_t>(single_shift_)];
    single_shift_ = 0;
    return lookup(table, x);
}

// ASCII in GL maps every character to itself: runs then go to the screen as they came. The
// answer is kept for the table last asked about until the sets are loaded or reset again.
bool CharsetState::prints_unchanged(std::span<const std::uint8_t> table) {
    if (table.data() != checked_table_) {
        checked_table_ = table.data();
        table_unchanged_ = true;
        for (std::size_t c = 0x20; c < 0x7F; ++c)
            if (table[c] != c) table_unchanged_ = false;
    }
    return table_unchanged_;
}

bool CharsetState::maps_runs_unchanged() {
    if (sinks_.view->double_byte_display()) return false;
    if (!loaded_) return true;
    const std::span<const std::uint8_t> table = sinks_.charset->host_to_pc_table(halves_.gl_table);
    return table.size() < 128 || prints_unchanged(table);
}

CharsetState::RunMap CharsetState::map_run(std::span<const unsigned char> bytes, unsigned char* out,
                                           bool vt220) {
    if (sinks_.view->double_byte_display()) return RunMap::refused;
    if (!loaded_) return RunMap::unchanged;
    std::size_t at = 0;
    if (single_shift_ != 0 && !bytes.empty()) out[at++] = map(bytes[0], vt220);
    const std::span<const std::uint8_t> table = sinks_.charset->host_to_pc_table(halves_.gl_table);
    if (table.size() < 128) {
        // A missing table shows the bytes as they came.
        if (at == 0) return RunMap::unchanged;
        for (; at < bytes.size(); ++at) out[at] = bytes[at];
        return RunMap::mapped;
    }
    if (at == 0 && prints_unchanged(table)) return RunMap::unchanged;
    for (; at < bytes.size(); ++at) out[at] = table[bytes[at] & 0x7F];
    return RunMap::mapped;
}

} // namespace trmvue32
