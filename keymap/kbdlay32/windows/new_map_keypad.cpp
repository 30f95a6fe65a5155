// Dialog PADNEW, New Keypad: the size of an empty keypad, typed as "NxM".
#include "windows/new_map_dialogs.h"
#include "windows/mapper_ids_b.h"

#include "key_map_model.h"

namespace kbdlay32 {
namespace {

// Asks for a keypad size and, on OK, empties the caller's keypad record and gives it that size.
// The dialog keeps the caller's MapWindowCommon pointer in DWLP_USER without owning it, which
// works because the dialog is modal and the caller outlives it. Text that does not parse is
// replaced by this default, so the default must itself be a valid size.
constexpr char default_size[] = "4x4";

MapWindowCommon* window_of(HWND dialog) {
    return reinterpret_cast<MapWindowCommon*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

// Empties every cell and takes the typed size (or the default after telling the user).
void apply_size(HWND dialog, MapWindowCommon& window) {
    // Room for ten characters and the terminator; GetDlgItemTextA cuts longer text, and the parser
    // looks at the first three only.
    char text[11] = {};
    GetDlgItemTextA(dialog, IDC_PADNEW_SIZE, text, sizeof text);
    std::optional<KeypadSize> size = ParseKeypadSize(text);
    if (!size) {
        ShowMapperBox(dialog, "NxM out of range, a defult value assigned.", "New Keypad Size",
                      SessionOfWindow(window), MB_OK | MB_ICONINFORMATION);
        size = ParseKeypadSize(default_size);
    }
    KEYPADRECORD& keypad = *window.keypad;
    // The cell array is made on first use and reused afterwards. Its length is fixed at
    // KM_PAD_CELLS whatever the size, and the loop clears the whole of it so that no old entry
    // shows up when the keypad is later made larger.
    if (!keypad.pad_map)
        keypad.pad_map = static_cast<KEYMAPENTRY*>(AllocLocked(KM_PAD_CELLS * sizeof(KEYMAPENTRY)));
    if (keypad.pad_map)
        for (int cell = 0; cell < KM_PAD_CELLS; ++cell) keypad.pad_map[cell] = KM_EMPTY_CELL;
    keypad.buttons_per_row = SHORT(size->buttons_per_row);
    keypad.rows = SHORT(size->rows);
}

} // namespace

std::optional<KeypadSize> ParseKeypadSize(std::string_view text) {
    auto digit = [](char c) { return c >= '1' && c <= '7'; };
    // The length test comes first because it guards the indexing. "3X5" gives 3 buttons in 5 rows
    // and "4x12" gives 4 by 1, while "8x2", "0x4" and " 4x4" give nothing.
    if (text.size() < 3 || !digit(text[0]) || (text[1] != 'x' && text[1] != 'X') || !digit(text[2]))
        return std::nullopt;
    return KeypadSize{text[0] - '0', text[2] - '0'};
}

int RunNewKeypadDialog(MapWindowCommon& keypad_window) {
    const INT_PTR result = DialogBoxParamA(mapper_state().resources, "PADNEW", keypad_window.window,
                                           WsNewKeyPad, reinterpret_cast<LPARAM>(&keypad_window));
    return result == 1 ? 1 : 0;
}

} // namespace kbdlay32

using namespace kbdlay32;

extern "C" KBDLAY32_API INT_PTR WINAPI WsNewKeyPad(HWND dialog, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* window = reinterpret_cast<MapWindowCommon*>(lParam);
        if (!window || !window->keypad) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        // Messages that arrive before this is set find a null pointer in window_of and are left to
        // the default handling.
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetWindowTextA(dialog, SessionCaption(SessionOfWindow(*window), "New Keypad Size").c_str());
        HWND field = GetDlgItem(dialog, IDC_PADNEW_SIZE);
        SetWindowTextA(field, default_size);
        SetFocus(field);
        return FALSE; // the focus is set
    }
    MapWindowCommon* window = window_of(dialog);
    if (message != WM_COMMAND || !window) return FALSE;
    // The size field's own notifications also come through here; its id is none of the three
    // buttons, so they return FALSE.
    return NewMapDialogButton(dialog, LOWORD(wParam), 435, [&] { apply_size(dialog, *window); });
}
