// The wizard's start: what the command line asks for, and where the wizard INI file and
// with it the base directory of the answer files are found.
#pragma once

#include "files/wizard_error.h"

#include <functional>
#include <string>
#include <vector>

namespace regwiz {

struct StartupRequest {
    std::string sequence_name = "REGISTER.SEQ";
    std::string data_directory; // empty: the current directory
    bool single_screen = false;
    std::string screen_name; // with single_screen
    bool unpack_action_archive = false;
};

// `command_line` is the text after the program name, `arguments` the same split into
// words. Options count only as the first of at least two arguments.
StartupRequest read_command_line(const std::string& command_line,
                                 const std::vector<std::string>& arguments);

struct WizardIniLocation {
    std::string path;
    std::string base_directory; // with a trailing backslash
    bool in_data_directory = false;
};

// The wizard INI file is IniFile in the data directory, else the fixed "MARLOWEN.INI" in
// the program's directory; neither gives the start-up error.
Result<WizardIniLocation> locate_wizard_ini(const std::string& data_directory,
                                            const std::string& home_directory,
                                            const std::string& ini_file,
                                            const std::function<bool(const std::string&)>& usable);

} // namespace regwiz
