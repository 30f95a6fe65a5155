// Reading the relauncher's command line.
#include "uninstall_command.h"

namespace rmkvt {

bool is_relaunch(std::string_view command_line) {
    return !command_line.empty() && command_line.front() == '1';
}

std::string_view engine_command(std::string_view command_line) {
    size_t blank = command_line.find(' ');
    if (blank == std::string_view::npos) return {};
    size_t rest = command_line.find_first_not_of(' ', blank);
    return rest == std::string_view::npos ? std::string_view{} : command_line.substr(rest);
}

std::string_view after_log_option(std::string_view command_line) {
    size_t option = command_line.find("-f");
    size_t start = option == std::string_view::npos ? 2 : option + 3;
    return start >= command_line.size() ? std::string_view{} : command_line.substr(start);
}

std::string log_path(std::string_view command_line) {
    std::string_view text = after_log_option(command_line);
    if (!text.empty()) text.remove_suffix(1);
    return std::string(text);
}

std::string source_directory(std::string_view command_line) {
    std::string_view text = after_log_option(command_line);
    size_t cut = text.find_last_of('\\');
    return std::string(cut == std::string_view::npos ? std::string_view{} : text.substr(0, cut));
}

} // namespace rmkvt
