// The menu table and the item functions: creating and destroying menus, adding, changing and
// removing items, their state (enabled, checked, highlighted), and MENUITEMINFO.
#include "handle_table.h"
#include "menus/menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kvt::user::menus {
namespace {

// Maps menu handles to menus. Lookups give shared pointers, so a menu taken out of the table stays
// in memory until its last user lets go. A direct lookup leaves the last error alone, unlike
// find_menu.
HandleTable<Menu>& menu_table() {
    static auto* table = new HandleTable<Menu>; // lives for the process
    return *table;
}

// Whether `inner` is `outer` or lies somewhere below it: inserting outer into inner would
// make a cycle that every search through the submenus would follow for ever.
bool contains_menu(HMENU outer, HMENU inner, int depth = 0) {
    if (outer == inner) return true;
    if (depth > 64) return true; // deeper than any real menu: treat as a cycle
    MenuPtr m = menu_table().get(handle_value(outer));
    // A submenu handle whose menu was destroyed leads nowhere and can't close a cycle.
    if (!m) return false;
    for (const MenuItem& item : m->items)
        if (item.submenu && contains_menu(item.submenu, inner, depth + 1)) return true;
    return false;
}

// Searches depth first in item order, and the result names the menu that really holds the item,
// which may be a submenu of the one asked for. The last error isn't set here.
std::optional<ItemRef> find_by_command(HMENU handle, UINT id, int depth) {
    MenuPtr m = menu_table().get(handle_value(handle));
    if (!m || depth > 64) return std::nullopt;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& item = m->items[i];
        if (!item.submenu && item.id == id) return ItemRef{m, handle, i};
        if (item.submenu) {
            // What lies inside a submenu is tried before the id of the item that opens it. If a
            // popup item with id 9 contains a command 9, the search returns the inner command.
            if (auto inner = find_by_command(item.submenu, id, depth + 1)) return inner;
            if (item.id == id) return ItemRef{m, handle, i};
        }
    }
    return std::nullopt;
}

// An item built from the flags and the item argument of AppendMenu, InsertMenu and ModifyMenu.
std::optional<MenuItem> item_from_flags(HMENU into, UINT flags, UINT_PTR id, LPCSTR content) {
    MenuItem item;
    // The flags word mixes type, state and position bits. Each mask keeps its own part, so that
    // MF_POPUP or MF_BYPOSITION, for example, isn't stored in the item.
    item.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK |
                         MF_RIGHTJUSTIFY);
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        auto submenu = reinterpret_cast<HMENU>(id);
        if (!find_menu(submenu)) return std::nullopt;
        // Asks whether the menu receiving the item lies in the new submenu. Putting menu A into B
        // fails if B is A itself or is somewhere below A.
        if (contains_menu(submenu, into)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return std::nullopt;
        }
        item.submenu = submenu;
        // The submenu's handle doubles as the item's id, so a popup item can also be found by
        // command under that value.
        item.id = UINT(id);
    } else {
        item.id = UINT(id);
    }
    // A separator carries no content, so whatever pointer the caller passed is ignored.
    if (item.type & MF_SEPARATOR) return item;
    // For bitmaps and owner-drawn items the argument is a handle or a value of the program's own
    // and is kept as it is. Text is copied, so the caller may free its string afterwards.
    if (item.type & (MF_BITMAP | MF_OWNERDRAW))
        item.data = reinterpret_cast<ULONG_PTR>(content);
    else if (content)
        item.text = content;
    return item;
}

void destroy_tree(HMENU handle, int depth) {
    // Taking the menu out of the table before visiting its submenus makes a second visit to the
    // same handle find nothing and stop. The returned pointer keeps the items alive for the loop.
    MenuPtr m = menu_table().remove(handle_value(handle));
    if (!m || depth > 64) return;
    for (const MenuItem& item : m->items)
        if (item.submenu) destroy_tree(item.submenu, depth + 1);
}

// Copies what fits, always ends it with a zero and returns the count without that zero: "Open"
// into 3 bytes gives "Op" and 2. The capacity must be at least 1, as a zero would wrap round in
// the subtraction; callers check this first.
size_t copy_text(const std::string& text, LPSTR buffer, size_t capacity) {
    size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return n;
}

bool valid_item_info_size(UINT size) {
    // A larger structure is accepted, since the fields used here still lie where they are
    // expected. A smaller one is refused, because reading them could run past its end.
    return size >= sizeof(MENUITEMINFOA);
}

