// Where a table lies in the two character-table files: the code-page index of the PC-to-host
// file and the table that a national set selects in each file.
#pragma once

namespace trmvue32 {

// 850 -> 1, 860 -> 2, 863 -> 3, 865 -> 4, 999 (Windows) -> 5, any other -> 0.
int CodePageIndex(int code_page);
// National set 0..16 -> table within a code page of PCTOHOST.MAP; any other set -> 0.
int PcToHostSetIndex(int national_set);
// The table of HOSTTOPC.MAP that a national set selects is the engine's to choose
// (national_set_table, with the multinational sets).

} // namespace trmvue32
