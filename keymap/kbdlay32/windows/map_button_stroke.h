// The stroke procedure of the key buttons of the keyboard window and the cell buttons of the
// keypad window, which runs before the standard button procedure: a press is the frame's
// command, a drag ends on a release, a binding dragged from another window lands where the
// pointer enters, and keys go to the frame.
#pragma once

#include "map_window_frame.h"
#include "mapper_ids.h"

namespace kbdlay32 {

// What the stroke procedure needs of one window.
template <class Window> struct MapButtons {
    const char* state_property;
    int first;             // the first id that is a key or cell (the keyboard's slot 0 is none)
    int count;             // ids below count are keys or cells
    bool all_key_messages; // system keys and releases go to the frame too, not only WM_KEYDOWN
    Window* (*state_of)(HWND frame);
    void (*drag_ended)(Window&, POINT screen);
    void (*focus)(Window&, int id);
    void (*edit)(Window&, int command);
};

template <class Window>
LRESULT MapButtonStroke(const MapButtons<Window>& buttons, HWND button, UINT message, WPARAM wp,
                        LPARAM lp) {
    HWND frame = MapFrameOf(button, buttons.state_property);
    const int id = GetDlgCtrlID(button);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (frame && id >= 0 && id < buttons.count) {
            SendMessageA(frame, WM_COMMAND, WPARAM(id), LPARAM(button));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        // A release queued before the capture was taken still ends the drag.
        if (Window* state = buttons.state_of(frame); state && state->drag.active) {
            buttons.drag_ended(*state, ScreenPoint(button, lp));
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        // A binding dragged from another mapper window lands on the key or cell the cursor enters.
        if (Window* state = buttons.state_of(frame);
            state && state->mode == 1 && !state->drag.active && state->slot->dragged_entry &&
            GetCapture() == nullptr && id >= buttons.first && id < buttons.count) {
            buttons.focus(*state, id);
            buttons.edit(*state, IDM_DROP);
        }
        break;
    case WM_KEYDOWN:
        if (frame && wp != VK_TAB) return SendMessageA(frame, message, wp, lp);
        break;
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (buttons.all_key_messages && frame && wp != VK_TAB)
            return SendMessageA(frame, message, wp, lp);
        break;
    default:
        break;
    }
    return CallButtonProc(button, message, wp, lp);
}

} // namespace kbdlay32