// Applies the fields a MENUITEMINFO's mask names to an item.
bool apply_item_info(HMENU into, MenuItem& item, const MENUITEMINFOA& info) {
    // The submenu comes first because it is the only part that can fail: on false, the item has
    // not been touched. A null handle detaches the old submenu without destroying it.
    if (info.fMask & MIIM_SUBMENU) {
        if (info.hSubMenu && !find_menu(info.hSubMenu)) return false;
        if (info.hSubMenu && contains_menu(info.hSubMenu, into)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        item.submenu = info.hSubMenu;
    }
    if (info.fMask & (MIIM_TYPE | MIIM_FTYPE)) {
        item.type = info.fType;
        // MIIM_TYPE sets the type and its content together, and the type decides whether
        // dwTypeData is a string or a plain value. MIIM_FTYPE changes the type alone and leaves
        // the content to MIIM_STRING and MIIM_DATA.
        if ((info.fMask & MIIM_TYPE) &&
            !(info.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)))
            item.text = info.dwTypeData ? info.dwTypeData : "";
        else if ((info.fMask & MIIM_TYPE) && (info.fType & (MFT_BITMAP | MFT_OWNERDRAW)))
            item.data = reinterpret_cast<ULONG_PTR>(info.dwTypeData);
    }
    if (info.fMask & MIIM_STRING) item.text = info.dwTypeData ? info.dwTypeData : "";
    if (info.fMask & MIIM_STATE) item.state = info.fState;
    if (info.fMask & MIIM_ID) item.id = info.wID;
    if (info.fMask & MIIM_CHECKMARKS) {
        item.checked_bitmap = info.hbmpChecked;
        item.unchecked_bitmap = info.hbmpUnchecked;
    }
    if (info.fMask & MIIM_DATA) item.data = info.dwItemData;
    return true;
}

} // namespace

// Recursive because the menu functions call one another while holding it: AppendMenuA locks, then
// insert_item locks again on the same thread.
std::recursive_mutex& menu_lock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// Sets the last error for an unknown handle, which is why many callers begin with it and simply
// return on null.
MenuPtr find_menu(HMENU menu) {
    MenuPtr m = menu_table().get(handle_value(menu));
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

HMENU add_menu(MenuPtr menu) {
    uint32_t id = menu_table().insert(std::move(menu));
    if (!id) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handle_from_value<HMENU>(id);
}

// MF_BYCOMMAND is zero, so the lack of MF_BYPOSITION means a command id. A position counts within
// this menu only, while a command is searched for in its submenus too. Callers that want an error
// code for a missing item set it themselves.
std::optional<ItemRef> locate_item(HMENU handle, UINT item, UINT flags) {
    if (flags & MF_BYPOSITION) {
        MenuPtr m = menu_table().get(handle_value(handle));
        if (!m || item >= m->items.size()) return std::nullopt;
        return ItemRef{m, handle, item};
    }
    return find_by_command(handle, item, 0);
}

UINT item_flags(const MenuItem& item) {
    UINT flags = item.state | (item.type & ~MFT_RADIOCHECK);
    if (item.submenu) flags |= MF_POPUP;
    return flags;
}

// Finds the letter that picks an item, in lower case, or 0 if there is none. A doubled ampersand
// stands for a literal one and is skipped as a pair, so "R&&D &Log" gives 'l'.
char mnemonic_of(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        // The cast matters for letters beyond ASCII: tolower is undefined for a negative char.
        return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

} // namespace kvt::user::menus

using namespace kvt::user::menus;

namespace {

BOOL insert_item(HMENU hmenu, UINT position, bool by_position, MenuItem item) {
    std::lock_guard lock(menu_lock());
    MenuPtr target = find_menu(hmenu);
    if (!target) return FALSE;
    size_t at = target->items.size();
    if (by_position) {
        // A position past the end appends, which is how AppendMenuA uses this function with
        // 0xFFFFFFFF.
        at = std::min<size_t>(position, target->items.size());
    } else if (auto found = locate_item(hmenu, position, MF_BYCOMMAND)) {
        // The new item goes before the one found, in the menu that holds it, so a command inside a
        // submenu moves the insertion there. An unknown command is no error: the item is appended
        // to the menu that was named.
        target = found->menu;
        at = found->index;
    }
    target->items.insert(target->items.begin() + std::ptrdiff_t(at), std::move(item));
    return TRUE;
}

BOOL remove_item(HMENU hmenu, UINT position, UINT flags, bool destroy_submenu) {
    HMENU submenu = nullptr;
    {
        std::lock_guard lock(menu_lock());
        if (!find_menu(hmenu)) return FALSE;
        auto found = locate_item(hmenu, position, flags);
        if (!found) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        // Read before the erase, which invalidates the reference to the item. The submenu is
        // destroyed only for DeleteMenu; RemoveMenu leaves it alive for the caller to reuse or
        // destroy.
        submenu = found->item().submenu;
        found->menu->items.erase(found->menu->items.begin() + std::ptrdiff_t(found->index));
    }
    if (destroy_submenu && submenu) DestroyMenu(submenu);
    return TRUE;
}

HMENU new_menu(bool popup) {
    auto m = std::make_shared<Menu>();
    m->popup = popup;
    return add_menu(std::move(m));
}

} // namespace

extern "C" {

KVT_API HMENU WINAPI CreateMenu(void) {
    return new_menu(false);
}

KVT_API HMENU WINAPI CreatePopupMenu(void) {
    return new_menu(true);
}

KVT_API BOOL WINAPI DestroyMenu(HMENU hMenu) {
    std::lock_guard lock(menu_lock());
    if (!find_menu(hMenu)) return FALSE;
    // Runs under the lock, so other threads that take it see the whole tree or none of it. Every
    // submenu handle below this menu becomes invalid as well.
    destroy_tree(hMenu, 0);
    return TRUE;
}

KVT_API BOOL WINAPI IsMenu(HMENU hMenu) {
    std::lock_guard lock(menu_lock());
    return find_menu(hMenu) ? TRUE : FALSE;
}

KVT_API BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    std::lock_guard lock(menu_lock());
    if (!find_menu(hMenu)) return FALSE;
    auto item = item_from_flags(hMenu, uFlags, uIDNewItem, lpNewItem);
    if (!item) return FALSE;
    return insert_item(hMenu, 0xFFFFFFFF, true, std::move(*item));
}

KVT_API BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                                LPCSTR lpNewItem) {
    std::lock_guard lock(menu_lock());
    if (!find_menu(hMenu)) return FALSE;
    auto item = item_from_flags(hMenu, uFlags, uIDNewItem, lpNewItem);
    if (!item) return FALSE;
    return insert_item(hMenu, uPosition, uFlags & MF_BYPOSITION, std::move(*item));
}

