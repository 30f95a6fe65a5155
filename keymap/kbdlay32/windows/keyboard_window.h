// The keyboard window's state and the pieces of the window that its files share.
#pragma once

#include "edit_state.h"
#include "key_map_model.h"
#include "keyboard_layout.h"
#include "map_window_frame.h"
#include "mapper_state.h"

#include <array>

namespace kbdlay32 {

struct KeyRecord {
    HWND button = nullptr;
    KeyLayoutSlot layout;
};

struct KeyboardWindowState : MapWindowCommon {
    HWND client = nullptr;
    RECT window_rect{};
    KeyboardExtent full_size{};
    int scroll_x = 0, scroll_y = 0, scroll_x_range = 0, scroll_y_range = 0;
    int focused = 1;
    BindingDrag drag;
    EditState edit;
    ShiftState shift;
    std::array<KeyRecord, key_slot_count> keys{};
    HWND buffer_button = nullptr;
    HWND attach_script = nullptr, attach_macro = nullptr, close_button = nullptr;
    HWND national_list = nullptr, current_mapping = nullptr;
    int help_context = 703; // the last menu help context (Config mode's F1)
    bool help_pending = false;
    bool user_close = true;
    bool counted = false; // counted among the open mapper windows
};

inline constexpr const char* keyboard_property = "Keyboard";

KeyboardWindowState* KeyboardState(HWND window);

// The entry of a slot under the current shift state, and its index.
int KeyMapIndex(const KeyboardWindowState& state, int slot);
KEYMAPENTRY KeyEntry(const KeyboardWindowState& state, int slot);
// Relabels every key, the Buffer button and Current Mapping.
void RelabelKeyboard(KeyboardWindowState& state);
void RelabelKey(KeyboardWindowState& state, int slot);
void ShowBuffer(KeyboardWindowState& state);
void ShowCurrentMapping(KeyboardWindowState& state);
void FocusKey(KeyboardWindowState& state, int slot);
// The menu's Undo follows the history.
void UpdateUndoMenu(KeyboardWindowState& state);
// The window's style, and the client size that shows the controls and the whole drawing.
inline constexpr DWORD keyboard_window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU |
                                               WS_THICKFRAME | WS_MAXIMIZEBOX | WS_HSCROLL |
                                               WS_VSCROLL | WS_CLIPCHILDREN;
int KeyboardClientTop(const KeyboardWindowState& state);
SIZE KeyboardContentSize(const KeyboardWindowState& state);
// The frame size that shows all of it (the largest the window is made).
SIZE KeyboardFullFrameSize(const KeyboardWindowState& state);
// Makes the key buttons (and the client window) for the record's keyboard size.
bool CreateKeyButtons(KeyboardWindowState& state);
void RenewKeyboardCaption(KeyboardWindowState& state);
void RenewShiftBoxes(KeyboardWindowState& state);
// The slot of the key button at a screen point, 0 for none.
int KeySlotAt(const KeyboardWindowState& state, POINT screen_point);

// Edit operations (Cut 1797 ... Restore NumLock 1802, drop 1816).
void KeyboardEdit(KeyboardWindowState& state, int command);
bool IsProtectedKey(const KeyboardWindowState& state, int slot);
// Attach Script and Attach Macro on the focused key.
void AttachScriptToKey(KeyboardWindowState& state);
void AttachMacroToKey(KeyboardWindowState& state);

// Files: Open, International, Save, Save As, and the question before a change.
void KeyboardFileCommand(KeyboardWindowState& state, int command);
// The close question in Config mode; false never (closing always goes on).
void AskToSaveOnClose(KeyboardWindowState& state);
void RebuildKeyboard(KeyboardWindowState& state, int old_size, int new_size, int old_set,
                     int new_set);
void NationalSetChosen(KeyboardWindowState& state);
void ShowNationalSet(KeyboardWindowState& state);

// The national-set list: the names in list order and the set each one stands for.
int NationalSetOfListItem(int item, int layout);
int ListItemOfNationalSet(int national_set);

// Shift check boxes (213..218) clicked.
void ShiftBoxClicked(KeyboardWindowState& state, int id);

} // namespace kbdlay32
