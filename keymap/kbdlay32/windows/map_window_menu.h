// The menu of the keyboard and keypad windows: which of its commands a window carries, the one
// routing both windows share, and F1 on a highlighted item, which opens the item's help in place
// of running the command.
#pragma once

#include "mapper_ids.h"
#include "mapper_state.h"

#include <algorithm>
#include <span>

namespace kbdlay32 {

// F1 held while the menu loop idles: the highlighted item is chosen with help pending, so that
// its command opens its help.
void NoteMenuHelpKey(bool& help_pending, WPARAM idle_source, LPARAM menu_window);
// Escape closes the help that F1 opened on a menu item.
void QuitMenuHelp(HWND window, bool& help_pending);
// A menu command chosen with help pending opens the command's help, which then stays the context
// of Config mode's F1. False when no help was pending or the id is no menu command.
bool OpenPendingMenuHelp(HWND window, bool& help_pending, int& help_context, int command,
                         int default_context, bool keypad);

// One window's menu: the help contexts of its items without their own, the commands it carries,
// and the window's functions that run them. The companions and the Help menu need nothing of the
// window beyond what both windows hold.
template <class Window> struct MapMenu {
    int active_help;
    int config_help;
    bool keypad; // the keypad's contexts where the two windows' items differ
    std::span<const int> file_commands;
    std::span<const int> edit_commands; // run in Config mode only
    std::span<const int> companion_commands;
    void (*file)(Window&, int command);
    void (*edit)(Window&, int command);
    void (*close)(Window&, bool by_user);
};

// Runs a command of the window's menu; false for an id its menu does not carry.
template <class Window> bool RunMapMenuCommand(Window& state, const MapMenu<Window>& menu, int id) {
    if (OpenPendingMenuHelp(state.window, state.help_pending, state.help_context, id,
                            state.mode ? menu.config_help : menu.active_help, menu.keypad))
        return true;
    const auto carries = [id](std::span<const int> ids) { return std::ranges::count(ids, id) > 0; };
    if (carries(menu.file_commands))
        menu.file(state, id);
    else if (id == IDM_EXIT)
        menu.close(state, true);
    else if (carries(menu.edit_commands)) {
        if (state.mode == 1) menu.edit(state, id);
    } else if (carries(menu.companion_commands))
        OpenCompanion(state.window, state.record, *state.slot, id);
    else if (id == IDM_HELP_CONTENTS || id == IDM_HELP_ON_HELP)
        OpenMapperHelp(state.window, id);
    else
        return false;
    return true;
}

} // namespace kbdlay32
