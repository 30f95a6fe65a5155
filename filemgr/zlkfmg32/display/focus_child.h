// A display remembers whether its list or its path bar had the focus last, so that the focus
// returns there and both know which one draws itself as focused.
#pragma once

#include "display_values.h"
#include "program_state.h"

#include "win/user.h"

// Makes `child` its display's focus child; true when it was not already, and the caller then
// repaints both children.
inline bool take_display_focus(HWND display, HWND child) {
    if (reinterpret_cast<HWND>(GetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR))) ==
        child)
        return false;
    SetWindowLongPtrA(display, DWV_FOCUSCHILD * sizeof(LONG_PTR),
                      reinterpret_cast<LONG_PTR>(child));
    return true;
}

// A press in a display that is not the active one activates it first, as the mouse-activation
// chain from the child to its frame does; the window layer only sends that chain for a click in
// an inactive top-level window, so a press in the other pane of the active window must start it.
inline void activate_display_on_press(HWND child) {
    HWND frame = GetParent(DisplayWindowOf(child));
    if (!frame || frame == Program().hActiveFrame) return;
    SendMessageA(child, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(Program().hMain),
                 MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
}
