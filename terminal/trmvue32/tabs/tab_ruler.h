// The tab ruler as the Tabs Setup dialog edits it: 132 bytes, `T` for a stop and a blank for
// none, with the interval pattern, the dialog's three text lines and the marks it starts from.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace trmvue32 {

inline constexpr int kRulerColumns = 132;
using TabRuler = std::array<char, kRulerColumns>;

// Stops where (index + 1) is a multiple of the interval; no stops for an interval below 1.
TabRuler IntervalRuler(int interval);
TabRuler EmptyRuler();
// The tens line (10, 20, ... 130 ending over their columns) and the digit line.
std::string RulerTensLine();
std::string RulerDigitLine();
// The default marks line: a `T` under every 8th digit.
std::string RulerDefaultMarks();

// The marks the dialog starts from: the default marks for an empty profile ruler (all NUL), the
// interval-8 pattern for one with stops at both 0 and 128, else the profile's bytes.
TabRuler InitialMarks(const TabRuler& profile_ruler);

// Toggles the stop at an index; false when the index is off the ruler.
bool ToggleStop(TabRuler& marks, int index);

} // namespace trmvue32
