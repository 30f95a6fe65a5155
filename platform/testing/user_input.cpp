// Test helpers for the window system: injection into the input path, the fake clock, pumping.
#include "user_input.h"

#include "clock.h"
#include "user/input.h"

namespace kvt::testing {

// Feeds key and mouse events into the window system's input functions, controls the fake clock and
// runs the message loop. Injecting input or advancing the clock dispatches no messages here; a
// test calls pump_messages afterwards for that.
bool inject_key(unsigned x_keycode, bool down) {
    return kvt::user::key_event(x_keycode, down);
}

void tap_key(unsigned x_keycode) {
    inject_key(x_keycode, true);
    inject_key(x_keycode, false);
}

static kvt::user::MouseButton to_user(Button b) {
    switch (b) {
    case Button::left:
        return kvt::user::MouseButton::left;
    case Button::right:
        return kvt::user::MouseButton::right;
    case Button::middle:
        return kvt::user::MouseButton::middle;
    }
    return kvt::user::MouseButton::left;
}

void inject_mouse_move(POINT screen) {
    kvt::user::mouse_move_event(screen);
}

void inject_mouse_button(Button button, bool down, POINT screen) {
    kvt::user::mouse_button_event(to_user(button), down, screen);
}

void click(HWND hwnd, POINT client, Button button) {
    // ClientToScreen converts in place, and both button events need the same screen point.
    POINT screen = client;
    ClientToScreen(hwnd, &screen);
    inject_mouse_button(button, true, screen);
    inject_mouse_button(button, false, screen);
}

void use_fake_clock() {
    // A repeated call keeps the running fake clock, so time already advanced is not reset.
    if (!kvt::clock::fake_clock_active())
        kvt::clock::use_fake_clock(kvt::clock::system_time(), 1000000);
}

void advance_clock(std::chrono::milliseconds by) {
    kvt::clock::advance_fake_clock(by);
}

int pump_messages(int limit) {
    MSG msg;
    int count = 0;
    // The limit is tested first, so no message is removed and then left undispatched when it is
    // reached. WM_QUIT is removed but not counted.
    while (count < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        ++count;
    }
    return count;
}

} // namespace kvt::testing