KVT_API BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                                LPCSTR lpNewItem) {
    HMENU old_submenu = nullptr;
    {
        std::lock_guard lock(menu_lock());
        if (!find_menu(hMnu)) return FALSE;
        auto found = locate_item(hMnu, uPosition, uFlags);
        if (!found) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        // The replacement is built completely before the old item is touched, so a bad submenu
        // leaves the menu unchanged. The cycle check uses the handle of the menu holding the item,
        // which may be a submenu of hMnu.
        auto item = item_from_flags(found->handle, uFlags, uIDNewItem, lpNewItem);
        if (!item) return FALSE;
        MenuItem& target = found->item();
        // Passing the same submenu again keeps it; otherwise the call would destroy the popup it
        // has just attached.
        if (target.submenu && target.submenu != item->submenu) old_submenu = target.submenu;
        // The position on screen isn't part of the flags, so it is carried over to keep the item
        // in place until the next layout.
        item->rect = target.rect;
        target = std::move(*item);
    }
    // The popup the item opened goes with it.
    if (old_submenu) DestroyMenu(old_submenu);
    return TRUE;
}

KVT_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return remove_item(hMenu, uPosition, uFlags, true);
}

KVT_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    return remove_item(hMenu, uPosition, uFlags, false);
}

// One argument says both how to find the item and what state to give it. MF_ENABLED is zero, so
// enabling a grayed item clears both bits and returns MF_GRAYED, its former state. A missing item
// gives -1, which can't be confused with a state.
KVT_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    std::lock_guard lock(menu_lock());
    if (!find_menu(hMenu)) return -1;
    auto found = locate_item(hMenu, uIDEnableItem, uEnable);
    if (!found) return -1;
    MenuItem& item = found->item();
    UINT previous = item.state & (MF_GRAYED | MF_DISABLED);
    item.state =
        (item.state & ~UINT(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return BOOL(previous);
}

KVT_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    std::lock_guard lock(menu_lock());
    if (!find_menu(hMenu)) return DWORD(-1);
    auto found = locate_item(hMenu, uIDCheckItem, uCheck);
    if (!found) return DWORD(-1);
    MenuItem& item = found->item();
    DWORD previous = item.state & MF_CHECKED;
    // MF_UNCHECKED is zero, so leaving out MF_CHECKED clears the mark. The other state bits are
    // kept.
    item.state = (item.state & ~UINT(MF_CHECKED)) | (uCheck & MF_CHECKED);
    return previous;
}

KVT_API int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax,
                                  UINT flags) {
    std::lock_guard lock(menu_lock());
    if (!find_menu(hMenu)) return 0;
    auto found = locate_item(hMenu, uIDItem, flags);
    if (!found) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return 0;
    }
    const MenuItem& item = found->item();
    bool has_text = !(item.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW));
    const std::string empty;
    // Separators, bitmaps and owner-drawn items read as empty text, even if a string remains from
    // an earlier type.
    const std::string& text = has_text ? item.text : empty;
    // Without a usable buffer the full length is returned, so a caller can ask for the size first
    // and add one for the closing zero.
    if (!lpString || cchMax <= 0) return int(text.size());
    return int(copy_text(text, lpString, size_t(cchMax)));
}

