// The relauncher's two runs: from the product directory it copies itself into the temporary
// directory and starts that copy; as the copy it runs the engine's uninstall, waits for it and
// tells the user to restart when the uninstall log is gone.
#pragma once

#include <string>

namespace rmkvt {

struct Places {
    std::string temp_directory; // with its trailing backslash
    std::string windows_directory;
    std::string own_path; // the running program's file
};

Places system_places();

// The copy's path, or empty when no copy could be made (the engine was started directly).
std::string relaunch(const std::string& command_line, const Places& places);
// True when the engine ran; the restart message is shown when its log is gone.
bool run_uninstall(const std::string& command_line, const Places& places);
// Either, as the command line says.
void run_relauncher(const std::string& command_line, const Places& places);

} // namespace rmkvt
