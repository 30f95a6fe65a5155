// Running the window system in an X11 test until what it waits for holds: this thread's
// messages pumped, the test's own connection to the server synchronised, a short wait for input.
#pragma once

#include "testing/user_input.h"
#include "win/user.h"

#include <chrono>

// Xlib's macros (None, Bool, Status) come last.
#include <X11/Xlib.h>

namespace kvt::user::tests {

template <typename Condition>
bool pump_x11_until(Display* peer, Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        kvt::testing::pump_messages();
        if (condition()) return true;
        XSync(peer, False);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return condition();
}

} // namespace kvt::user::tests
