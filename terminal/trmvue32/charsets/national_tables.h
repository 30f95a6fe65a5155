// The contents of the two character-table files: the host-to-PC tables (128 bytes, indexed by the
// 7-bit host code) and the PC-to-host tables (256 bytes, indexed by the PC character), built from
// the national replacement sets, the special graphics set and the two supplemental sets.
#pragma once

#include <array>
#include <cstdint>

namespace trmvue32 {

using HostToPcBytes = std::array<std::uint8_t, 128>;
using PcToHostBytes = std::array<std::uint8_t, 256>;

inline constexpr int kHostToPcTablesPerFamily = 15;
inline constexpr int kPcToHostTablesPerCodePage = 13;
// The family and code-page index the terminal reads: the Windows character set.
inline constexpr int kWindowsFamily = 5;
inline constexpr int kWindowsCodePageIndex = 5;
// Families and code-page indexes the files hold: 0-4 for the OEM code pages, 5 for Windows.
inline constexpr int kFamilies = 6;

// Host-to-PC table n (0..14) of the Windows family; any other n gives the ASCII table.
HostToPcBytes WindowsHostToPcTable(int n);
// PC-to-host table t (0..12) within the Windows code page; any other t gives table 0.
PcToHostBytes WindowsPcToHostTable(int t);

// The whole files as the build ships them: the Windows family and code page hold the tables
// above, the OEM families the same sets in their code pages (oem_tables.h); the OEM code pages of
// PCTOHOST.MAP, which nothing of the suite reads, hold plain identity tables.
std::array<std::uint8_t, 128 * kHostToPcTablesPerFamily * kFamilies> HostToPcFileBytes();
std::array<std::uint8_t, 256 * kPcToHostTablesPerCodePage * kFamilies> PcToHostFileBytes();

} // namespace trmvue32
