// WsKeyCreate: the keyboard window, its controls and one button per key of the drawing.
#include "keyboard_window.h"
#include "mapper_ids.h"
#include "window_state_block.h"

#include "win/kernel.h"

#include <algorithm>

namespace kbdlay32 {
namespace {

// Puts up the window that shows a keyboard map as buttons: with editing controls in mode 1,
// otherwise with a Close button. WsKeyCreate gets the state, works out the place, makes the frame
// and attaches the state to it; then CreateControls and CreateKeyButtons fill the frame and keep
// the window handles in that state. The buttons go through SubclassMapButton, which remembers
// their original procedure for CallButtonProc. If the controls or keys cannot be made, the frame
// is destroyed and null returned.
constexpr const char* national_names[] = {
    "British",         "Danish",    "Dutch",       "Finnish", "French",
    "French Canadian", "German",    "ISO Latin-1", "Italian", "Multinational",
    "North American",  "Norwegian", "Spanish",     "Swedish", "Swiss",
};
// Indexed by list position, so it must stay in step with national_names: item 0, British, gives
// set 1 and item 10, North American, gives set 0.
constexpr int national_sets[] = {1, 4, 7, 5, 13, 3, 6, 16, 8, 15, 0, 12, 14, 11, 9};
constexpr int swiss_item = 14;
// A keyboard layout number, compared with the record's layout; that it equals swiss_item, a list
// position, has no meaning.
constexpr int swiss_french_layout = 14;
// The list item that shows each national set 0..16.
constexpr int item_of_set[] = {10, 0, 9, 5, 1, 3, 6, 2, 8, 14, 14, 13, 11, 4, 12, 9, 7};
// Shown for a set number outside 0..16.
constexpr int multinational_item = 9;

// Makes a visible child control in the common control font. For a child window the menu argument
// carries the control id; -1 marks controls that are not looked up later. Null comes back on
// failure, so calls can be chained with &&.
HWND Control(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w,
             int h, int id) {
    HWND control =
        CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                        reinterpret_cast<HMENU>(intptr_t(id)), mapper_state().instance, nullptr);
    if (control) SendMessageA(control, WM_SETFONT, WPARAM(mapper_state().control_font), 0);
    return control;
}

WNDPROC& OriginalButtonProc();
void Subclass(HWND button);
} // namespace

void SubclassMapButton(HWND button, WNDPROC stroke);

namespace {
// One procedure serves all the map buttons, since they are all of the system's BUTTON class.
WNDPROC& OriginalButtonProc() {
    static WNDPROC original = nullptr;
    return original;
}

void Subclass(HWND button) {
    SubclassMapButton(button, &WsKeyStroke);
}

// Returns false as soon as a needed control is missing; the caller then destroys the window, and
// with it the controls already made.
bool CreateControls(KeyboardWindowState& state, HWND window) {
    const bool config = state.mode == 1;
    const int size = state.record->keyboard_size;
    bool ok = Control(window, "BUTTON", "Shift State", BS_GROUPBOX, 11, 2, 266, 66, -1) &&
              Control(window, "BUTTON", "Shift", BS_CHECKBOX, 17, 24, 120, 18, IDC_SHIFT) &&
              Control(window, "BUTTON", "Ctrl", BS_CHECKBOX, 151, 24, 120, 18, IDC_CTRL) &&
              Control(window, "BUTTON", "Alt", BS_CHECKBOX, 17, 46, 120, 18, IDC_ALT) &&
              Control(window, "BUTTON", "Alt Gr", BS_CHECKBOX, 151, 46, 120, 18, IDC_ALT_GR) &&
              Control(window, "BUTTON", "Lock", BS_GROUPBOX, 297, 2, 132, 66, -1) &&
              Control(window, "BUTTON", "Num", BS_CHECKBOX, 303, 24, 120, 18, IDC_NUM) &&
              Control(window, "BUTTON", "Caps", BS_CHECKBOX, 303, 46, 120, 18, IDC_CAPS);
    if (!ok) return false;
    // The 84-key keyboard has no Alt Gr, so the box stays visible but cannot be clicked.
    if (size == 84) EnableWindow(GetDlgItem(window, IDC_ALT_GR), FALSE);
    if (config) {
        state.attach_script = Control(window, "BUTTON", "Attach Script...", BS_PUSHBUTTON, 444, 7,
                                      150, 29, IDC_ATTACH_SCRIPT);
        state.attach_macro = Control(window, "BUTTON", "Attach Macro...", BS_PUSHBUTTON, 444, 39,
                                     150, 29, IDC_ATTACH_MACRO);
        ok = state.attach_script && state.attach_macro &&
             Control(window, "STATIC", "Current Mapping", SS_LEFT, 12, 72, 200, 16, -1);
        state.current_mapping = Control(window, "EDIT", "", ES_READONLY | WS_BORDER, 11, 90, 200,
                                        20, IDC_CURRENT_MAPPING);
        ok = ok && state.current_mapping;
        if (state.record->family == KM_FAMILY_VT) {
            ok = ok && Control(window, "STATIC", "Character Set", SS_LEFT, 226, 72, 160, 16, -1);
            state.national_list = Control(window, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL,
                                          225, 90, 162, 120, IDC_NATIONAL_SET);
            ok = ok && state.national_list;
            if (state.national_list) {
                // Added in array order to a list without CBS_SORT, so that a list position is also
                // an index into national_sets.
                for (const char* name : national_names)
                    SendMessageA(state.national_list, CB_ADDSTRING, 0,
                                 reinterpret_cast<LPARAM>(name));
                ShowNationalSet(state);
            }
        }
        ok = ok && Control(window, "STATIC", "Buffer", SS_LEFT, 404, 72, 60, 16, -1);
        state.buffer_button =
            Control(window, "BUTTON", "", BS_PUSHBUTTON, 403, 92, 70, 20, IDC_KEY_BUFFER);
    } else {
        state.close_button =
            Control(window, "BUTTON", "Close", BS_PUSHBUTTON, 480, 34, 112, 28, IDC_KEYBOARD_CLOSE);
        ok = state.close_button != nullptr;
        // Control would add WS_VISIBLE. Outside mode 1 the buffer button exists but stays hidden,
        // so the steps below can treat it alike in both modes.
        state.buffer_button =
            CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_PUSHBUTTON, 403, 92, 70, 20, window,
                            HMENU(intptr_t(IDC_KEY_BUFFER)), mapper_state().instance, nullptr);
    }
    if (!ok || !state.buffer_button) return false;
    // Replaces the common control font, because this button shows key labels and should look like
    // the keys.
    SendMessageA(state.buffer_button, WM_SETFONT, WPARAM(FamilyFont(state.record->family)), 0);
    Subclass(state.buffer_button);
    // The black line between the controls and the keys.
    return Control(window, "STATIC", "", SS_BLACKRECT, 0, config ? 120 : 74, 2000, 1, -1) !=
           nullptr;
}

} // namespace

