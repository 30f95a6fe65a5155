// Entries of the Paths lists: splitting a ";"-separated list, and reading an entry written as
// server, colon and path as the UNC path it names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtut32 {

// Longest directory a converted entry may give (the lists are read through 256-byte buffers).
inline constexpr size_t converted_entry_limit = 255;

// The entries of a list in order; separators at either end or doubled give no entries.
std::vector<std::string> split_path_list(std::string_view list);

// The directory an entry names: "srv:vol\dir" is "\\srv\vol\dir", "srv:" is "\\srv\"; drive
// paths (C:\DIR), UNC paths and entries not starting with a letter are used unchanged.
// Nothing when the directory would be longer than converted_entry_limit.
std::optional<std::string> convert_path_entry(std::string_view entry);

// The entries of a key's list as the lookups see them: its first 255 characters, less an entry
// that limit cuts short, which would name another directory than the one written.
std::vector<std::string> lookup_path_entries(const char* key);

// Whether the text's last character is "/", ":" or "\".
bool ends_with_path_separator(std::string_view text);

} // namespace kvtut32
