// The keyboard window's keys: their labels under the shift state, the focused key and the shift
// and lock check boxes.
#include "keyboard_window.h"
#include "mapper_ids.h"

namespace kbdlay32 {
namespace {

// Keeps what the window shows in step with its state. A key's label comes from the map entry that
// its key code and the shift state select together, so a change of shift or lock state relabels
// the whole keyboard, while an edit relabels single keys. The focused slot also feeds the Current
// Mapping field, and RelabelKey and FocusKey both refresh it. Slots run from 1, and one without a
// button is skipped.
struct Labels {
    char short_label[160]{};
    char long_label[160]{};
};

Labels LabelsOf(const KeyboardWindowState& state, KEYMAPENTRY entry, int width) {
    Labels labels;
    GetKeyLabel(*state.record, entry, labels.short_label, width, labels.long_label,
                int(sizeof labels.long_label));
    return labels;
}

void Check(HWND window, int id, bool on) {
    SendMessageA(GetDlgItem(window, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Enable(HWND window, int id, bool on) {
    EnableWindow(GetDlgItem(window, id), on ? TRUE : FALSE);
}

// The system's lock state follows the Num and Caps boxes.
void SetSystemLock(int virtual_key, bool on) {
    // Reads and writes back all 256 key states but changes only the low bit, the toggle, of one
    // key. The high bit, which tells whether it is held down, is kept: 0x81 switched off becomes
    // 0x80.
    BYTE keys[256]{};
    GetKeyboardState(keys);
    keys[virtual_key] = BYTE((keys[virtual_key] & ~1) | (on ? 1 : 0));
    SetKeyboardState(keys);
}

} // namespace

// The result holds only for the present shift state; the same slot gives another index after a
// shift box is clicked.
int KeyMapIndex(const KeyboardWindowState& state, int slot) {
    const int code = state.keys[size_t(slot)].layout.key_code;
    return KeyIndex(*state.record, state.shift, code, false);
}

KEYMAPENTRY KeyEntry(const KeyboardWindowState& state, int slot) {
    // Without a map each key reads as unassigned, so labels can still be made.
    if (!state.record->key_map) return KM_UNASSIGNED_KEY;
    return state.record->key_map[KeyMapIndex(state, slot)];
}

void RelabelKey(KeyboardWindowState& state, int slot) {
    const KeyRecord& key = state.keys[size_t(slot)];
    if (!key.button) return;
    const Labels labels = LabelsOf(state, KeyEntry(state, slot), key.layout.width);
    SetWindowTextA(key.button, labels.short_label);
    if (slot == state.focused) ShowCurrentMapping(state);
}

void ShowCurrentMapping(KeyboardWindowState& state) {
    // The field is made only in mode 1, so in other modes this returns at once.
    if (!state.current_mapping || !state.keys[size_t(state.focused)].button) return;
    const Labels labels = LabelsOf(state, KeyEntry(state, state.focused), 60);
    SetWindowTextA(state.current_mapping, labels.long_label);
}

void ShowBuffer(KeyboardWindowState& state) {
    if (!state.buffer_button) return;
    // An empty buffer is shown as a blank button and not with a label for the unassigned key.
    if (state.edit.buffer == KM_UNASSIGNED_KEY) {
        SetWindowTextA(state.buffer_button, "");
        return;
    }
    // 70 is the width CreateControls gives the buffer button.
    const Labels labels = LabelsOf(state, state.edit.buffer, 70);
    SetWindowTextA(state.buffer_button, labels.short_label);
}

void RelabelKeyboard(KeyboardWindowState& state) {
    for (int slot = 1; slot < key_slot_count; ++slot) RelabelKey(state, slot);
    ShowCurrentMapping(state);
    ShowBuffer(state);
}

// Ignores a slot that is out of range or has no key, so the focus stays where it was.
void FocusKey(KeyboardWindowState& state, int slot) {
    if (slot <= 0 || slot >= key_slot_count || !state.keys[size_t(slot)].button) return;
    // The old key loses its default frame first, so that only one key carries it; the check covers
    // a focused slot that has no button.
    if (slot != state.focused && state.keys[size_t(state.focused)].button)
        SendMessageA(state.keys[size_t(state.focused)].button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    // Set before ShowCurrentMapping, which reads the focused slot from the state.
    state.focused = slot;
    SendMessageA(state.keys[size_t(slot)].button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SetFocus(state.keys[size_t(slot)].button);
    ShowCurrentMapping(state);
}

void UpdateUndoMenu(KeyboardWindowState& state) {
    if (HMENU menu = GetMenu(state.window))
        EnableMenuItem(menu, IDM_UNDO,
                       MF_BYCOMMAND | (state.edit.can_undo() ? MF_ENABLED : MF_GRAYED));
}

void RenewShiftBoxes(KeyboardWindowState& state) {
    HWND w = state.window;
    const ShiftState& s = state.shift;
    Check(w, IDC_SHIFT, s.shift);
    Check(w, IDC_ALT, s.alt);
    Check(w, IDC_CTRL, s.ctrl);
    Check(w, IDC_ALT_GR, s.alt_gr);
    Check(w, IDC_NUM, s.num_lock);
    Check(w, IDC_CAPS, s.caps_lock);
    // Alt Gr stands for Ctrl and Alt together, so those two cannot be clicked while it is on.
    Enable(w, IDC_CTRL, !s.alt_gr);
    Enable(w, IDC_ALT, !s.alt_gr);
    Enable(w, IDC_ALT_GR, state.record->keyboard_size != 84);
}

// Changes the state first and then redraws the boxes from it, so one click can alter several
// boxes.
void ShiftBoxClicked(KeyboardWindowState& state, int id) {
    ShiftState& s = state.shift;
    const bool small = state.record->keyboard_size == 84;
    switch (id) {
    case IDC_SHIFT:
        s.shift = !s.shift;
        break;
    case IDC_ALT:
        if (s.alt)
            s.alt = false;
        else if (s.ctrl && !small) {
            s.ctrl = false;
            s.alt_gr = true;
        } else {
            s.alt = true;
            s.alt_gr = false;
        }
        break;
    case IDC_CTRL:
        if (s.ctrl)
            s.ctrl = false;
        else if (s.alt && !small) {
            s.alt = false;
            s.alt_gr = true;
        } else
            s.ctrl = true;
        break;
    case IDC_ALT_GR:
        if (small) return;
        if (s.alt_gr)
            s.alt_gr = false;
        else {
            s.alt_gr = true;
            s.ctrl = s.alt = false;
        }
        break;
    case IDC_NUM:
        s.num_lock = !s.num_lock;
        SetSystemLock(VK_NUMLOCK, s.num_lock);
        break;
    case IDC_CAPS:
        s.caps_lock = !s.caps_lock;
        SetSystemLock(VK_CAPITAL, s.caps_lock);
        break;
    default:
        // An unknown id changes nothing, so the boxes and labels are left alone.
        return;
    }
    RenewShiftBoxes(state);
    RelabelKeyboard(state);
    SetFocus(state.window);
}

// Takes screen coordinates, as GetWindowRect gives them. A point in the gap between two keys, or
// on no key at all, gives 0, which is never a key's slot.
int KeySlotAt(const KeyboardWindowState& state, POINT screen_point) {
    for (int slot = 1; slot < key_slot_count; ++slot) {
        HWND button = state.keys[size_t(slot)].button;
        if (!button) continue;
        RECT rect{};
        GetWindowRect(button, &rect);
        if (PtInRect(&rect, screen_point)) return slot;
    }
    return 0;
}

} // namespace kbdlay32
