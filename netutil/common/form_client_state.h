// What the clients with a form over a read-only pane (the finger client, the remote shell) keep
// of their program and window; each client adds its pane and the state of what it runs.
#pragma once

#include "win/user.h"

namespace netutil {

struct FormClientState {
    HINSTANCE instance = nullptr;
    HMODULE resources = nullptr;
    bool ctl3d = false;
    HWND window = nullptr;
    HWND form = nullptr;
    HMENU menu = nullptr;
    HACCEL accelerators = nullptr;
    // The form's field that had the focus last: Paste goes to it.
    HWND last_field = nullptr;
    // Set when the user stops what runs, or when the window goes.
    bool cancelled = false;
};

} // namespace netutil
