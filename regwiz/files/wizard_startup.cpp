// Finding the wizard INI file.
#include "files/wizard_startup.h"

#include "files/screen_fields.h"

namespace regwiz {

// Tries two paths in order and returns the first that the caller's `usable` test accepts, so no
// file is opened here.
Result<WizardIniLocation> locate_wizard_ini(const std::string& data_directory,
                                            const std::string& home_directory,
                                            const std::string& ini_file,
                                            const std::function<bool(const std::string&)>& usable) {
    // An empty directory becomes a single backslash; one that already ends in a backslash is left
    // alone.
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
