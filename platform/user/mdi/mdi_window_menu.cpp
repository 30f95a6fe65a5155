// The window menu's list of MDI children: a separator and "&1 Title" entries with the ids the
// client gives its children, the active one checked, "&More Windows..." after the ninth.
#include "mdi_client.h"

#include "mdi_side_table.h"

#include <string>

namespace kvt::user::mdi {
namespace {

// How many entries the list put into which menu, so that it can take exactly those out.
struct ListedEntries {
    // The menu and first id in use when the entries went in, so removal still finds them after the
    // client changes its window menu.
    HMENU menu = nullptr;
    UINT first_id = 0;
    bool separator = false;
};

SideTable<ListedEntries>& listed() {
    static SideTable<ListedEntries> table;
    return table;
}

void remove_entries(const ListedEntries& e) {
    if (!e.menu) return;
    // One id more than listed_children, for the More Windows entry; RemoveMenu simply fails for an
    // id the menu lacks.
    for (UINT i = 0; i <= listed_children; ++i) RemoveMenu(e.menu, e.first_id + i, MF_BYCOMMAND);
    // Checked after the entries are out, when the separator can be the last item; its id reads as
    // 0, a submenu's as -1.
    if (e.separator) {
        int count = GetMenuItemCount(e.menu);
        if (count > 0 && GetMenuItemID(e.menu, count - 1) == 0)
            RemoveMenu(e.menu, UINT(count - 1), MF_BYPOSITION);
    }
}

HWND frame_of(HWND client) {
    return GetParent(client);
}

void redraw_frame_menu(HWND client) {
    DrawMenuBar(frame_of(client));
}

ListedEntries take_listed(HWND client) {
    return listed().take(client).value_or(ListedEntries{});
}

} // namespace

// The old entries go before the IsWindow test, so a destroyed client's list still leaves the menu.
// Taking the record also clears it, so a later call does not repeat the removal.
void refresh_window_menu(HWND client) {
    remove_entries(take_listed(client));
    if (!IsWindow(client)) return;
    ClientView v = sync_children(client);
    if (!v.window_menu) return;
    ListedEntries added{v.window_menu, v.first_child_id, false};
    UINT number = 0;
    for (size_t i = 0; i < v.children.size(); ++i) {
        HWND child = v.children[i];
        if (!IsWindowVisible(child)) continue;
        if (!added.separator) {
            AppendMenuA(v.window_menu, MF_SEPARATOR, 0, nullptr);
            added.separator = true;
        }
        // Tested only on reaching another visible child: exactly listed_children of them give no
        // More Windows entry, one more does.
        if (number == listed_children) {
            AppendMenuA(v.window_menu, MF_STRING, v.first_child_id + listed_children,
                        "&More Windows...");
            break;
        }
        char title[256] = {};
        GetWindowTextA(child, title, sizeof title);
        std::string label = "&" + std::to_string(++number) + " " + title;
        AppendMenuA(v.window_menu, MF_STRING | (child == v.active ? MF_CHECKED : MF_UNCHECKED),
                    v.first_child_id + UINT(i), label.c_str());
    }
    listed().set(client, added);
    redraw_frame_menu(client);
}

// Drops the record only; the menu itself is not touched.
void forget_window_menu(HWND client) {
    take_listed(client);
}

HMENU frame_menu(HWND client) {
    return GetMenu(frame_of(client));
}

// Reads previous before SetMenu replaces it. A null handle leaves that menu as it is, and the
// refresh comes last so that its redraw shows the new bar.
HMENU set_frame_menu(HWND client, HMENU new_frame_menu, HMENU new_window_menu) {
    HMENU previous = frame_menu(client);
    if (new_window_menu) {
        remove_entries(take_listed(client));
        set_window_menu(client, new_window_menu);
    }
    if (new_frame_menu) SetMenu(frame_of(client), new_frame_menu);
    refresh_window_menu(client);
    return previous;
}

} // namespace kvt::user::mdi
