// The terminal-type list a telnet settings block names. The block's field holds, in memory only,
// the 32-bit handle of a moveable global block with the list (the caller's list address, or a
// copy of a "termtype" parameter), so the list stays with the caller's block while the switch
// loads and unloads this library between the caller's calls.
#pragma once

#include "trmlnk.h"

#include <optional>
#include <string>
#include <string_view>

namespace tnprot32 {

// Names the caller's comma-separated list; the list stays the caller's and is read at connect.
bool name_caller_term_types(TelnetControls& block, const char* list);
// Names a copy of `list` that the block's list keeps for itself.
bool name_own_term_types(TelnetControls& block, std::string_view list);
// The list the block names, as it is now; nothing when it names none.
std::optional<std::string> named_term_types(const TelnetControls& block);
// Lets go of the list the block names and clears the field.
void forget_term_types(TelnetControls& block);

} // namespace tnprot32
