// The character tables themselves. Every byte on the PC side is a Windows (1252) character; the
// line-drawing cells of the special graphics set are the codes 141-155 that the terminal's faces
// draw as lines.
#include "national_tables.h"

#include "oem_tables.h"

#include <initializer_list>

namespace trmvue32 {

namespace {

struct Replacement {
    std::uint8_t host; // 7-bit code the set replaces
    std::uint8_t pc;   // the Windows character shown for it
};

struct NationalSet {
    int host_table;
    int pc_table;
    std::initializer_list<Replacement> replacements;
};

// The national replacement sets: only the codes a set gives another character are listed.
const NationalSet kNationalSets[] = {
    // British
    {3, 1, {{'#', 0xA3}}},
    // Dutch (the ij ligature is shown as y diaeresis, its nearest Windows character)
    {4,
     2,
     {{'#', 0xA3},
      {'@', 0xBE},
      {'[', 0xFF},
      {'\\', 0xBD},
      {']', '|'},
      {'{', 0xA8},
      {'|', 0x83},
      {'}', 0xBC},
      {'~', 0xB4}}},
    // Finnish
    {5,
     3,
     {{'[', 0xC4},
      {'\\', 0xD6},
      {']', 0xC5},
      {'^', 0xDC},
      {'`', 0xE9},
      {'{', 0xE4},
      {'|', 0xF6},
      {'}', 0xE5},
      {'~', 0xFC}}},
    // French
    {6,
     4,
     {{'#', 0xA3},
      {'@', 0xE0},
      {'[', 0xB0},
      {'\\', 0xE7},
      {']', 0xA7},
      {'{', 0xE9},
      {'|', 0xF9},
      {'}', 0xE8},
      {'~', 0xA8}}},
    // French Canadian
    {7,
     5,
     {{'@', 0xE0},
      {'[', 0xE2},
      {'\\', 0xE7},
      {']', 0xEA},
      {'^', 0xEE},
      {'`', 0xF4},
      {'{', 0xE9},
      {'|', 0xF9},
      {'}', 0xE8},
      {'~', 0xFB}}},
    // German
    {8,
     6,
     {{'@', 0xA7},
      {'[', 0xC4},
      {'\\', 0xD6},
      {']', 0xDC},
      {'{', 0xE4},
      {'|', 0xF6},
      {'}', 0xFC},
      {'~', 0xDF}}},
    // Italian
    {9,
     7,
     {{'#', 0xA3},
      {'@', 0xA7},
      {'[', 0xB0},
      {'\\', 0xE7},
      {']', 0xE9},
      {'`', 0xF9},
      {'{', 0xE0},
      {'|', 0xF2},
      {'}', 0xE8},
      {'~', 0xEC}}},
    // Norwegian/Danish
    {10,
     8,
     {{'@', 0xC4},
      {'[', 0xC6},
      {'\\', 0xD8},
      {']', 0xC5},
      {'^', 0xDC},
      {'`', 0xE4},
      {'{', 0xE6},
      {'|', 0xF8},
      {'}', 0xE5},
      {'~', 0xFC}}},
    // Spanish
    {11,
     9,
     {{'#', 0xA3},
      {'@', 0xA7},
      {'[', 0xA1},
      {'\\', 0xD1},
      {']', 0xBF},
      {'{', 0xB0},
      {'|', 0xF1},
      {'}', 0xE7}}},
    // Swedish
    {12,
     10,
     {{'@', 0xC9},
      {'[', 0xC4},
      {'\\', 0xD6},
      {']', 0xC5},
      {'^', 0xDC},
      {'`', 0xE9},
      {'{', 0xE4},
      {'|', 0xF6},
      {'}', 0xE5},
      {'~', 0xFC}}},
    // Swiss
    {13,
     11,
     {{'#', 0xF9},
      {'@', 0xE0},
      {'[', 0xE9},
      {'\\', 0xE7},
      {']', 0xEA},
      {'^', 0xEE},
      {'_', 0xE8},
      {'`', 0xF4},
      {'{', 0xE4},
      {'|', 0xF6},
      {'}', 0xFC},
      {'~', 0xFB}}},
};

// The special graphics set. Its pictures of control characters, the checkerboard and the
// mathematical signs have no Windows character and keep their ASCII codes. The diamond has its
// own cell code, which the view draws (a code among the line-drawing cells would be drawn as a
// scan line).
constexpr std::uint8_t kFirstLineDrawingCode = 141; // `j`, the lower-right corner
constexpr std::uint8_t kDiamondCode = 0x81;
const Replacement kSpecialGraphics[] = {
    {'_', ' '}, {'`', kDiamondCode}, {'f', 0xB0}, {'g', 0xB1}, {'}', 0xA3}, {'~', 0xB7},
};

// Where the multinational supplemental set differs from ISO Latin-1: the currency sign, the
// OE ligatures, capital Y diaeresis and y diaeresis.
const Replacement kSupplementalDifferences[] = {
    {0x28, 0xA4}, {0x57, 0x8C}, {0x5D, 0x9F}, {0x77, 0x9C}, {0x7D, 0xFF},
};

constexpr int kSupplementalTable = 1;
constexpr int kSpecialGraphicsTable = 2;
constexpr int kLatin1Table = 14;
constexpr int kLatin1PcTable = 12;

HostToPcBytes ascii_table() {
    HostToPcBytes table{};
    for (int c = 0; c < 128; ++c) table[std::size_t(c)] = std::uint8_t(c);
    return table;
}

HostToPcBytes right_half_table() {
    HostToPcBytes table{};
    for (int c = 0; c < 128; ++c) table[std::size_t(c)] = std::uint8_t(c | 0x80);
    return table;
}

PcToHostBytes identity_pc_table() {
    PcToHostBytes table{};
    for (int c = 0; c < 256; ++c) table[std::size_t(c)] = std::uint8_t(c);
    return table;
}

} // namespace

HostToPcBytes WindowsHostToPcTable(int n) {
    HostToPcBytes table = ascii_table();
    if (n == kSupplementalTable || n == kLatin1Table) {
        table = right_half_table();
        if (n == kSupplementalTable)
            for (const Replacement& r : kSupplementalDifferences) table[r.host] = r.pc;
        return table;
    }
    if (n == kSpecialGraphicsTable) {
        for (int c = 'j'; c <= 'x'; ++c)
            table[std::size_t(c)] = std::uint8_t(kFirstLineDrawingCode + (c - 'j'));
        for (const Replacement& r : kSpecialGraphics) table[r.host] = r.pc;
        return table;
    }
    for (const NationalSet& set : kNationalSets)
        if (set.host_table == n)
            for (const Replacement& r : set.replacements) table[r.host] = r.pc;
    return table;
}

// A PC character that a national set shows in place of an ASCII code is sent as that code;
// every other character goes out as it is.
PcToHostBytes WindowsPcToHostTable(int t) {
    PcToHostBytes table = identity_pc_table();
    if (t == kLatin1PcTable) return table;
    if (t <= 0 || t >= kPcToHostTablesPerCodePage) {
        for (const Replacement& r : kSupplementalDifferences)
            table[r.pc] = std::uint8_t(r.host | 0x80);
        return table;
    }
    for (const NationalSet& set : kNationalSets)
        if (set.pc_table == t)
            for (const Replacement& r : set.replacements) table[r.pc] = r.host;
    return table;
}

std::array<std::uint8_t, 128 * kHostToPcTablesPerFamily * kFamilies> HostToPcFileBytes() {
    std::array<std::uint8_t, 128 * kHostToPcTablesPerFamily * kFamilies> bytes{};
    for (int family = 0; family < kFamilies; ++family) {
        for (int n = 0; n < kHostToPcTablesPerFamily; ++n) {
            const HostToPcBytes table =
                family == kWindowsFamily ? WindowsHostToPcTable(n) : OemHostToPcTable(family, n);
            const std::size_t at = std::size_t(128 * (family * kHostToPcTablesPerFamily + n));
            for (std::size_t i = 0; i < table.size(); ++i) bytes[at + i] = table[i];
        }
    }
    return bytes;
}

std::array<std::uint8_t, 256 * kPcToHostTablesPerCodePage * kFamilies> PcToHostFileBytes() {
    std::array<std::uint8_t, 256 * kPcToHostTablesPerCodePage * kFamilies> bytes{};
    for (int page = 0; page < kFamilies; ++page) {
        for (int t = 0; t < kPcToHostTablesPerCodePage; ++t) {
            const PcToHostBytes table =
                page == kWindowsCodePageIndex ? WindowsPcToHostTable(t) : identity_pc_table();
            const std::size_t at = std::size_t(256 * (page * kPcToHostTablesPerCodePage + t));
            for (std::size_t i = 0; i < table.size(); ++i) bytes[at + i] = table[i];
        }
    }
    return bytes;
}

} // namespace trmvue32
