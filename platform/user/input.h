// Input as it arrives from the display backend or from tests: key events by X keycode and
// mouse events in screen coordinates, turned into the queued messages Win32 would make.
#pragma once

#include "win/user.h"

#include <cstdint>
#include <optional>

namespace kvt::user {

class ThreadQueue;
struct MouseEvent;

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

// The message a queued mouse event makes, decided when the queue's own thread takes it: hit
// testing, the cursor, activation by the click and double clicks happen then. None when the
// event is refused or eaten.
std::optional<MSG> make_mouse_message(ThreadQueue& queue, const MouseEvent& event);

} // namespace kvt::user
