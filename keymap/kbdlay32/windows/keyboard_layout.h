// The built-in drawings of the five keyboards: where each key button lies in the client window,
// which key code it stands for, and which slots the arrow, Home and End keys move to.
#pragma once

#include <array>

namespace kbdlay32 {

inline constexpr int key_slot_count = 134; // slot 0 is always empty

struct KeyLayoutSlot {
    int x = 0, y = 0, width = 0, height = 0; // width 0: no button
    int key_code = 0;
    int up = 0, down = 0, left = 0, right = 0, row_start = 0, row_end = 0;
};

using KeyboardLayoutTable = std::array<KeyLayoutSlot, key_slot_count>;

// The table of a keyboard size (84, 101, 102, 106 or 122; any other size gives the 101-key one).
const KeyboardLayoutTable& KeyboardLayout(int keyboard_size);
// The width and height of the whole drawing.
struct KeyboardExtent {
    int width = 0, height = 0;
};
KeyboardExtent KeyboardLayoutExtent(int keyboard_size);

// Key codes with fixed roles in the editing rules.
int NumLockKeyCode(int keyboard_size);     // 0 on the 122-key keyboard: any key may hold it
int PrintScreenKeyCode(int keyboard_size); // 0 where the keyboard has none
// The slot of a key code, 0 when the keyboard has no such key.
int SlotOfKeyCode(int keyboard_size, int key_code);

} // namespace kbdlay32
