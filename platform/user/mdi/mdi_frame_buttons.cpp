// A maximized child's caption moves onto its frame's menu bar: its system menu at the left,
// its minimize, restore and close buttons at the right. Their commands reach the frame as
// WM_COMMAND, which DefFrameProc hands to the active child as system commands.
#include "mdi_client.h"

#include "mdi_side_table.h"
#include "win/user/menu_bar_bitmaps.h"

namespace kvt::user::mdi {
namespace {

struct Decoration {
    HMENU bar = nullptr;
    HWND child = nullptr;
    HMENU system_menu = nullptr;
};

SideTable<Decoration>& decorations() {
    static SideTable<Decoration> table;
    return table;
}

constexpr UINT button_commands[] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};

void remove_decoration(const Decoration& d) {
    if (!IsMenu(d.bar)) return;
    // The system menu first: the buttons' commands are in it too.
    if (GetMenuItemCount(d.bar) > 0 && GetSubMenu(d.bar, 0) == d.system_menu)
        RemoveMenu(d.bar, 0, MF_BYPOSITION);
    for (UINT command : button_commands) RemoveMenu(d.bar, command, MF_BYCOMMAND);
}

Decoration add_decoration(HMENU bar, HWND child) {
    Decoration d{bar, child, GetSystemMenu(child, FALSE)};
    if (d.system_menu)
        InsertMenuA(bar, 0, MF_BYPOSITION | MF_POPUP | MF_BITMAP,
                    reinterpret_cast<UINT_PTR>(d.system_menu),
                    reinterpret_cast<LPCSTR>(HBMMENU_SYSTEM));
    AppendMenuA(bar, MF_BITMAP | MF_RIGHTJUSTIFY, SC_MINIMIZE,
                reinterpret_cast<LPCSTR>(HBMMENU_MBAR_MINIMIZE));
    AppendMenuA(bar, MF_BITMAP, SC_RESTORE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_RESTORE));
    AppendMenuA(bar, MF_BITMAP, SC_CLOSE, reinterpret_cast<LPCSTR>(HBMMENU_MBAR_CLOSE));
    return d;
}

} // namespace

void update_frame_buttons(HWND client) {
    HWND frame = GetParent(client);
    if (!frame) return;
    HWND active = active_child(client);
    HWND zoomed = active && IsZoomed(active) ? active : nullptr;
    HMENU bar = GetMenu(frame);
    Decoration now = decorations().value(client);
    if (now.bar == (zoomed ? bar : nullptr) && now.child == zoomed) return;
    if (now.bar) remove_decoration(now);
    Decoration next = zoomed && bar ? add_decoration(bar, zoomed) : Decoration{};
    decorations().set(client, next);
    DrawMenuBar(frame);
}

void forget_frame_buttons(HWND client) {
    decorations().erase(client);
}

} // namespace kvt::user::mdi
