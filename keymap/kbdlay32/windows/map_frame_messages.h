// The messages the keyboard and keypad frames answer alike: their own drag and a drop from the
// other window, scrolling, sizing and its limit, the menu's help key and, in Active mode, the
// terminal's menu keys. Each frame names what differs in a table, as it does for its buttons.
#pragma once

#include "map_key_buttons.h"
#include "map_window_menu.h"

#include <optional>

namespace kbdlay32 {

template <class Window> struct MapFrame {
    const MapButtons<Window>& buttons;
    void (*scroll)(Window&, int bar, int request, int thumb);
    void (*resized)(Window&, int width, int height);
    SIZE (*full_frame_size)(const Window&); // the largest the window is made
};

// The answer to a message both frames handle the same way; nothing when the frame's own
// handling, or DefWindowProc, goes on (after the shared part, for a size change, the menu's idle
// notice and a mouse message outside a drag).
template <class Window>
std::optional<LRESULT> CommonFrameMessage(const MapFrame<Window>& frame, Window& state, HWND window,
                                          UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (FollowOwnDrag(frame.buttons, state, message, ScreenPoint(window, lp))) return 0;
        return std::nullopt;
    case KM_DROPAT:
        DropAtPoint(frame.buttons, state, LParamPoint(lp));
        return 0;
    case WM_SYSCOMMAND:
        if (PassMenuKeyToTerminal(window, *state.slot, state.mode, wp, lp)) return 0;
        return std::nullopt;
    case WM_ENTERIDLE:
        NoteMenuHelpKey(state.help_pending, wp, lp);
        return std::nullopt;
    case WM_SIZE:
        frame.resized(state, LOWORD(lp), HIWORD(lp));
        return std::nullopt;
    case WM_HSCROLL:
    case WM_VSCROLL:
        frame.scroll(state, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wp),
                     SHORT(HIWORD(wp)));
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        const SIZE full = frame.full_frame_size(state);
        info->ptMaxTrackSize = POINT{full.cx, full.cy};
        info->ptMaxSize = info->ptMaxTrackSize;
        return 0;
    }
    default:
        return std::nullopt;
    }
}

} // namespace kbdlay32
