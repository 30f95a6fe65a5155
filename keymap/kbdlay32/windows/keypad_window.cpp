// WsKeyPadCreate and the keypad window's procedures: the frame, the client holding the cells and
// the stroke procedure of every cell button.
#include "keypad_window.h"
#include "map_frame_messages.h"
#include "map_key_buttons.h"
#include "map_window_frame.h"
#include "map_window_menu.h"
#include "mapper_ids.h"
#include "new_map_dialogs.h"
#include "session_map_loading.h"
#include "window_state_block.h"

#include "win/kernel.h"

#include <algorithm>
#include <cstring>

namespace kbdlay32 {
namespace {

// Creates the keypad window, fills it with a grid of cell buttons and handles its messages.
// WsKeyPadCreate attaches the state to the window, loads the map and then makes the cells, whose
// number and places follow from the loaded rows and columns. Afterwards KeypadProc offers each
// message to CommonFrameMessage and handles the rest; presses and keys act on the focused cell,
// sending its entry in mode 0 and, for a press in mode 1, starting a drag. The state owns the
// keypad record, and both are freed when the window is destroyed.
void FreeKeypadRecord(KeypadWindowState& state) {
    KEYPADRECORD* pad = state.keypad;
    if (!pad) return;
    // The name table and the map are reached through the record, so they go before the record
    // itself.
    if (pad->names) {
        FreeNames(*pad->names);
        FreeLocked(pad->names);
    }
    if (pad->pad_map) FreeLocked(pad->pad_map);
    FreeLocked(pad);
    // The keymap record's pointer is cleared only if it still refers to this keypad.
    if (state.record && state.record->keypad == pad) state.record->keypad = nullptr;
    state.keypad = nullptr;
}

// The keypad's frame takes only WM_KEYDOWN of the keys.
constexpr MapButtons<KeypadWindowState> keypad_buttons{
    .state_property = keypad_property,
    .first = 0,
    .count = KM_PAD_CELLS,
    .all_key_messages = false,
    .keypad_first = true,
    .state_of = &KeypadState,
    .place_at = &CellAt,
    .focus = &FocusCell,
    .edit = &KeypadEdit,
};

// Command lets through every id below KM_PAD_CELLS, but a smaller grid has fewer cells, so the id
// is checked again against the real count.
void CellPressed(KeypadWindowState& state, int cell) {
    if (cell < 0 || cell >= CellCount(state)) return;
    const KEYMAPENTRY entry = CellEntry(state, cell);
    FocusCell(state, cell);
    if (state.mode == 0) {
        // SendMessage returns only when the action window has handled the key. Window entries are
        // not sent at all.
        if (KME_KIND(entry) != KMK_WINDOWS)
            SendMessageA(state.slot->action_window, KM_DOKEY, WPARAM(entry), 1);
        return;
    }
    BeginBindingDrag(state.drag, state.window, *state.slot, state.keypad->names, entry, cell);
}

// Moves the focus with wrapping at every edge. Left and Right run through the cells in reading
// order, so Right at the end of a row goes to the start of the next one.
void Navigate(KeypadWindowState& state, WPARAM key) {
    const int count = CellCount(state);
    if (count == 0) return;
    const int n = std::max<int>(1, state.keypad->buttons_per_row);
    const int m = std::max<int>(1, state.keypad->rows);
    const int i = state.focused;
    int next = i;
    switch (key) {
    case VK_LEFT:
        next = i == 0 ? count - 1 : i - 1;
        break;
    case VK_RIGHT:
        next = i == count - 1 ? 0 : i + 1;
        break;
    case VK_UP:
        // With 4 columns and 3 rows, Up from cell 2 gives 2 + 4 * 2 = 10, the same column in the
        // bottom row.
        next = i < n ? i + n * (m - 1) : i - n;
        break;
    case VK_DOWN:
        // In the same grid, Down from cell 10 would give 14, past the last cell, so 10 % 4 = 2
        // leads back to the top row.
        next = i + n >= count ? i % n : i + n;
        break;
    default:
        return;
    }
    FocusCell(state, next);
}

// Every key is reported as handled, so none reaches default processing from here.
bool KeyDown(KeypadWindowState& state, WPARAM key) {
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        Navigate(state, key);
        return true;
    case VK_RETURN:
        // The focus may name no cell when the grid is empty, so it is checked before the entry is
        // sent.
        if (state.mode == 0 && state.focused < CellCount(state)) {
            const KEYMAPENTRY entry = CellEntry(state, state.focused);
            if (KME_KIND(entry) != KMK_WINDOWS)
                SendMessageA(state.slot->action_window, KM_DOKEY, WPARAM(entry), 1);
        }
        return true;
    case VK_F1:
        OpenHelpContext(state.window, state.mode == 0 ? 705 : state.help_context);
        return true;
    case VK_ESCAPE:
        QuitMenuHelp(state.window, state.help_pending);
        return true;
    // These keys are taken silently; otherwise pressing Shift or a lock key would beep like an
    // unknown key.
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
        return true;
    default:
        MessageBeep(0);
        return true;
    }
}

// The keypad's menu has no Restore NumLock, and its Display menu offers the keyboard where the
// keyboard's offers the keypad.
constexpr int keypad_file_commands[] = {IDM_NEW, IDM_OPEN, IDM_SAVE, IDM_SAVE_AS};
constexpr int keypad_edit_commands[] = {IDM_CUT,      IDM_COPY, IDM_PASTE,
                                        IDM_EXCHANGE, IDM_UNDO, IDM_DROP};
constexpr int keypad_companion_commands[] = {IDM_CHARACTER_SET, IDM_FUNCTION_LIST, IDM_KEYBOARD};
constexpr MapMenu<KeypadWindowState> keypad_menu{
    .active_help = 705,
    .config_help = 704,
    .keypad = true,
    .file_commands = keypad_file_commands,
    .edit_commands = keypad_edit_commands,
    .companion_commands = keypad_companion_commands,
    .file = &KeypadFileCommand,
    .edit = &KeypadEdit,
    .close = &CloseKeypad,
};

// Cell buttons use their cell number as control id, starting at 0, so they are sorted out before
// the menu commands.
void Command(KeypadWindowState& state, int id) {
    if (id >= 0 && id < KM_PAD_CELLS) {
        CellPressed(state, id);
        return;
    }
    RunMapMenuCommand(state, keypad_menu, id);
}

// Unlike the keyboard's, the keypad's scroll goes on to place the client even when the position
// stays.
void Scroll(KeypadWindowState& state, int bar, int request, int thumb) {
    int& position = bar == SB_HORZ ? state.scroll_x : state.scroll_y;
    const int range = bar == SB_HORZ ? state.scroll_x_range : state.scroll_y_range;
    const std::optional<int> next = ScrolledPosition(position, range, request, thumb, {5, 10});
    if (!next) return;
    position = *next;
    SetScrollPos(state.window, bar, position, TRUE);
    // The client starts 30 pixels down in Config mode, below the Buffer row. With a vertical
    // position of 10 its top is at 30 - 10 = 20. The two zeros for the size are ignored because of
    // SWP_NOSIZE.
    SetWindowPos(state.client, nullptr, -state.scroll_x, (state.mode ? 30 : 0) - state.scroll_y, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER);
}

constexpr DWORD keypad_window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MAXIMIZEBOX | WS_HSCROLL | WS_VSCROLL;

// The client size that shows the Buffer row (Config mode: its label reaches to x 275) and every
// cell.
SIZE KeypadContentSize(const KeypadWindowState& state) {
    const int n = state.keypad ? state.keypad->buttons_per_row : 0;
    const int m = state.keypad ? state.keypad->rows : 0;
    // This must match the placing in CreateCells: a margin of 3 on both sides and one pixel after
    // each cell. Four columns of width 40 need 6 + 4 * 41 = 170, which Config mode raises to 280.
    return SIZE{std::max(6 + n * (state.cell_width + 1), state.mode ? 280 : 0),
                (state.mode ? 30 : 0) + 6 + m * (state.cell_height + 1)};
}

// The frame size that shows all of it (the largest the window is made).
SIZE KeypadFullFrameSize(const KeypadWindowState& state) {
    const SIZE content = KeypadContentSize(state);
    const SIZE frame =
        FrameSizeShowing(content.cx, content.cy, keypad_window_style, state.mode == 1);
    // Even a tiny grid gets a frame of at least 245 by 100.
    return SIZE{std::max<LONG>(frame.cx, 245), std::max<LONG>(frame.cy, 100)};
}

void Resized(KeypadWindowState& state, int width, int height) {
    const ScrollRanges ranges =
        ScrollRangesFor(state.window, KeypadContentSize(state), width, height);
    state.scroll_x_range = ranges.x;
    state.scroll_y_range = ranges.y;
    // When the window grows, the range shrinks, and a position beyond it would no longer be
    // reachable by the bar.
    state.scroll_x = std::min(state.scroll_x, state.scroll_x_range);
    state.scroll_y = std::min(state.scroll_y, state.scroll_y_range);
    SetScrollRange(state.window, SB_HORZ, 0, state.scroll_x_range, TRUE);
    SetScrollRange(state.window, SB_VERT, 0, state.scroll_y_range, TRUE);
}

constexpr MapFrame<KeypadWindowState> keypad_frame{
    .buttons = keypad_buttons,
    .scroll = &Scroll,
    .resized = &Resized,
    .full_frame_size = &KeypadFullFrameSize,
};

// FreeKeypadRecord runs as part of freeing the state, so destroying the window is enough to
// release the keypad's memory too.
void Destroyed(HWND window) {
    FreeWindowState<KeypadWindowState>(window, keypad_property, &WindowSlot::keypad_window,
                                       &FreeKeypadRecord);
}

LRESULT KeypadProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    KeypadWindowState* state = KeypadState(window);
    if (!state) return DefWindowProcA(window, message, wp, lp);
    if (const auto answer = CommonFrameMessage(keypad_frame, *state, window, message, wp, lp))
        return *answer;
    switch (message) {
    case WM_COMMAND:
        Command(*state, LOWORD(wp));
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(*state, wp)) return 0;
        break;
    case KM_HITTEST:
        // Cell 0 is a real cell and -1 means none, hence the comparison with 0.
        return state->mode == 1 && CellAt(*state, LParamPoint(lp)) >= 0 ? 1 : 0;
    case KM_KEYPADMODE:
        state->mode = wp ? 1 : 0;
        RenewKeypadCaption(*state);
        SetFocus(window);
        return 0;
    case KM_KEYPADCLOSE:
        CloseKeypad(*state, false);
        return 0;
    case KM_HIDE:
    case KM_SHOW: {
        WindowSlot& slot = *state->slot;
        const int show = message == KM_HIDE ? SW_HIDE : SW_SHOWNA;
        if (state->mode == 1) {
            // Showing the keypad brings the keyboard window back as well, but hiding it leaves the
            // keyboard window as it is.
            if (message == KM_SHOW && slot.keyboard_window) ShowWindow(slot.keyboard_window, show);
            for (HWND w : {slot.fnlist_window, slot.charset_window})
                if (w) ShowWindow(w, show);
        }
        ShowWindow(window, show);
        return 0;
    }
    case WM_ACTIVATEAPP:
        if (wp && state->mode == 1) ListWindowsToConfig(*state->slot);
        break;
    case WM_CLOSE:
        CloseKeypad(*state, true);
        return 0;
    case WM_NCDESTROY:
        Destroyed(window);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wp, lp);
}

