// The wizard's start: where the wizard INI file and with it the base directory of the answer
// files are found.
#pragma once

#include "files/wizard_error.h"

#include <functional>
#include <string>

namespace regwiz {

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
