// Test helpers for the window system: key and mouse injection, the fake clock for timers,
// and pumping a thread's messages.
#pragma once

#include "win/user.h"

#include <chrono>

namespace kvt::testing {

// X keycodes of a few keys (evdev code + 8), for readable tests.
inline constexpr unsigned x_key_a = 38;
inline constexpr unsigned x_key_1 = 10;
inline constexpr unsigned x_key_left_shift = 50;
inline constexpr unsigned x_key_left_ctrl = 37;
inline constexpr unsigned x_key_left_alt = 64;
inline constexpr unsigned x_key_caps_lock = 66;
inline constexpr unsigned x_key_num_lock = 77;
inline constexpr unsigned x_key_keypad_7 = 79;
inline constexpr unsigned x_key_home = 110;
inline constexpr unsigned x_key_right_ctrl = 105;

// One key going down or up; false when the keycode is unknown.
bool inject_key(unsigned x_keycode, bool down);
// Down then up.
void tap_key(unsigned x_keycode);

enum class Button { left, right, middle };
void inject_mouse_move(POINT screen);
void inject_mouse_button(Button button, bool down, POINT screen);
// Down and up at a point in a window's client area.
void click(HWND hwnd, POINT client, Button button = Button::left);

// Starts the fake clock (timers then fire only as it is advanced) and moves it on.
void use_fake_clock();
void advance_clock(std::chrono::milliseconds by);

// Dispatches every message waiting for the thread (timers and paints included) and returns
// how many there were; bounded, so a window that never validates cannot hang a test.
int pump_messages(int limit = 1000);

} // namespace kvt::testing