// For a child window CreateWindowExA takes the control id in its menu parameter, which is why the
// id is cast to HMENU. A null font makes the control use the system font.
HWND Child(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h,
           int id, HFONT font) {
    HWND control =
        CreateWindowExA(0, cls, text, WS_CHILD | style, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(intptr_t(id)), mapper_state().instance, nullptr);
    if (control) SendMessageA(control, WM_SETFONT, WPARAM(font), 0);
    return control;
}

} // namespace

KeypadWindowState* KeypadState(HWND window) {
    return WindowStateOf<KeypadWindowState>(window, keypad_property);
}

// Gives 0 until a map exists, which makes the callers' range checks fail early. Rows and columns
// are each held within 0 to 7, so there are at most 49 cells; 9 rows of 4 count as 7 * 4 = 28.
int CellCount(const KeypadWindowState& state) {
    if (!state.keypad || !state.keypad->pad_map) return 0;
    const int n = std::clamp<int>(state.keypad->buttons_per_row, 0, 7);
    const int m = std::clamp<int>(state.keypad->rows, 0, 7);
    return n * m;
}

// The check is against the whole map and not the current grid, so a map entry outside the visible
// cells can be read. A bad index or a missing map reads as an empty cell.
KEYMAPENTRY CellEntry(const KeypadWindowState& state, int cell) {
    if (cell < 0 || cell >= KM_PAD_CELLS || !state.keypad || !state.keypad->pad_map)
        return KM_EMPTY_CELL;
    return state.keypad->pad_map[cell];
}

