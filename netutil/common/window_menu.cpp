// Attaching, detaching and enabling the utilities' menus.
#include "window_menu.h"

#include "program_resources.h"

namespace netutil {

// Ties a menu's life to its window: the handle that attaching returns is the one that detaching
// destroys, and the Edit items follow the selection and the clipboard.
HMENU attach_menu(HWND window, HMODULE resources, HINSTANCE program, const char* name) {
    HMENU menu = load_menu(resources, program, name);
    SetMenu(window, menu);
    return menu;
}

void detach_menu(HWND window, HMENU& menu) {
    // Taken off the window first, so that the window never holds a destroyed menu.
    SetMenu(window, nullptr);
    if (menu) DestroyMenu(menu);
    menu = nullptr;
}

void enable_edit_items(HMENU menu, HWND edit, std::initializer_list<UINT> need_selection,
                       UINT paste) {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    // With nothing selected, start and end are both the caret's position.
    for (UINT item : need_selection)
        EnableMenuItem(menu, item, start != end ? MF_ENABLED : MF_GRAYED);
    EnableMenuItem(menu, paste, IsClipboardFormatAvailable(CF_TEXT) ? MF_ENABLED : MF_GRAYED);
}

} // namespace netutil