KeyboardWindowState* KeyboardState(HWND window) {
    return WindowStateOf<KeyboardWindowState>(window, keyboard_property);
}

// Before any button has been subclassed there is no original procedure, and the message goes to
// the default window procedure.
LRESULT CallButtonProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    WNDPROC original = OriginalButtonProc();
    return original ? CallWindowProcA(original, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

void SubclassMapButton(HWND button, WNDPROC stroke) {
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(stroke)));
    // A button subclassed a second time reports one of the stroke procedures as its previous one.
    // Recording that would make CallButtonProc pass messages back to a stroke procedure instead of
    // the button's own.
    if (previous && previous != &WsKeyStroke && previous != &WsKeyPadStroke)
        OriginalButtonProc() = previous;
}

// Turns the chosen list item into a set number; a position outside the list gives 15,
// Multinational.
int NationalSetOfListItem(int item, int layout) {
    if (item < 0 || item >= int(std::size(national_sets))) return 15;
    // The single Swiss item stands for two sets, so the layout decides: layout 14 gives 9, any
    // other gives 10.
    if (item == swiss_item) return layout == swiss_french_layout ? 9 : 10;
    return national_sets[item];
}

// Not an exact inverse of NationalSetOfListItem: sets 9 and 10 both show item 14, and set 2 shows
// item 9, which reads back as 15.
int ListItemOfNationalSet(int national_set) {
    if (national_set < 0 || national_set >= int(std::size(item_of_set))) return multinational_item;
    return item_of_set[national_set];
}

// Does nothing without the list, which is made only in mode 1 for the VT family. CB_SETCURSEL
// sends no selection-change notification, so showing a set does not count as choosing one.
void ShowNationalSet(KeyboardWindowState& state) {
    if (state.national_list)
        SendMessageA(state.national_list, CB_SETCURSEL,
                     WPARAM(ListItemOfNationalSet(state.record->national_set)), 0);
}

// To be called after each change of the record's file name, which the caption contains.
void RenewKeyboardCaption(KeyboardWindowState& state) {
    SetWindowTextA(state.window, MapperWindowCaption(state.mode, state.slot->session_index,
                                                     state.record->key_file_name)
                                     .c_str());
}

// Six pixels below the black line, which CreateControls draws at 120 in mode 1 and at 74
// otherwise.
int KeyboardClientTop(const KeyboardWindowState& state) {
    return state.mode == 1 ? 126 : 80;
}

// The controls above the keys reach to x 594 (Attach Script, Attach Macro, Close): a keyboard
// narrower than that still shows them whole.
constexpr int controls_right = 600;

// The 26 is the 20 pixels the keys are set down inside their client plus 6 below them. The 84-key
// drawing is 561 by 94, so in mode 1 it needs 600 (567 is under the minimum) by 126 + 94 + 26 =
// 246.
SIZE KeyboardContentSize(const KeyboardWindowState& state) {
    return SIZE{std::max(state.full_size.width + 6, controls_right),
                KeyboardClientTop(state) + state.full_size.height + 26};
}