// Cells outside the current grid have no button and are skipped, which lets RelabelCells simply
// run over the whole array.
void RelabelCell(KeypadWindowState& state, int cell) {
    if (cell < 0 || cell >= KM_PAD_CELLS || !state.cells[size_t(cell)]) return;
    char short_label[160]{}, long_label[160]{};
    GetKeypadLabel(*state.record, *state.keypad, CellEntry(state, cell), short_label, 60,
                   long_label, int(sizeof long_label));
    SetWindowTextA(state.cells[size_t(cell)], short_label);
}

void RelabelCells(KeypadWindowState& state) {
    for (int cell = 0; cell < KM_PAD_CELLS; ++cell) RelabelCell(state, cell);
    ShowPadBuffer(state);
}

void ShowPadBuffer(KeypadWindowState& state) {
    if (!state.buffer_button) return;
    char short_label[160]{}, long_label[160]{};
    // The label starts as zeros, so an unassigned buffer shows as a blank button.
    if (state.edit.buffer != KM_UNASSIGNED_KEY)
        GetKeypadLabel(*state.record, *state.keypad, state.edit.buffer, short_label, 60, long_label,
                       int(sizeof long_label));
    SetWindowTextA(state.buffer_button, short_label);
}

// An invalid cell leaves the focus and the styles untouched.
void FocusCell(KeypadWindowState& state, int cell) {
    if (cell < 0 || cell >= CellCount(state) || !state.cells[size_t(cell)]) return;
    // The old cell loses its default border before the new one gets it. Its handle is tested
    // because the focus may name a cell that has no button.
    if (state.focused != cell && state.focused < KM_PAD_CELLS && state.cells[size_t(state.focused)])
        SendMessageA(state.cells[size_t(state.focused)], BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    state.focused = cell;
    SendMessageA(state.cells[size_t(cell)], BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(state.cells[size_t(cell)]);
}

void UpdatePadUndoMenu(KeypadWindowState& state) {
    // The menu is loaded only for a window created in mode 1, so there may be none to update.
    if (HMENU menu = GetMenu(state.window))
        EnableMenuItem(menu, IDM_UNDO,
                       MF_BYCOMMAND | (state.edit.can_undo() ? MF_ENABLED : MF_GRAYED));
}

void RenewKeypadCaption(KeypadWindowState& state) {
    const char* name =
        state.keypad && state.keypad->pad_file_name[0] ? state.keypad->pad_file_name : "(untitled)";
    SetWindowTextA(state.window,
                   MapperWindowCaption(state.mode, state.slot->session_index, name).c_str());
}

// Destroying the client also destroys the cell buttons inside it, so their handles are cleared
// before new ones are made. The keypad's map must be loaded first, because the grid comes from it.
bool CreateCells(KeypadWindowState& state) {
    if (state.client) DestroyWindow(state.client);
    state.client = nullptr;
    state.cells = {};
    state.client =
        CreateWindowExA(0, keypad_client_class, "", WS_CHILD | WS_VISIBLE, 0, state.mode ? 30 : 0,
                        460, 200, state.window, nullptr, mapper_state().instance, nullptr);
    if (!state.client) return false;
    const int count = CellCount(state);
    const int n = std::max<int>(1, state.keypad->buttons_per_row);
    // A smaller grid may have lost the focused cell; the first one then takes over, and the loop
    // below gives it the default style.
    if (state.focused >= count) state.focused = 0;
    const HFONT font = FamilyFont(state.record->family);
    for (int i = 0; i < count; ++i) {
        // Cell 6 in a grid of 4 columns lies in column 2 of row 1. With cells of 40 by 20 that
        // gives x = 3 + 2 * 41 = 85 and y = 3 + 1 * 21 = 24.
        const int x = 3 + (i % n) * (state.cell_width + 1);
        const int y = 3 + (i / n) * (state.cell_height + 1);
        HWND cell = Child(state.client, "BUTTON", "",
                          WS_VISIBLE | (i == state.focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x,
                          y, state.cell_width, state.cell_height, i, font);
        if (!cell) return false;
        // Messages to the button now pass through WsKeyPadStroke, which handles them by the
        // keypad_buttons table.
        SubclassMapButton(cell, &WsKeyPadStroke);
        state.cells[size_t(i)] = cell;
    }
    RelabelCells(state);
    return true;
}

// Both the point and GetWindowRect use screen coordinates, so scrolling needs no correction. A
// point in the one-pixel gap between cells belongs to none and gives -1.
int CellAt(const KeypadWindowState& state, POINT screen_point) {
    const int count = CellCount(state);
    for (int i = 0; i < count; ++i) {
        if (!state.cells[size_t(i)]) continue;
        RECT rect{};
        GetWindowRect(state.cells[size_t(i)], &rect);
        if (PtInRect(&rect, screen_point)) return i;
    }
    return -1;
}

} // namespace kbdlay32

using namespace kbdlay32;

// Builds the window in a fixed order: state, window, Buffer button, records, map, cells. It is
// shown only when all of that has worked, and null is returned otherwise.
extern "C" KBDLAY32_API HWND WINAPI WsKeyPadCreate(LPKEYMAPRECORD record, int sessionIndex,
                                                   HWND notify, HWND action, int mode) {
    HGLOBAL block = nullptr;
    auto* state =
        StartWindowState<KeypadWindowState>(block, record, sessionIndex, notify, action, mode);
    if (!state) return nullptr;
    WindowSlot* slot = state->slot;
    if (record->family == KM_FAMILY_PCANSI) {
        // Only the PC family sizes its cells by the font; others keep the sizes already in the
        // state. A character of 8 by 12 gives cells of 7 * 8 + 6 = 62 by 12 + 6 = 18.
        state->cell_width = 7 * mapper_state().pc_char_width + 6;
        state->cell_height = mapper_state().pc_char_height + 6;
    }
    RECT rect{};
    const bool placed = LoadWindowRect(state->mode ? "QVPadMapConfig" : "QVPadMapActive", rect);
    // This is only a starting size: without a stored place, the window is fitted to the grid once
    // the map is loaded.
    if (!placed) rect = RECT{152, 227, 152 + 230, 227 + (state->mode ? 200 : 125)};
    rect = KeptOnScreen(rect);
    HMENU menu = nullptr;
    if (state->mode == 1)
        menu =
            LoadMenuA(mapper_state().resources,
                      slot->opened_from == opened_from_keyboard ? "PADSUBCONFIGMENU" : "PADMENU");
    const char* name = record->pad_file_name[0] ? record->pad_file_name : "(untitled)";
    HWND window = CreateWindowExA(0, keypad_class,
                                  MapperWindowCaption(state->mode, sessionIndex, name).c_str(),
                                  keypad_window_style, int(rect.left), int(rect.top),
                                  int(rect.right - rect.left), int(rect.bottom - rect.top),
                                  MapWindowOwner(notify), menu, mapper_state().instance, nullptr);
    // Messages sent while the window was being created found no state and got default handling.
    // From here on the state hangs on the window, which is what lets the fail path clean up by
    // destroying it.
    if (!AttachWindowState(state, block, window, menu, keypad_property, &WindowSlot::keypad_window))
        return nullptr;
    auto fail = [&] {
        DestroyWindow(window); // frees the state and the keypad's record
        AbandonMapperWindow();
        return nullptr;
    };
    const HFONT family_font = FamilyFont(record->family);
    if (state->mode == 1) {
        state->buffer_button = Child(window, "BUTTON", "", WS_VISIBLE | BS_PUSHBUTTON, 12, 3, 60,
                                     20, IDC_PAD_BUFFER, family_font);
        if (!state->buffer_button ||
            !Child(window, "STATIC", "Buffer", WS_VISIBLE | SS_LEFT, 75, 5, 200, 20, -1,
                   mapper_state().control_font) ||
            !Child(window, "STATIC", "", WS_VISIBLE | SS_BLACKRECT, 0, 28, 2000, 1, -1, nullptr))
            return fail();
    } else {
        // Without WS_VISIBLE the button exists but stays hidden, so outside Config mode the buffer
        // code still finds a button to label.
        state->buffer_button =
            Child(window, "BUTTON", "", BS_PUSHBUTTON, 12, 3, 60, 20, IDC_PAD_BUFFER, family_font);
        if (!state->buffer_button) return fail();
    }
    SubclassMapButton(state->buffer_button, &WsKeyPadStroke);
    state->edit.clear();
    auto* pad = static_cast<KEYPADRECORD*>(AllocLocked(sizeof(KEYPADRECORD)));
    auto* names = pad ? static_cast<KEYNAMETABLE*>(AllocLocked(sizeof(KEYNAMETABLE))) : nullptr;
    // A null name table covers both failures, since it is not allocated without the record. The
    // record is not yet in the state, so it has to be freed by hand here.
    if (!names) {
        if (pad) FreeLocked(pad);
        return fail();
    }
    pad->names = names;
    // Once stored in the state, the record is freed along with it, so later failures need only
    // destroy the window.
    state->keypad = pad;
    record->keypad = pad;
    char path[KM_NAME_SIZE]{};
    // One byte less than the size is copied into a zeroed array, so the name always ends with a
    // zero.
    std::memcpy(path, record->pad_file_name, sizeof path - 1);
    // The map has to come first, as the number of cells and columns is read from it.
    if (!LoadKeypadMap(window, *state, path) || !CreateCells(*state)) return fail();
    if (!placed) {
        // No place kept: once the grid is known, large enough to show every cell.
        const SIZE full = KeypadFullFrameSize(*state);
        const RECT fitted =
            KeptOnScreen(RECT{rect.left, rect.top, rect.left + full.cx, rect.top + full.cy});
        SetWindowPos(window, nullptr, fitted.left, fitted.top, fitted.right - fitted.left,
                     fitted.bottom - fitted.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RenewKeypadCaption(*state);
    UpdatePadUndoMenu(*state);
    ShowCountedWindow(window, state->counted);
    FocusCell(*state, state->focused);
    return window;
}

extern "C" KBDLAY32_API LRESULT WINAPI WsKeyPadProc(HWND window, UINT message, WPARAM wp,
                                                    LPARAM lp) {
    if (message == WM_NCDESTROY && !KeypadState(window))
        return DefWindowProcA(window, message, wp, lp);
    return KeypadProc(window, message, wp, lp);
}

// The cells are children of the client, so their WM_COMMAND arrives here and must be passed on to
// the frame.
extern "C" KBDLAY32_API LRESULT WINAPI WsKeyPadClientProc(HWND window, UINT message, WPARAM wp,
                                                          LPARAM lp) {
    return ForwardToFrame(window, message, wp, lp);
}

extern "C" KBDLAY32_API LRESULT WINAPI WsKeyPadStroke(HWND button, UINT message, WPARAM wp,
                                                      LPARAM lp) {
    return MapButtonStroke(keypad_buttons, button, message, wp, lp);
}
