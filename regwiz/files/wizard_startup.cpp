// Reading the command line and finding the wizard INI file.
#include "files/wizard_startup.h"

#include "files/profile_text.h"
#include "files/screen_fields.h"

#include <cctype>

namespace regwiz {

StartupRequest read_command_line(const std::string& command_line,
                                 const std::vector<std::string>& arguments) {
    StartupRequest request;
    std::string first = command_line.substr(0, command_line.find(' '));
    if (!first.empty()) request.sequence_name = first;
    if (arguments.size() >= 2) {
        if (names_equal(arguments[0], "-s")) {
            request.single_screen = true;
            request.screen_name = arguments[1];
            return request;
        }
        if (names_equal(arguments[0], "-d"))
            request.unpack_action_archive = true;
        else
            request.data_directory = arguments[1];
    }
    for (char& c : request.data_directory)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return request;
}

Result<WizardIniLocation> locate_wizard_ini(const std::string& data_directory,
                                            const std::string& home_directory,
                                            const std::string& ini_file,
                                            const std::function<bool(const std::string&)>& usable) {
    auto with_backslash = [](std::string dir) {
        if (dir.empty() || dir.back() != '\\') dir += '\\';
        return dir;
    };
    std::string in_data = join_data_path(data_directory, ini_file);
    if (usable(in_data)) return WizardIniLocation{in_data, with_backslash(data_directory), true};
    std::string in_home = join_data_path(home_directory, "MARLOWEN.INI");
    if (usable(in_home)) return WizardIniLocation{in_home, with_backslash(home_directory), false};
    return WizardError{in_data, 0, "Error: .INI file not found"};
}

} // namespace regwiz