SIZE KeyboardFullFrameSize(const KeyboardWindowState& state) {
    const SIZE content = KeyboardContentSize(state);
    return FrameSizeShowing(content.cx, content.cy, keyboard_window_style, state.mode == 1);
}

// Also used by RebuildKeyboard after a change of size, so it takes size and extent afresh from the
// record. False may leave some keys made; they are children of the client and go with it.
bool CreateKeyButtons(KeyboardWindowState& state) {
    const int size = state.record->keyboard_size;
    const KeyboardLayoutTable& table = KeyboardLayout(size);
    state.full_size = KeyboardLayoutExtent(size);
    // At least the drawing's size: a keyboard taller or wider than the usual client keeps its
    // last keys inside it.
    state.client = CreateWindowExA(
        0, keyboard_client_class, "", WS_CHILD | WS_VISIBLE, 0, KeyboardClientTop(state),
        std::max(640, state.full_size.width + 6), std::max(220, state.full_size.height + 26),
        state.window, nullptr, mapper_state().instance, nullptr);
    if (!state.client) return false;
    for (int slot = 0; slot < key_slot_count; ++slot) {
        KeyRecord& key = state.keys[size_t(slot)];
        // Resets the button to null, so that a slot without a key is recognised everywhere by its
        // missing button.
        key = KeyRecord{nullptr, table[size_t(slot)]};
        if (!key.layout.width) continue;
        // The slot number is the button's control id, which ties a button back to its KeyRecord.
        key.button = CreateWindowExA(
            0, "BUTTON", "", WS_CHILD | WS_VISIBLE | (slot == state.focused ? BS_DEFPUSHBUTTON : 0),
            key.layout.x, key.layout.y + 20, key.layout.width, key.layout.height, state.client,
            reinterpret_cast<HMENU>(intptr_t(slot)), mapper_state().instance, nullptr);
        if (!key.button) return false;
        SendMessageA(key.button, WM_SETFONT, WPARAM(FamilyFont(state.record->family)), 0);
        Subclass(key.button);
    }
    // The focused slot may have no key in this drawing; slot 1 is the first key of every drawing.
    // This comes before the relabelling, which shows the focused key's mapping.
    if (!state.keys[size_t(state.focused)].button) state.focused = 1;
    RelabelKeyboard(state);
    return true;
}

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API HWND WINAPI WsKeyCreate(LPKEYMAPRECORD record, int sessionIndex,
                                                HWND notify, HWND action, int mode) {
    HGLOBAL block = nullptr;
    auto* state =
        StartWindowState<KeyboardWindowState>(block, record, sessionIndex, notify, action, mode);
    if (!state) return nullptr;
    WindowSlot* slot = state->slot;
    // The low bit of GetKeyState is the toggle state, so the first labels already follow the real
    // lock keys.
    state->shift.caps_lock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    state->shift.num_lock = (GetKeyState(VK_NUMLOCK) & 1) != 0;

    // Needed before the window exists, because KeyboardFullFrameSize computes from it.
    state->full_size = KeyboardLayoutExtent(record->keyboard_size);
    RECT rect{};
    if (!LoadWindowRect(state->mode ? "QVKeyMapConfig" : "QVKeyMapActive", rect)) {
        // No place kept: large enough to show every key.
        const SIZE full = KeyboardFullFrameSize(*state);
        rect = RECT{105, 236, 105 + full.cx, 236 + full.cy};
    }
    rect = KeptOnScreen(rect);
    HMENU menu = nullptr;
    // Outside mode 1 the menu stays null, and UpdateUndoMenu then finds nothing to change.
    if (state->mode == 1)
        menu = LoadMenuA(mapper_state().resources, slot->opened_from == opened_from_keypad
                                                       ? "KEYSUBCONFIGMENU"
                                                       : "KEYBOARDMENU");
    const std::string caption =
        MapperWindowCaption(state->mode, sessionIndex, record->key_file_name);
    HWND window =
        CreateWindowExA(0, keyboard_class, caption.c_str(), keyboard_window_style, int(rect.left),
                        int(rect.top), int(rect.right - rect.left), int(rect.bottom - rect.top),
                        MapWindowOwner(notify), menu, mapper_state().instance, nullptr);
    if (!AttachWindowState(state, block, window, menu, keyboard_property,
                           &WindowSlot::keyboard_window))
        return nullptr;
    state->window_rect = rect;
    // Controls come first: CreateKeyButtons ends by relabelling, which writes to the mapping field
    // and the buffer button only if they exist.
    if (!CreateControls(*state, window) || !CreateKeyButtons(*state)) {
        // The destroy handler frees the state and clears the slot.
        state->user_close = false;
        DestroyWindow(window);
        AbandonMapperWindow();
        return nullptr;
    }
    RenewShiftBoxes(*state);
    UpdateUndoMenu(*state);
    // Shown only once everything is in place, so that the window does not appear half built.
    ShowCountedWindow(window, state->counted);
    FocusKey(*state, state->focused);
    return window;
}
