// Accelerator tables: made from ACCEL arrays or loaded from a module's ACCELERATORS resource
// (8-byte records: flags, key, command, padding; the last one flagged 0x80), and
// TranslateAccelerator, which turns a matching key into WM_COMMAND with 1 in the high word.
#include "handle_table.h"
#include "menus/menu.h"
#include "win/resource.h"

#include <algorithm>
#include <optional>
#include <vector>

using namespace kvt::user::menus;

namespace {

struct AcceleratorTable {
    std::vector<ACCEL> entries;
};

kvt::HandleTable<AcceleratorTable>& accelerator_table() {
    static auto* table = new kvt::HandleTable<AcceleratorTable>; // lives for the process
    return *table;
}

std::shared_ptr<AcceleratorTable> find_accelerators(HACCEL handle) {
    auto table = accelerator_table().get(kvt::handle_value(handle));
    if (!table) SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return table;
}

HACCEL add_accelerators(std::vector<ACCEL> entries) {
    auto table = std::make_shared<AcceleratorTable>();
    table->entries = std::move(entries);
    uint32_t id = accelerator_table().insert(std::move(table));
    if (!id) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return kvt::handle_from_value<HACCEL>(id);
}

constexpr BYTE modifier_flags = FSHIFT | FCONTROL | FALT;
constexpr WORD last_resource_entry = 0x80;
constexpr size_t resource_entry_size = 8;

struct KeyPress {
    bool virtual_key = false;
    WORD key = 0;
    BYTE modifiers = 0;
};

std::optional<KeyPress> key_press_of(const MSG& msg) {
    KeyPress press;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        press.virtual_key = true;
        break;
    case WM_CHAR:
    case WM_SYSCHAR:
        break;
    default:
        return std::nullopt;
    }
    press.key = WORD(msg.wParam);
    // Alt is in the message itself (its context bit); Shift and Ctrl come from the state of
    // the keyboard as the messages retrieved so far left it.
    bool alt = (HIWORD(msg.lParam) & KF_ALTDOWN) || GetKeyState(VK_MENU) < 0;
    if (GetKeyState(VK_SHIFT) < 0) press.modifiers |= FSHIFT;
    if (GetKeyState(VK_CONTROL) < 0) press.modifiers |= FCONTROL;
    if (alt) press.modifiers |= FALT;
    return press;
}

bool matches(const ACCEL& entry, const KeyPress& press) {
    bool virtual_entry = entry.fVirt & FVIRTKEY;
    if (virtual_entry != press.virtual_key || entry.key != press.key) return false;
    if (virtual_entry) return (entry.fVirt & modifier_flags) == press.modifiers;
    // A character already says whether Shift or Ctrl was down; only Alt is compared.
    return (entry.fVirt & FALT) == (press.modifiers & FALT);
}

// Whether a command is an item of the window's menu bar, whether it may be chosen, and the
// popup that holds it with that popup's position in its own parent.
struct CommandPlace {
    bool in_menu = false;
    bool enabled = true;
    HMENU menu = nullptr;
    HMENU popup = nullptr; // null for an item of the bar itself
    UINT popup_position = 0;
};

// Where `popup` sits in the menu that holds it, searched depth first from `root`. With
// menu_lock() held.
std::optional<UINT> position_in_parent(HMENU root, HMENU popup, int depth = 0) {
    MenuPtr menu = find_menu(root);
    if (!menu || depth > 16) return std::nullopt; // a menu made into its own submenu ends here
    for (size_t i = 0; i < menu->items.size(); ++i)
        if (menu->items[i].submenu == popup) return UINT(i);
    for (const MenuItem& item : menu->items)
        if (item.submenu)
            if (auto found = position_in_parent(item.submenu, popup, depth + 1)) return found;
    return std::nullopt;
}

CommandPlace place_of(HWND hwnd, WORD command) {
    CommandPlace place;
    std::lock_guard lock(menu_lock());
    HMENU menu = bar_of(hwnd);
    if (!menu) return place;
    // A separator carries id 0 and is no command: an accelerator for command 0 is not its.
    auto found = locate_item(menu, command, MF_BYCOMMAND);
    if (found && !(found->item().type & MFT_SEPARATOR)) {
        place.in_menu = true;
        place.enabled = item_enabled(found->item());
        place.menu = menu;
        if (found->handle != menu)
            if (auto position = position_in_parent(menu, found->handle)) {
                place.popup = found->handle;
                place.popup_position = *position;
            }
    }
    return place;
}

} // namespace

extern "C" {

KVT_API HACCEL WINAPI CreateAcceleratorTableA(LPACCEL paccel, int cAccel) {
    if (!paccel || cAccel <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return add_accelerators(std::vector<ACCEL>(paccel, paccel + cAccel));
}

KVT_API BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
    if (!accelerator_table().remove(kvt::handle_value(hAccel))) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return FALSE;
    }
    return TRUE;
}

KVT_API int WINAPI CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
    auto table = find_accelerators(hAccelSrc);
    if (!table) return 0;
    int count = int(table->entries.size());
    if (!lpAccelDst) return count;
    int n = std::min(count, std::max(cAccelEntries, 0));
    for (int i = 0; i < n; ++i) lpAccelDst[i] = table->entries[size_t(i)];
    return n;
}

KVT_API HACCEL WINAPI LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
    if (!lpTableName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HRSRC info = FindResourceA(hInstance, lpTableName, RT_ACCELERATOR);
    if (!info) return nullptr;
    HGLOBAL data = LoadResource(hInstance, info);
    auto* bytes = data ? static_cast<const BYTE*>(LockResource(data)) : nullptr;
    DWORD size = SizeofResource(hInstance, info);
    if (!bytes || size < resource_entry_size) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    std::vector<ACCEL> entries;
    bool ended = false;
    for (size_t at = 0; at + resource_entry_size <= size && !ended; at += resource_entry_size) {
        auto word = [&](size_t i) { return WORD(bytes[at + i] | (bytes[at + i + 1] << 8)); };
        WORD flags = word(0);
        entries.push_back(ACCEL{BYTE(flags & 0x7F), word(2), word(4)});
        ended = flags & last_resource_entry;
    }
    // A table whose last entry is not marked was cut short; what is there is still usable.
    return add_accelerators(std::move(entries));
}

KVT_API int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
    if (!lpMsg) return 0;
    auto table = find_accelerators(hAccTable);
    if (!table) return 0;
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto press = key_press_of(*lpMsg);
    if (!press) return 0;
    const ACCEL* hit = nullptr;
    for (const ACCEL& entry : table->entries)
        if (matches(entry, *press)) {
            hit = &entry;
            break;
        }
    if (!hit) return 0;
    forget_alt_alone();
    WORD command = hit->cmd;
    CommandPlace place = place_of(hWnd, command);
    // The menu, and the popup that holds the item, hear of it as if they were about to open,
    // unless the window cannot take input: a program that sets an item's state as its popup
    // opens gets the key to see the same state as a click would.
    if (place.in_menu && IsWindowEnabled(hWnd) && !GetCapture()) {
        SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(place.menu), 0);
        if (place.popup)
            SendMessageA(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(place.popup),
                         MAKELPARAM(place.popup_position, 0));
    }
    if (place.in_menu) {
        // Either message may have changed the item.
        place = place_of(hWnd, command);
        if (!place.enabled) return 1;
    }
    SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return 1;
}

} // extern "C"
