// Reading the relauncher's command line.
#include "uninstall_command.h"

namespace rmkvt {

bool is_relaunch(std::string_view command_line) {
    return !command_line.empty() && command_line.front() == '1';
}

// The cut is at the first blank whatever stands before it, so a run form loses its program name.
// The result points into the caller's text and must not outlive it.
std::string_view engine_command(std::string_view command_line) {
    size_t blank = command_line.find(' ');
    if (blank == std::string_view::npos) return {};
    size_t rest = command_line.find_first_not_of(' ', blank);
    return rest == std::string_view::npos ? std::string_view{} : command_line.substr(rest);
}

std::string log_path(std::string_view command_line) {
    const size_t option = command_line.find("-f");
    if (option == std::string_view::npos) {
        // The length test also keeps the subtraction below from wrapping. "1 C:\X\run.exe" has 14
        // characters, so 11 are taken from index 2: C:\X\run.ex.
        if (command_line.size() <= 3) return {};
        return std::string(command_line.substr(2, command_line.size() - 3));
    }
    std::string_view rest = command_line.substr(option + 2);
    const bool escaped = rest.starts_with("\\\"");
    if (escaped || rest.starts_with('"')) {
        rest.remove_prefix(escaped ? 2 : 1);
        // With no closing quote, everything to the end of the line is taken.
        std::string_view path = rest.substr(0, rest.find('"'));
        if (escaped && path.ends_with('\\')) path.remove_suffix(1); // the closing quote's escape
        return std::string(path);
    }
    return std::string(rest.substr(0, rest.find_first_of(" \t")));
}

// A log path without a backslash gives an empty directory.
std::string source_directory(std::string_view command_line) {
    const std::string log = log_path(command_line);
    const size_t cut = log.find_last_of('\\');
    return cut == std::string::npos ? std::string() : log.substr(0, cut);
}

} // namespace rmkvt
