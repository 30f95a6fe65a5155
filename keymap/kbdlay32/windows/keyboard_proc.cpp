// The keyboard window's procedures: the frame (WsKeyProc), the client that holds the key buttons
// (WsKeyClientProc) and the stroke procedure of every key button (WsKeyStroke).
#include "keyboard_window.h"
#include "map_key_buttons.h"
#include "map_frame_messages.h"
#include "map_window_frame.h"
#include "map_window_menu.h"
#include "mapper_ids.h"
#include "window_state_block.h"

#include "win/kernel.h"

namespace kbdlay32 {
namespace {

// Runs the keyboard window: its messages become key presses, shift changes, scrolling, menu
// commands and closing. KeyboardProc looks up the window's state and offers each message to
// CommonFrameMessage first, then handles what is left. The client procedure forwards to the frame,
// and the key buttons share one stroke procedure driven by the keyboard_buttons table. In mode 0 a
// pressed key's entry goes to the action window; in mode 1 the press starts a binding drag. The
// state lives until WM_NCDESTROY, so nothing may use it once DestroyWindow has returned.
bool IsLockEntry(KEYMAPENTRY entry, int lock) {
    return KME_KIND(entry) == KMK_LOCK && KME_VALUE(entry) == lock;
}

// Counting starts at 1 because slot 0 is always empty, which lets KeySlotAt answer 0 for "no key
// here".
constexpr MapButtons<KeyboardWindowState> keyboard_buttons{
    .state_property = keyboard_property,
    .first = 1,
    .count = key_slot_count,
    .all_key_messages = true,
    .keypad_first = false,
    .state_of = &KeyboardState,
    .place_at = &KeySlotAt,
    .focus = &FocusKey,
    .edit = &KeyboardEdit,
};

// The range test matters because Command passes on every id from 0 up: id 0 gets through there and
// is dropped here, as is a slot without a button.
void KeyPressed(KeyboardWindowState& state, int slot) {
    if (slot <= 0 || slot >= key_slot_count || !state.keys[size_t(slot)].button) return;
    const KEYMAPENTRY entry = KeyEntry(state, slot);
    if (state.mode == 0) {
        const int kind = KME_KIND(entry);
        // Modifier and window entries and locks 0 and 1 are not sent to the action window, but
        // their key still takes the focus.
        const bool silent = kind == KMK_MODIFIER || kind == KMK_WINDOWS || IsLockEntry(entry, 0) ||
                            IsLockEntry(entry, 1);
        // Posting returns at once, so the focus moves without waiting for the action window to
        // handle the key.
        if (!silent) PostMessageA(state.slot->action_window, KM_DOKEY, WPARAM(entry), 0);
        FocusKey(state, slot);
        return;
    }
    FocusKey(state, slot);
    // A protected key can be focused but not dragged, and the stop cursor tells the user so.
    if (IsProtectedKey(state, slot)) {
        SetCursor(mapper_state().stop_cursor);
        return;
    }
    BeginBindingDrag(state.drag, state.window, *state.slot, state.record->names, entry, slot);
}

// Tells whether the dragged entry may be dropped at this point. An entry for lock 1 is refused on
// every key, and a protected key refuses every entry.
bool HitTest(KeyboardWindowState& state, POINT screen) {
    const int slot = KeySlotAt(state, screen);
    if (!slot || IsProtectedKey(state, slot)) return false;
    return !IsLockEntry(state.slot->dragged_entry, 1);
}

// The rectangle and the save question need a living window, so they come first. The handle is
// copied and DestroyWindow comes last, because destroying the window frees the state.
void CloseKeyboard(KeyboardWindowState& state, bool by_user) {
    HWND window = state.window;
    SaveWindowRect(window, state.mode ? "QVKeyMapConfig" : "QVKeyMapActive");
    if (state.mode == 1 && state.edit.changed()) AskToSaveOnClose(state);
    if (by_user) NoticeUserClose(*state.slot, MapWindowKind::keyboard, state.mode);
    DestroyWindow(window);
}

void ShowCompanions(WindowSlot& slot, int show) {
    for (HWND w : {slot.keypad_window, slot.fnlist_window, slot.charset_window})
        if (w) ShowWindow(w, show);
}

// The neighbours come from the layout table and are not computed, so each drawing decides where an
// arrow leads. The focused slot must be a valid index into keys.
void Navigate(KeyboardWindowState& state, WPARAM key) {
    const KeyLayoutSlot& at = state.keys[size_t(state.focused)].layout;
    switch (key) {
    case VK_LEFT:
    case VK_BACK:
        FocusKey(state, at.left);
        break;
    case VK_RIGHT:
        FocusKey(state, at.right);
        break;
    case VK_UP:
        FocusKey(state, at.up);
        break;
    case VK_DOWN:
        FocusKey(state, at.down);
        break;
    case VK_HOME:
        FocusKey(state, at.row_start);
        break;
    case VK_END:
        FocusKey(state, at.row_end);
        break;
    default:
        break;
    }
}

// The low bit of GetKeyState is the toggle state, while the high bit would only tell whether the
// key is held down. This also runs when the application is activated, as the locks may have
// changed in another program.
void LocksFromSystem(KeyboardWindowState& state) {
    state.shift.caps_lock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    state.shift.num_lock = (GetKeyState(VK_NUMLOCK) & 1) != 0;
    RenewShiftBoxes(state);
    RelabelKeyboard(state);
}

// True means the key was used and default handling is skipped.
bool KeyDown(KeyboardWindowState& state, WPARAM key, LPARAM lp) {
    switch (key) {
    case VK_LEFT:
    case VK_BACK:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
        Navigate(state, key);
        return true;
    case VK_RETURN:
        // Enter presses the focused key in mode 0 only; in other modes it is swallowed without
        // effect.
        if (state.mode == 0) KeyPressed(state, state.focused);
        return true;
    case VK_F1:
        OpenHelpContext(state.window, state.mode == 0 ? 702 : state.help_context);
        return true;
    case VK_ESCAPE:
        QuitMenuHelp(state.window, state.help_pending);
        return true;
    case VK_MENU:
        // Bit 24 of the message's lParam marks an extended key, which tells the right Alt key from
        // the left one.
        ShiftBoxClicked(state, (lp & (1 << 24)) ? IDC_ALT_GR : IDC_ALT);
        return true;
    default:
        return false;
    }
}

// Shift and Ctrl act on release, which comes once per press, whereas holding a key down repeats
// its key-down message.
bool KeyUp(KeyboardWindowState& state, WPARAM key) {
    switch (key) {
    case VK_SHIFT:
        ShiftBoxClicked(state, IDC_SHIFT);
        return true;
    case VK_CONTROL:
        ShiftBoxClicked(state, IDC_CTRL);
        return true;
    case VK_CAPITAL:
    case VK_NUMLOCK:
        LocksFromSystem(state);
        return true;
    default:
        return false;
    }
}

constexpr int keyboard_file_commands[] = {IDM_OPEN, IDM_INTERNATIONAL, IDM_SAVE, IDM_SAVE_AS};
constexpr int keyboard_edit_commands[] = {IDM_CUT,  IDM_COPY, IDM_PASTE,          IDM_EXCHANGE,
                                          IDM_UNDO, IDM_DROP, IDM_RESTORE_NUMLOCK};
constexpr int keyboard_companion_commands[] = {IDM_CHARACTER_SET, IDM_FUNCTION_LIST, IDM_KEYPAD};
constexpr MapMenu<KeyboardWindowState> keyboard_menu{
    .active_help = 702,
    .config_help = 703,
    .keypad = false,
    .file_commands = keyboard_file_commands,
    .edit_commands = keyboard_edit_commands,
    .companion_commands = keyboard_companion_commands,
    .file = &KeyboardFileCommand,
    .edit = &KeyboardEdit,
    .close = &CloseKeyboard,
};

// Key buttons use their slot as control id, so ids below key_slot_count are taken as keys before
// the menu and the other controls get a look.
void Command(KeyboardWindowState& state, int id, int code) {
    if (id >= 0 && id < key_slot_count) {
        KeyPressed(state, id);
        return;
    }
    if (RunMapMenuCommand(state, keyboard_menu, id)) return;
    switch (id) {
    case IDC_KEYBOARD_CLOSE:
        CloseKeyboard(state, true);
        break;
    case IDC_SHIFT:
    case IDC_ALT:
    case IDC_ALT_GR:
    case IDC_CTRL:
    case IDC_NUM:
    case IDC_CAPS:
        ShiftBoxClicked(state, id);
        break;
    case IDC_ATTACH_SCRIPT:
        if (state.mode == 1) AttachScriptToKey(state);
        break;
    case IDC_ATTACH_MACRO:
        if (state.mode == 1) AttachMacroToKey(state);
        break;
    case IDC_NATIONAL_SET:
        // A combo box reports several events under the same id; only a changed selection counts.
        if (code == CBN_SELCHANGE) NationalSetChosen(state);
        break;
    default:
        break;
    }
}

// The client window carries all the key buttons, so moving it scrolls the whole drawing. In mode 1
// a vertical position of 40 puts its top at 126 - 40 = 86.
void Scroll(KeyboardWindowState& state, int bar, int request, int thumb) {
    int& position = bar == SB_HORZ ? state.scroll_x : state.scroll_y;
    const int range = bar == SB_HORZ ? state.scroll_x_range : state.scroll_y_range;
    const ScrollSteps steps = bar == SB_HORZ ? ScrollSteps{10, 30} : ScrollSteps{8, 20};
    const std::optional<int> next = ScrolledPosition(position, range, request, thumb, steps);
    if (!next || *next == position) return;
    position = *next;
    SetScrollPos(state.window, bar, position, TRUE);
    const int client_top = state.mode == 1 ? 126 : 80;
    SetWindowPos(state.client, nullptr, -state.scroll_x, client_top - state.scroll_y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
}

void Resized(KeyboardWindowState& state, int width, int height) {
    const ScrollRanges ranges =
        ScrollRangesFor(state.window, KeyboardContentSize(state), width, height);
    state.scroll_x_range = ranges.x;
    state.scroll_y_range = ranges.y;
    // A larger window has less to scroll: with position 50 and a new range of 20, the position
    // drops to 20.
    state.scroll_x = std::min(state.scroll_x, state.scroll_x_range);
    state.scroll_y = std::min(state.scroll_y, state.scroll_y_range);
    // Ranges are set before positions, because Windows holds a scroll position within the current
    // range. Only the position calls redraw the bars.
    SetScrollRange(state.window, SB_HORZ, 0, state.scroll_x_range, FALSE);
    SetScrollRange(state.window, SB_VERT, 0, state.scroll_y_range, FALSE);
    SetScrollPos(state.window, SB_HORZ, state.scroll_x, TRUE);
    SetScrollPos(state.window, SB_VERT, state.scroll_y, TRUE);
    if (state.client)
        SetWindowPos(state.client, nullptr, -state.scroll_x,
                     KeyboardClientTop(state) - state.scroll_y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

constexpr MapFrame<KeyboardWindowState> keyboard_frame{
    .buttons = keyboard_buttons,
    .scroll = &Scroll,
    .resized = &Resized,
    .full_frame_size = &KeyboardFullFrameSize,
};

void Destroyed(HWND window) {
    FreeWindowState<KeyboardWindowState>(window, keyboard_property, &WindowSlot::keyboard_window,
                                         [window](KeyboardWindowState&) {
                                             // A drag may still hold the mouse when the window
                                             // goes away, so the capture is given back before the
                                             // state is freed.
                                             if (GetCapture() == window) ReleaseCapture();
                                         });
}

} // namespace

// Messages that arrive before the state is attached get default handling, except that WM_NCDESTROY
// still runs the cleanup.
LRESULT KeyboardProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    KeyboardWindowState* state = KeyboardState(window);
    if (!state) {
        if (message == WM_NCDESTROY) Destroyed(window);
        return DefWindowProcA(window, message, wp, lp);
    }
    if (const auto answer = CommonFrameMessage(keyboard_frame, *state, window, message, wp, lp))
        return *answer;
    switch (message) {
    case WM_COMMAND:
        Command(*state, LOWORD(wp), HIWORD(wp));
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (KeyDown(*state, wp, lp)) return 0;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (KeyUp(*state, wp)) return 0;
        break;
    case WM_CAPTURECHANGED:
        // lParam names the window that gains the capture. If it is another one, the drag ends and
        // the dragged entry is cleared, so that it can't be dropped later.
        if (state->drag.active && HWND(lp) != window) {
            state->drag.active = false;
            state->slot->dragged_entry = 0;
        }
        break;
    case KM_HITTEST:
        return state->mode == 1 && HitTest(*state, LParamPoint(lp)) ? 1 : 0;
    case KM_KEYBOARDMODE:
        state->mode = wp ? 1 : 0;
        RenewKeyboardCaption(*state);
        SetFocus(window);
        return 0;
    case KM_KEYBOARDCLOSE:
        CloseKeyboard(*state, false);
        return 0;
    case KM_HIDE:
    case KM_SHOW: {
        // SW_SHOWNA shows the window without activating it.
        const int show = message == KM_HIDE ? SW_HIDE : SW_SHOWNA;
        if (state->mode == 1) ShowCompanions(*state->slot, show);
        ShowWindow(window, show);
        return 0;
    }
    case WM_ACTIVATEAPP:
        if (wp && state->mode == 1) {
            ListWindowsToConfig(*state->slot);
            LocksFromSystem(*state);
        }
        break;
    case WM_CLOSE:
        CloseKeyboard(*state, true);
        return 0;
    case WM_DESTROY:
        // The slot is cleared only while it still names this window, so a newer window's handle
        // would survive.
        if (state->slot && state->slot->keyboard_window == window)
            state->slot->keyboard_window = nullptr;
        break;
    case WM_NCDESTROY:
        Destroyed(window);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wp, lp);
}

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API LRESULT WINAPI WsKeyProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    return KeyboardProc(window, message, wp, lp);
}

// Buttons send WM_COMMAND to their parent, the client, so it has to be passed on for Command to
// see it.
extern "C" KBDLAY32_API LRESULT WINAPI WsKeyClientProc(HWND window, UINT message, WPARAM wp,
                                                       LPARAM lp) {
    return ForwardToFrame(window, message, wp, lp);
}

extern "C" KBDLAY32_API LRESULT WINAPI WsKeyStroke(HWND button, UINT message, WPARAM wp,
                                                   LPARAM lp) {
    return MapButtonStroke(keyboard_buttons, button, message, wp, lp);
}
