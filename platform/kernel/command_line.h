// Win32 command lines: joining arguments into one with Win32's quoting, splitting one as
// Win32 programs do, and finding where the program name ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvt {

// Joins arguments, quoting those with blanks or quotes so that split_command_line gives
// them back.
std::string join_command_line(const std::vector<std::string>& arguments);

// Splits a command line by Win32's rules: the program name ends at the closing quote or the
// first blank; later arguments take "..." quoting, \" for a quote and 2n backslashes before
// a quote for n backslashes.
std::vector<std::string> split_command_line(std::string_view line);

// The program name as the command line gives it, without its quotes.
std::string command_program(std::string_view line);

// Where WinMain's lpCmdLine starts: after the program name and the blanks that follow it.
size_t command_tail_offset(std::string_view line);

} // namespace kvt
