// DIR's listing: which entries of a directory match a pattern, and the line shown for each.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace cuevan {

struct DirEntry {
    std::string name;
    bool is_directory = false;
    std::uint64_t size = 0;
    std::tm modified{};     // local time of the last write
    std::string short_name; // the 8.3 form, when the name has a separate one
};

// "name          size      MM-DD-YYYY  hh:mmam": the short name (else the name) padded to 14
// columns, "<DIR>" or the
// low 32 bits of the size right-aligned in 10, padding to 25, the date, padding to 37, the time.
std::string format_dir_line(const DirEntry& entry);

// The entries that match the pattern (a DOS path whose last part may hold wildcards), sorted
// by name; "*.*" matches every name, as scripts written for the classic file system expect.
std::vector<DirEntry> list_matching_entries(std::string_view pattern);

// Everything up to and including the last "\" or "/".
std::string directory_part(std::string_view pattern);

} // namespace cuevan
