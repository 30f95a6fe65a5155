// The file dialogs' handling of names: filter lists, DOS wildcard matching, splitting and
// joining DOS paths, and the offsets OPENFILENAME reports.
#pragma once

#include "win/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace kvt::commdlg {

struct Filter {
    std::string description;
    std::vector<std::string> patterns; // "*.txt;*.doc" split at the semicolons
};

// Reads "Text\0*.txt\0All\0*.*\0\0"; a description without a pattern ends the list.
std::vector<Filter> parse_filters(LPCSTR pairs);
std::vector<std::string> split_patterns(std::string_view patterns);

bool has_wildcards(std::string_view name);
// DOS matching without regard to case: "*.*" and "*" take every name, "name.*" takes a name
// without an extension too.
bool matches_pattern(std::string_view name, std::string_view pattern);
bool matches_any(std::string_view name, const std::vector<std::string>& patterns);

// The characters a file name may not hold.
bool valid_file_name(std::string_view name);

std::string join_path(std::string_view dir, std::string_view name);
// What a name typed in a dialog showing `dir` refers to: a name with a drive or a UNC path is
// taken as it is, one starting with a separator is on the drive of `dir`, anything else is
// joined to `dir`.
std::string resolve_typed(std::string_view dir, std::string_view typed);
// The directory part with no trailing separator (a root keeps its own: "C:\").
std::string directory_part(std::string_view path);
std::string_view name_part(std::string_view path);
// Offset of the first character after the last separator.
size_t name_offset(std::string_view path);
// The extension's offset within the whole path, or the terminating null's when there is none.
size_t extension_offset(std::string_view path);
bool has_extension(std::string_view name);

} // namespace kvt::commdlg
