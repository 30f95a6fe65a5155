// The menu commands' help topics opened over the main window.
#include "command_help.h"

#include "app_state.h"
#include "help_contexts.h"

namespace trmvue32 {

void HelpForCommand(int command) {
    if (command < 0 || command > 0xFFFF) return;
    const std::uint32_t context = HelpContextForCommand(std::uint16_t(command));
    if (context != 0) HelpForMainWindow(context);
}

void HelpForMainWindow(std::uint32_t context) {
    AppState& a = app();
    WinHelpA(a.main_window, a.help_path.c_str(), HELP_CONTEXT, ULONG_PTR(context));
}

} // namespace trmvue32
