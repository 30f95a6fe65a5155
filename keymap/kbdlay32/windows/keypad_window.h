// The keypad window's state and the pieces its files share.
#pragma once

#include "edit_state.h"
#include "key_map_model.h"
#include "map_window_frame.h"
#include "mapper_state.h"

#include <array>

namespace kbdlay32 {

struct KeypadWindowState : MapWindowCommon {
    HWND client = nullptr;
    int cell_width = 48, cell_height = 18;
    int scroll_x = 0, scroll_y = 0, scroll_x_range = 0, scroll_y_range = 0;
    BindingDrag drag{.source = -1};
    int focused = 0;
    EditState edit;
    std::array<HWND, KM_PAD_CELLS> cells{};
    HWND buffer_button = nullptr;
    int help_context = 704;
    bool help_pending = false;
    bool counted = false;
};

inline constexpr const char* keypad_property = "KeyPad";

KeypadWindowState* KeypadState(HWND window);

int CellCount(const KeypadWindowState& state);
KEYMAPENTRY CellEntry(const KeypadWindowState& state, int cell);
void RelabelCell(KeypadWindowState& state, int cell);
void RelabelCells(KeypadWindowState& state);
void ShowPadBuffer(KeypadWindowState& state);
void FocusCell(KeypadWindowState& state, int cell);
void UpdatePadUndoMenu(KeypadWindowState& state);
// Destroys and makes again the client window and one button per cell.
bool CreateCells(KeypadWindowState& state);
void RenewKeypadCaption(KeypadWindowState& state);
int CellAt(const KeypadWindowState& state, POINT screen_point);

// Cut ... Undo and drop (1816) on the focused cell.
void KeypadEdit(KeypadWindowState& state, int command);
// New, Open, Save, Save As.
void KeypadFileCommand(KeypadWindowState& state, int command);
// The close: the question, the notices, and the freeing of the keypad's record.
void CloseKeypad(KeypadWindowState& state, bool by_user);

} // namespace kbdlay32
