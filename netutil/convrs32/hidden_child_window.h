// The talk program's services (the soft timers, its own daemon) each live in a hidden child of
// the main window, with a class of its own so that its procedure gets only its messages.
#pragma once

#include "win/user.h"

namespace talk {

// Registers `window_class` with `procedure` and makes the hidden child `child_id` of `parent`;
// null on failure.
HWND create_hidden_child_window(HWND parent, HINSTANCE instance, const char* window_class,
                                WNDPROC procedure, int child_id);

} // namespace talk
