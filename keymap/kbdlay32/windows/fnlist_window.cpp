// The function-list window: the terminal functions of the session's family as a column-wise
// list of long labels. Active mode performs the chosen function in the terminal; Config mode
// drags it onto a key of the keyboard window or a cell of the keypad window.
#include "windows/fnlist_items.h"
#include "windows/mapper_state_b.h"

#include "key_map_model.h"

#include <cstring>
#include <string>

namespace kbdlay32 {
namespace {

// Shows the terminal functions of a session's family as a grid and performs or drags the chosen
// one. WsFnListCreate obtains the session's slot, fills a record and passes its handle as the
// creation parameter; WsFnListProc keeps that handle in the first window word and locks the record
// for each message it passes to handle(). In mode 0, Return or a double click sends the entry to
// the action window; in mode 1, a button press starts a drag that later mouse messages follow,
// finish or cancel. Destruction is handled apart, because it frees the record.
constexpr int column_count = 5;
constexpr int vt_cell_width = 46;
constexpr int vt_cell_height = 14;
constexpr int default_left = 151;
constexpr int default_top = 5;
constexpr int help_active = 416;
constexpr int help_config = 701;

// The window's record, in moveable local memory whose handle is the first window word.
struct FnListRecord {
    WindowSlot* slot;
    LPKEYMAPRECORD record;
    RECT window_rect;
    BOOL dragging;
    int mode; // 0 Active, 1 Config
    int per_column;
    int cell_width;
    int cell_height;
    int item_count;
    int selected;
    const KEYMAPENTRY* items;
    BOOL counted; // counted among the open mapper windows
};

using LockedFnList = LockedRecord<FnListRecord>;

// The window word holds 32 bits. Going through ULONG widens it with zeros, so a set top bit does
// not spread into a wider pointer.
HLOCAL record_handle(HWND window) {
    return reinterpret_cast<HLOCAL>(uintptr_t(ULONG(GetWindowLongA(window, 0))));
}

LPCSTR section_of(const KEYMAPRECORD& record) {
    return record.family == KM_FAMILY_PCANSI ? "QVPCFuncList" : "QVVTFuncList";
}

std::string caption_of(const FnListRecord& list) {
    return SessionCaption(list.slot->session_index,
                          list.mode ? "Config Function List" : "Active Function List");
}

std::span<const KEYMAPENTRY> items_of(const FnListRecord& list) {
    return {list.items, size_t(list.item_count)};
}

// Items run down each column, with a one-pixel margin at the left and top. VT item 17 is column 1,
// row 2, so its cell starts at 1 * 46 + 1 = 47 and 2 * 14 + 1 = 29.
RECT cell_rect(const FnListRecord& list, int item) {
    const int left = (item / list.per_column) * list.cell_width + 1;
    const int top = (item % list.per_column) * list.cell_height + 1;
    return RECT{left, top, left + list.cell_width, top + list.cell_height};
}

// The non-empty item under a point of the client area, or -1.
int item_at(const FnListRecord& list, LPARAM lParam) {
    // The inverse of cell_rect: the margin is taken off first, then point (50, 30) gives 49 / 46 =
    // 1 and 29 / 14 = 2, which is item 17. SHORT keeps coordinates left of or above the client
    // area negative.
    const int x = SHORT(LOWORD(lParam)) - 1;
    const int y = SHORT(HIWORD(lParam)) - 1;
    // This must come before the divisions, which round towards zero: -1 / 46 is 0 and would hit
    // the first column.
    if (x < 0 || y < 0) return -1;
    const int column = x / list.cell_width;
    const int row = y / list.cell_height;
    if (column >= column_count || row >= list.per_column) return -1;
    const int item = column * list.per_column + row;
    // The last column may be short. VT has 71 items, so rows 11 to 14 of column 4 lie past the end
    // of the table.
    if (item >= list.item_count || list.items[item] == 0) return -1;
    return item;
}

// Both cells are invalidated with erasing, since the selection is drawn by inverting and the old
// cell must lose its inversion.
void select_item(HWND window, FnListRecord& list, int item) {
    if (item == list.selected) return;
    RECT old_cell = cell_rect(list, list.selected);
    RECT new_cell = cell_rect(list, item);
    list.selected = item;
    InvalidateRect(window, &old_cell, TRUE);
    InvalidateRect(window, &new_cell, TRUE);
}

// Hands the entry to the terminal and waits until it has been performed.
void perform(HWND window, const FnListRecord& list, KEYMAPENTRY entry) {
    if (KME_KIND(entry) == KMK_WINDOWS) {
        const std::string caption =
            SessionCaption(list.slot->session_index, "Active Function List");
        MessageBoxA(window, "Host Termora can not process Windows key", caption.c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (list.slot->action_window) SendMessageA(list.slot->action_window, KM_DOKEY, entry, 0);
}

void paint(HWND window, const FnListRecord& list) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    HGDIOBJ old_font = SelectObject(dc, FamilyFont(list.record->family));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (int item = 0; item < list.item_count; ++item) {
        if (list.items[item] == 0) continue;
        char label[160], long_label[160];
        GetKeyLabel(*list.record, list.items[item], label, 60, long_label, sizeof long_label);
        const RECT cell = cell_rect(list, item);
        TextOutA(dc, cell.left + 2, cell.top + 1, label, int(std::strlen(label)));
    }
    // Inverting comes after the labels so that the selected text changes colour with its
    // background.
    const RECT selected = cell_rect(list, list.selected);
    InvertRect(dc, &selected);
    SelectObject(dc, old_font);
    EndPaint(window, &ps);
}

void key_down(HWND window, FnListRecord& list, WPARAM key) {
    switch (key) {
    case VK_UP:
    case VK_DOWN:
        // Stepping follows item order, so Down at the foot of a column continues at the top of the
        // next. From VT item 43 it skips the empty 44 and lands on 45; from 70 it wraps to 0.
        select_item(window, list,
                    StepSelection(items_of(list), list.selected, key == VK_UP ? -1 : 1));
        return;
    case VK_RETURN:
        if (list.mode == 0) perform(window, list, list.items[list.selected]);
        return;
    case VK_ESCAPE:
        // Escape is swallowed here so that it does not reach the beep for unknown keys.
        return;
    case VK_F1:
        OpenHelpContext(window, list.mode ? help_config : help_active);
        return;
    default:
        MessageBeep(0);
    }
}

void button_down(HWND window, FnListRecord& list, LPARAM lParam, bool double_click) {
    const int item = item_at(list, lParam);
    if (item < 0) return;
    select_item(window, list, item);
    if (list.mode == 0) {
        if (double_click) perform(window, list, list.items[item]);
        return;
    }
    // This flag is what lets the move, release and capture-loss cases act. In Config mode the
    // second press of a double click starts a drag too.
    list.dragging = TRUE;
    BeginEntryDrag(window, *list.slot, list.items[item]);
}

// The user's close (mode-dependent notice) or the terminal's request (no notice).
void close_window(HWND window, const FnListRecord& list, bool by_user) {
    SaveWindowRect(window, section_of(*list.record));
    // Only a user's close in Active mode is reported. Posting lets the destruction go on without
    // waiting for the receiver.
    if (by_user && list.mode == 0 && list.slot->notify_window)
        PostMessageA(list.slot->notify_window, KM_FNLISTCLOSE, 0, 0);
}

// The window word is cleared first, so messages arriving after WM_DESTROY find no record. The
// lock's scope ends before LocalFree, which is why counted is copied out. The slot is cleared only
// if it still names this window.
void destroyed(HWND window) {
    const HLOCAL handle = record_handle(window);
    SetWindowLongA(window, 0, 0);
    bool counted = false;
    if (LockedFnList list{handle}) {
        if (list->slot && list->slot->fnlist_window == window) list->slot->fnlist_window = nullptr;
        counted = list->counted;
    }
    if (handle) LocalFree(handle);
    if (counted) UncountMapperWindow();
}

LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam, FnListRecord& list) {
    switch (message) {
    case WM_PAINT:
        paint(window, list);
        return 0;
    case WM_KEYDOWN:
        key_down(window, list, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        button_down(window, list, lParam, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        if (list.dragging) FollowEntryDrag(window, *list.slot, ScreenPoint(window, lParam));
        return 0;
    case WM_LBUTTONUP:
        if (list.dragging) {
            // Cleared before the drop, so a capture change raised while the drag ends is not taken
            // for a cancelled one, which would clear dragged_entry.
            list.dragging = FALSE;
            EndEntryDrag(window, *list.slot, ScreenPoint(window, lParam));
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (list.dragging && reinterpret_cast<HWND>(lParam) != window) {
            list.dragging = FALSE;
            list.slot->dragged_entry = 0;
        }
        return 0;
    case WM_MOVE:
        if (!IsIconic(window)) GetWindowRect(window, &list.window_rect);
        return 0;
    case WM_SYSCOMMAND:
        if (PassMenuKeyToTerminal(window, *list.slot, list.mode, wParam, lParam)) return 0;
        break;
    case KM_FNLISTMODE:
        list.mode = wParam ? 1 : 0;
        SetWindowTextA(window, caption_of(list).c_str());
        SetFocus(window);
        return 0;
    case WM_CLOSE:
    case KM_FNLISTCLOSE:
        close_window(window, list, message == WM_CLOSE);
        // DestroyWindow runs destroyed() before it returns, so the list must not be used after
        // this call.
        DestroyWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API LRESULT WINAPI WsFnListProc(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The creation parameter is the record's handle itself, not a pointer to the record.
        SetWindowLongA(window, 0, LONG(uintptr_t(create->lpCreateParams)));
        return 0;
    }
    if (message == WM_DESTROY) {
        destroyed(window);
        return 0;
    }
    LockedFnList list{record_handle(window)};
    // Messages sent before WM_CREATE has stored the handle, or after destroyed() has cleared it,
    // get the default handling.
    if (!list || !list->slot || !list->record)
        return DefWindowProcA(window, message, wParam, lParam);
    return handle(window, message, wParam, lParam, *list);
}

// Every failure after BeginMapperWindow has succeeded goes through AbandonMapperWindow, and a
// failed window creation also frees the record. Once the window exists, destroyed() does the
// freeing.
extern "C" KBDLAY32_API HWND WINAPI WsFnListCreate(LPKEYMAPRECORD record, int sessionIndex,
                                                   HWND notify, HWND action, int mode) {
    if (!record) return nullptr;
    WindowSlot* slot = BeginMapperWindow(sessionIndex, notify, action);
    if (!slot) return nullptr;
    const HLOCAL handle = AllocWindowRecord<FnListRecord>();
    if (!handle) {
        AbandonMapperWindow();
        return nullptr;
    }
    int width = 0, height = 0;
    std::string caption;
    {
        LockedFnList list{handle};
        list->slot = slot;
        list->record = record;
        list->mode = mode ? 1 : 0;
        const FnListItems items = FunctionListItems(record->family);
        // This points into a constant table that lives as long as the module, so the record does
        // not own it.
        list->items = items.items.data();
        list->item_count = int(items.items.size());
        list->per_column = items.per_column;
        if (record->family == KM_FAMILY_PCANSI) {
            list->cell_width = 7 * mapper_state().pc_char_width + 2;
            list->cell_height = mapper_state().pc_char_height + 2;
        } else {
            list->cell_width = vt_cell_width;
            list->cell_height = vt_cell_height;
        }
        width = column_count * list->cell_width + 22;
        // Each row gets one spare pixel: VT needs 15 * (14 + 1) = 225 plus the caption height, and
        // its width is 5 * 46 + 22 = 252.
        height = list->per_column * (list->cell_height + 1) + GetSystemMetrics(SM_CYCAPTION);
        caption = caption_of(*list);
    }
    RECT stored{};
    POINT at{default_left, default_top};
    // Only the stored position is used; the size follows from the family's cells.
    if (LoadWindowRect(section_of(*record), stored)) at = {stored.left, stored.top};
    HWND window = CreateWindowExA(0, fnlist_class, caption.c_str(),
                                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, at.x, at.y, width,
                                  height, nullptr, nullptr, mapper_state().instance, handle);
    if (!window) {
        LocalFree(handle);
        AbandonMapperWindow();
        return nullptr;
    }
    {
        LockedFnList list{handle};
        // Set only once the window exists, so that destroyed() takes back a count only for a
        // window that reached this point.
        list->counted = TRUE;
        GetWindowRect(window, &list->window_rect);
    }
    slot->fnlist_window = window;
    CountMapperWindow();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return window;
}
