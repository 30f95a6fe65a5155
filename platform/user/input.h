// Input as it arrives from the display backend or from tests: key events by X keycode and
// mouse events in screen coordinates, turned into the queued messages Win32 would make.
#pragma once

#include "win/user.h"

#include <cstdint>

namespace kvt::user {

enum class MouseButton { left, right, middle };

// False when the keycode is not in the table (the event is dropped).
bool key_event(unsigned x_keycode, bool down);
// `under` is the top-level window the display found under the pointer when the event was
// made; null lets the layer find it from its own stacking (input made up by tests).
void mouse_move_event(POINT screen, HWND under = nullptr);
// `made_at` is the display's time of the event in milliseconds (0: not known, the time it is
// taken counts): two presses are a double click by when the user made them, not by when a busy
// program came to read them.
void mouse_button_event(MouseButton button, bool down, POINT screen, HWND under = nullptr,
                        uint32_t made_at = 0);

} // namespace kvt::user
