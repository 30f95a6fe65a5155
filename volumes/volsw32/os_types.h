// The remote OS types as the engines see them: which characters separate a name's
// components, how a directory and a name are joined, and whether the system has directories.
#pragma once

#include <string>
#include <string_view>

namespace volsw32 {

enum class Joining { Backslash, Colon, Slash, Appended, NameOnly };

struct OsType {
    std::string_view separators; // searched in this order for the last component
    Joining joining;
    bool has_directories;
};

// The entry of a type byte; a value outside 1 to 13 counts as "Other".
const OsType& os_type(int type);

// What follows the last separator of the type (the whole name when none occurs).
std::string_view last_component(std::string_view name, int type);

// A directory and a name joined as the type's paths are.
std::string join_path(std::string_view directory, std::string_view name, int type);

} // namespace volsw32
