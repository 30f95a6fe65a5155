// A display remembers whether its list or its path bar had the focus last, so that the focus
// returns there and both know which one draws itself as focused.
#pragma once

#include "display.h"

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
