// The relauncher's command line: the relaunch form (marker "1" first) and the run form, and the
// uninstall log named by the engine's "-f" option.
#pragma once

#include <string>
#include <string_view>

namespace rmkvt {

inline constexpr std::string_view copy_name = "rmkvt.exe";

bool is_relaunch(std::string_view command_line);
// The relaunch form without its marker and the blanks after it.
std::string_view engine_command(std::string_view command_line);
// The text three characters after the first "-f" (the option and its opening quote), to the
// end; without "-f", the text from the third character on.
std::string_view after_log_option(std::string_view command_line);
// The log's path: that text without its last character (the closing quote).
std::string log_path(std::string_view command_line);
// The product directory a relaunch copies from: that text up to its last backslash.
std::string source_directory(std::string_view command_line);

} // namespace rmkvt
