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
// The log's path, named by the first "-f": the quoted text after it, as the uninstall entry
// writes it (-f"C:\P\u.log"), also with its quotes escaped (-f\"C:\P\u.log\"), as they
// arrive when a shell's words are joined into one command line; an unquoted path ends at the
// next blank. Without "-f", the text from the third character on, less its last character.
std::string log_path(std::string_view command_line);
// The product directory a relaunch copies from: the log's path up to its last backslash.
std::string source_directory(std::string_view command_line);

} // namespace rmkvt
