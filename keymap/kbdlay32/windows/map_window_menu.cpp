// F1 on a highlighted item of a keyboard or keypad window's menu.
#include "map_window_menu.h"

namespace kbdlay32 {

void NoteMenuHelpKey(bool& help_pending, WPARAM idle_source, LPARAM menu_window) {
    // The high bit of GetKeyState means that F1 is down.
    if (idle_source != MSGF_MENU || !(GetKeyState(VK_F1) & 0x8000)) return;
    help_pending = true;
    // Return makes the menu loop choose the highlighted item, whose command then reaches
    // OpenPendingMenuHelp.
    PostMessageA(HWND(menu_window), WM_KEYDOWN, VK_RETURN, 0);
}

void QuitMenuHelp(HWND window, bool& help_pending) {
    if (!help_pending) return;
    help_pending = false;
    WinHelpA(window, mapper_state().help_path.data(), HELP_QUIT, 0);
}

bool OpenPendingMenuHelp(HWND window, bool& help_pending, int& help_context, int command,
                         int default_context, bool keypad) {
    // An id outside the range leaves the help pending. Ids inside it without a context of their
    // own, such as IDM_KEYBOARD, get default_context.
    if (!help_pending || command < IDM_OPEN || command > IDM_DROP) return false;
    help_pending = false;
    help_context = MenuHelpContext(command, default_context, keypad);
    OpenHelpContext(window, help_context);
    return true;
}

} // namespace kbdlay32
