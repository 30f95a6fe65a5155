// Centring a pop-up window over its parent, or over the screen, keeping it on the screen.
#include "kvtut32.h"

#include "win/user.h"

#include <algorithm>

namespace {

// The start of a span of `size` centred on [low, high), pulled back so that it ends at the
// screen's edge at the latest and starts at 0 at the earliest.
LONG centred_start(LONG low, LONG high, LONG size, LONG screen) {
    LONG start = low + (high - low - size) / 2;
    if (start + size > screen) start = screen - size;
    return std::max<LONG>(start, 0);
}

} // namespace

extern "C" int WINAPI CenterPopupKVT(HWND hWnd, HWND hParent, BOOL bRepaint) {
    RECT window{};
    GetWindowRect(hWnd, &window);
    LONG width = window.right - window.left;
    LONG height = window.bottom - window.top;
    LONG screen_width = GetSystemMetrics(SM_CXSCREEN);
    LONG screen_height = GetSystemMetrics(SM_CYSCREEN);

    RECT over{0, 0, screen_width, screen_height};
    if (hParent) GetWindowRect(hParent, &over);
    LONG x = centred_start(over.left, over.right, width, screen_width);
    LONG y = centred_start(over.top, over.bottom, height, screen_height);
    MoveWindow(hWnd, x, y, width, height, bRepaint);
    return 1;
}
