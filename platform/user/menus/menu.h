// Menu: what an HMENU names — its items with their type, state, command id, submenu and text —
// the process's menu table, and the entry points the window core and the dialog manager call.
#pragma once

#include "win/user.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kvt::user::menus {

struct MenuItem {
    UINT type = MFT_STRING; // MFT_* bits
    UINT state = 0;         // MFS_* bits
    UINT id = 0;
    HMENU submenu = nullptr;
    std::string text;
    ULONG_PTR data = 0;
    HBITMAP checked_bitmap = nullptr;
    HBITMAP unchecked_bitmap = nullptr;
    RECT rect{}; // from the last layout: bar items from the bar's origin, popup items in the
                 // popup's client coordinates
};

struct Menu {
    std::vector<MenuItem> items;
    bool popup = false;
    HWND window = nullptr; // the window whose bar this menu is
};

using MenuPtr = std::shared_ptr<Menu>;

// Guards every menu; never held while a message is sent.
std::recursive_mutex& menu_lock();

// The menu behind a handle; null with ERROR_INVALID_MENU_HANDLE when there is none.
MenuPtr find_menu(HMENU menu);
HMENU add_menu(MenuPtr menu);

// An item named by position (MF_BYPOSITION) or by command, searched depth first through the
// submenus as Win32 does. With menu_lock() held.
struct ItemRef {
    MenuPtr menu;
    HMENU handle = nullptr;
    size_t index = 0;
    MenuItem& item() const { return menu->items[index]; }
};
std::optional<ItemRef> locate_item(HMENU menu, UINT item, UINT flags);

// The state bits of an item as GetMenuState and WM_MENUSELECT report them.
UINT item_flags(const MenuItem& item);
// Whether the item can be chosen.
inline bool item_enabled(const MenuItem& item) {
    return (item.state & MFS_GRAYED) == 0 && !(item.type & MFT_SEPARATOR);
}
// An accelerator took a key while Alt was down: Alt's release is the end of a chord, not the
// menu key (DefWindowProc never saw the key that came between).
void forget_alt_alone();
// The mnemonic of a text ("&File" -> 'f'), 0 when it has none.
char mnemonic_of(std::string_view text);

// ---- The bar ------------------------------------------------------------------------------
// The menu bar of a top-level window, null when it has none.
HMENU bar_of(HWND hwnd);
// Lays the bar out across a window `width` wide and returns its height (0 without a bar).
int menu_bar_height(HWND hwnd, int width);
// The bar's rectangle in window coordinates (empty without a bar).
RECT menu_bar_rect(HWND hwnd);
void draw_menu_bar(HWND hwnd);
// Whether an item of a bar can be chosen. A maximized MDI child's close button follows the
// Close item of the child's system menu beside it on the bar: without it, greyed. With
// menu_lock() held.
bool bar_item_enabled(const Menu& bar, const MenuItem& item);
// The window's system menu copy, made on first use.
HMENU system_menu_of(HWND hwnd);
// Whether the user may close the window (its close button, Alt+F4, Ctrl+F4 for an MDI child, the
// window manager's close): false once its system menu's Close item was removed or greyed (a
// window whose system menu was never touched keeps it).
bool system_menu_allows_close(HWND hwnd);
void forget_window_menus(HWND hwnd);
// Marks the item of a command as the menu's default one (drawn and chosen as such).
void mark_default_item(HMENU menu, UINT command);

// ---- Popups -------------------------------------------------------------------------------
// The size of a popup's client area once its items are laid out.
SIZE layout_popup(HMENU menu);
void draw_popup(HWND popup, HDC dc, HMENU menu);
// Measures text in the menu font.
SIZE menu_text_extent(std::string_view text);
HFONT menu_font();
// The popup window showing a menu while the menu loop runs; null otherwise.
HWND shown_popup_of(HMENU menu);

// ---- The window core's hooks ----------------------------------------------------------------
// DefWindowProc asks first: true (and *result) when the message belongs to the menu code (the
// bar's hit test, Alt and F10, SC_KEYMENU and SC_MOUSEMENU, clicks on the bar). Some messages
// are watched (WM_NCDESTROY drops the window's menus) and still go on.
bool default_menu_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

// The dialog manager attaches the menu its template names (a resource of the instance).
void attach_template_menu(HWND dialog, HINSTANCE instance, LPCSTR menu_name);

// ---- The menu loop ------------------------------------------------------------------------
// Runs the modal menu loop on the window's bar (or system menu when `system`), starting from
// the keyboard; `key` is a mnemonic to open with, 0 for none.
void run_bar_loop(HWND hwnd, bool system, char key, POINT* mouse_at);
// Whether a menu loop runs: it takes every mouse message, wherever the mouse is.
bool menu_loop_running();

} // namespace kvt::user::menus
