// The two dialogs that start a new map: International Keyboard Map (NEW, a layout and keyboard
// size whose default map is loaded) and New Keypad (PADNEW, the size of an empty keypad). Both
// take the calling window's MapWindowCommon as their parameter.
#pragma once

#include "windows/mapper_state.h"

#include <optional>
#include <string_view>

namespace kbdlay32 {

// Runs NEW over a keyboard window: 1 after OK (whether or not the new map could be read), 0
// after Cancel.
int RunNewKeyboardDialog(MapWindowCommon& keyboard_window);
// Runs PADNEW over a keypad window: 1 after OK (the keypad is then empty and resized), 0 after
// Cancel.
int RunNewKeypadDialog(MapWindowCommon& keypad_window);

// The session number shown in the dialogs' captions.
inline int SessionOfWindow(const MapWindowCommon& window) {
    return window.slot ? window.slot->session_index : 0;
}

// The buttons both dialogs end with: OK applies the choice and ends with 1, Cancel ends with 0,
// Help opens the dialog's help. False for any other control.
template <class Apply> bool NewMapDialogButton(HWND dialog, int id, int help_context, Apply apply) {
    switch (id) {
    case IDOK:
        apply();
        EndDialog(dialog, 1);
        return true;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return true;
    case IDHELP:
        OpenHelpContext(dialog, help_context);
        return true;
    default:
        return false;
    }
}

// The keyboard size a choice in NEW stands for: Enhanced (101) means 102 except for United
// States, and Japanese always means 106.
int ChosenKeyboardSize(int chosen_size, int layout);

// "NxM" with both digits 1..7 (anything after the third character ignored): N buttons per row
// and M rows. Nothing when the text does not have that form.
struct KeypadSize {
    int buttons_per_row;
    int rows;
};
std::optional<KeypadSize> ParseKeypadSize(std::string_view text);

} // namespace kbdlay32
