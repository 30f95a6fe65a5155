// Unpacking the archive a registration session brings back, and reading the first line
// of one of its members. Member names are checked before anything is written: only plain
// names land, in the wizard's data directory.
#pragma once

#include "bindings/outside_libraries.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace regwiz {

// A plain file name: no separators, no drive, not "." or "..", no control characters.
bool archive_member_allowed(std::string_view name);

struct UnpackedArchive {
    std::vector<std::string> members; // extracted, in archive order
    std::vector<std::string> refused; // names that would have left the data directory
};

// Lists the archive and extracts its allowed members into `data_directory`. None when the
// archive has no members or cannot be read or extracted.
std::optional<UnpackedArchive> UnpackArchive(ArchiveLibrary& archives, const std::string& archive,
                                             const std::string& data_directory);

// The first line of the member whose name begins with the 5-character `prefix` (case not
// counting), read from the file named by the member's first five characters, a dot and
// the three characters from its seventh on. None without such a member or file.
std::optional<std::string> ReadArchiveMemberLine(const UnpackedArchive& archive,
                                                 std::string_view prefix,
                                                 const std::string& data_directory, size_t size);

} // namespace regwiz
