// Where the suite's binaries are: the program's own directory, then each directory of
// $KVT_LIBPATH. The current directory is never among them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// The directory of the running program's file.
std::string program_directory();

// The program's directory, then the directories of $KVT_LIBPATH (':' separated).
std::vector<std::string> suite_directories();

// The first regular file of that name in suite_directories().
std::optional<std::string> find_suite_file(std::string_view file_name);

// True when the Linux path names an existing regular file.
bool regular_file_exists(const std::string& path);

} // namespace kvt
