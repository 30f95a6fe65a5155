// Help for the commands of the program's menus: F1 on a highlighted item of the main window's
// menus or the Setup window's opens the command's topic of the program's help file.
#pragma once

#include <cstdint>

namespace trmvue32 {

// The command's topic; a command without one opens no help.
void HelpForCommand(int command);
void HelpForMainWindow(std::uint32_t context);

} // namespace trmvue32
