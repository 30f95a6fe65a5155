// Recognising the remote system and the server's peculiarities from its greeting and its
// answer to SYST, and the names of the system types.
#pragma once

#include <optional>
#include <string_view>

namespace ftpdrv {

// FSOS_* from the text of a SYST reply, or nothing when no known system is named.
std::optional<int> system_from_syst(std::string_view text);
// FSOS_* from the whole text of the greeting.
std::optional<int> system_from_greeting(std::string_view greeting);
// The FSOS_* type of one of the driver's system names ("DOS" to "Other"), case ignored.
std::optional<int> system_from_name(std::string_view name);
// A settings entry "name;greeting substring": the type it names when the greeting holds the
// substring. An entry that matches but names no known system decides nothing.
std::optional<int> system_from_setting(std::string_view entry, std::string_view greeting);

// Servers that answer questions about a file with STAT: "(" and then the word QARN or
// Kestrix and a blank, in the greeting's text after its code.
bool has_stat_flavour(std::string_view greeting);

// VMS servers: 2 for MultiNet, 1 for UCX, nothing when the greeting names neither.
std::optional<unsigned> vms_flavour_from_greeting(std::string_view greeting);

} // namespace ftpdrv
