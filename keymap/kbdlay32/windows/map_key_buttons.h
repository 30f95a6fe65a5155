// The key buttons of the keyboard window and the cell buttons of the keypad window: their stroke
// procedure, which runs before the standard button procedure (a press is the frame's command, a
// drag ends on a release, a binding dragged from another window lands where the pointer enters,
// keys go to the frame), and the frame's own part of a drag and of a drop.
#pragma once

#include "map_window_frame.h"
#include "mapper_ids.h"

namespace kbdlay32 {

// What the buttons' handling needs of one window.
template <class Window> struct MapButtons {
    const char* state_property;
    int first;             // the first id that is a key or cell (the keyboard's slot 0 is none)
    int count;             // ids below count are keys or cells
    bool all_key_messages; // system keys and releases go to the frame too, not only WM_KEYDOWN
    bool keypad_first;     // a drop is offered to the keypad before the keyboard
    Window* (*state_of)(HWND frame);
    // The key or cell at a screen point; below first for none.
    int (*place_at)(const Window&, POINT screen);
    void (*focus)(Window&, int id);
    void (*edit)(Window&, int command);
};

// The release of the window's own drag; a release on the Buffer button copies the source there.
template <class Window>
void EndOwnDrag(const MapButtons<Window>& buttons, Window& state, POINT screen) {
    if (EndBindingDrag(state.drag, *state.slot, state.buffer_button,
                       buttons.place_at(state, screen), screen, buttons.keypad_first))
        buttons.edit(state, IDM_COPY);
}

// WM_MOUSEMOVE and WM_LBUTTONUP on the frame while its own drag runs: the cursor says whether a
// map window under the pointer takes the binding, the release ends the drag. False when no drag
// runs.
template <class Window>
bool FollowOwnDrag(const MapButtons<Window>& buttons, Window& state, UINT message, POINT screen) {
    if (!state.drag.active) return false;
    if (message == WM_LBUTTONUP) {
        EndOwnDrag(buttons, state, screen);
        return true;
    }
    SetCursor(DropAccepted(*state.slot, screen, buttons.keypad_first) ? mapper_state().copy_cursor
                                                                      : mapper_state().stop_cursor);
    return true;
}

// KM_DROPAT: in Config mode the key or cell at the point becomes the focused one and takes the
// slot's dragged entry; otherwise the drag ends with nothing bound.
template <class Window>
void DropAtPoint(const MapButtons<Window>& buttons, Window& state, POINT screen) {
    const int place = buttons.place_at(state, screen);
    if (place >= buttons.first && state.mode == 1) {
        buttons.focus(state, place);
        buttons.edit(state, IDM_DROP);
    } else
        state.slot->dragged_entry = 0;
}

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
            EndOwnDrag(buttons, *state, ScreenPoint(button, lp));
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