KVT_API int WINAPI GetMenuItemCount(HMENU hMenu) {
    std::lock_guard lock(menu_lock());
    MenuPtr m = find_menu(hMenu);
    return m ? int(m->items.size()) : -1;
}

KVT_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    std::lock_guard lock(menu_lock());
    // Must come before the cast to UINT, which would turn a negative position into a huge one.
    if (nPos < 0) return UINT(-1);
    auto found = locate_item(hMenu, UINT(nPos), MF_BYPOSITION);
    // An item that opens a submenu reports -1, though it has an id stored; GetSubMenu is the way
    // to reach it.
    if (!found || found->item().submenu) return UINT(-1);
    return found->item().id;
}

KVT_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    std::lock_guard lock(menu_lock());
    if (nPos < 0) return nullptr;
    auto found = locate_item(hMenu, UINT(nPos), MF_BYPOSITION);
    return found ? found->item().submenu : nullptr;
}

KVT_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    std::lock_guard lock(menu_lock());
    if (!find_menu(hMenu)) return UINT(-1);
    auto found = locate_item(hMenu, uId, uFlags);
    if (!found) return UINT(-1);
    const MenuItem& item = found->item();
    UINT flags = item_flags(item);
    // For a submenu the low byte holds the flags and the next byte the item count: a plain popup
    // with 3 items gives 0x310. The count stops at 255 so that it stays within its byte. If the
    // submenu has been destroyed, the plain flags are returned.
    if (MenuPtr sub = item.submenu ? find_menu(item.submenu) : nullptr)
        return (flags & 0xFF) | (UINT(std::min<size_t>(sub->items.size(), 0xFF)) << 8);
    return flags;
}

KVT_API BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition,
                                     LPMENUITEMINFOA lpmii) {
    if (!lpmii || !valid_item_info_size(lpmii->cbSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(menu_lock());
    if (!find_menu(hmenu)) return FALSE;
    auto found = locate_item(hmenu, item, fByPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!found) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    const MenuItem& it = found->item();
    UINT mask = lpmii->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) lpmii->fType = it.type;
    if (mask & MIIM_STATE) lpmii->fState = it.state;
    if (mask & MIIM_ID) lpmii->wID = it.id;
    if (mask & MIIM_SUBMENU) lpmii->hSubMenu = it.submenu;
    if (mask & MIIM_CHECKMARKS) {
        lpmii->hbmpChecked = it.checked_bitmap;
        lpmii->hbmpUnchecked = it.unchecked_bitmap;
    }
    if (mask & MIIM_DATA) lpmii->dwItemData = it.data;
    bool text_item = !(it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW));
    // With MIIM_TYPE the text pointer field returns the bitmap or data value itself, and the
    // caller's buffer isn't written to.
    if ((mask & MIIM_TYPE) && !text_item) {
        lpmii->dwTypeData = reinterpret_cast<LPSTR>(it.data);
    } else if (mask & (MIIM_TYPE | MIIM_STRING)) {
        // On entry cch is the buffer's size including the closing zero; on return it is the number
        // of characters copied. "Open" with a cch of 3 comes back as "Op" and 2.
        const std::string text = text_item ? it.text : std::string();
        // A null buffer or a zero count asks for the length alone.
        if (!lpmii->dwTypeData || lpmii->cch == 0)
            lpmii->cch = UINT(text.size());
        else
            lpmii->cch = UINT(copy_text(text, lpmii->dwTypeData, lpmii->cch));
    }
    return TRUE;
}

KVT_API BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon,
                                     LPCMENUITEMINFOA lpmii) {
    if (!lpmii || !valid_item_info_size(lpmii->cbSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(menu_lock());
    if (!find_menu(hmenu)) return FALSE;
    auto found = locate_item(hmenu, item, fByPositon ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!found) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Changes are made to a copy and stored only if all of them were accepted. Fields the mask
    // doesn't name, and the item's rectangle, keep their values.
    MenuItem changed = found->item();
    if (!apply_item_info(found->handle, changed, *lpmii)) return FALSE;
    found->item() = std::move(changed);
    return TRUE;
}

KVT_API BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition,
                                    LPCMENUITEMINFOA lpmi) {
    if (!lpmi || !valid_item_info_size(lpmi->cbSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(menu_lock());
    if (!find_menu(hmenu)) return FALSE;
    // Starts from a default item, so fields the mask leaves out keep their defaults. It is filled
    // in before insert_item runs, so a refused submenu adds nothing to the menu.
    MenuItem fresh;
    if (!apply_item_info(hmenu, fresh, *lpmi)) return FALSE;
    return insert_item(hmenu, item, fByPosition, std::move(fresh));
}

} // extern "C"
