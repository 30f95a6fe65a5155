// The message handling the keyboard and keypad frames share.
#include "map_window_frame.h"

#include <algorithm>

namespace kbdlay32 {

// The walk begins at the window itself, so a frame finds itself. Null comes back when neither the
// window nor an ancestor holds the property, or when the window is null; MapButtonStroke then
// leaves presses and keys to the standard button procedure.
HWND MapFrameOf(HWND window, const char* state_property) {
    for (HWND w = window; w; w = GetParent(w))
        if (GetPropA(w, state_property)) return w;
    return nullptr;
}

SIZE FrameSizeShowing(int client_width, int client_height, DWORD style, bool menu) {
    // AdjustWindowRectEx moves left and top below zero, so the size is taken from the differences.
    // It allows for one menu row only, not for a menu that wraps.
    RECT frame{0, 0, client_width, client_height};
    AdjustWindowRectEx(&frame, style & ~(WS_HSCROLL | WS_VSCROLL), menu ? TRUE : FALSE, 0);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

RECT KeptOnScreen(RECT frame) {
    RECT area{};
    // Without a work area the whole primary screen serves as the limit.
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // The size is cut before the position, since std::clamp needs its upper bound at or above the
    // lower one. In an area 0..1024 wide, a frame at 900..1300 keeps its width of 400 and moves to
    // 624..1024.
    const LONG width = std::min(frame.right - frame.left, area.right - area.left);
    const LONG height = std::min(frame.bottom - frame.top, area.bottom - area.top);
    const LONG left = std::clamp(frame.left, area.left, area.right - width);
    const LONG top = std::clamp(frame.top, area.top, area.bottom - height);
    return RECT{left, top, left + width, top + height};
}

ScrollRanges ScrollRangesFor(HWND window, SIZE content, int width, int height) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const int bar_width = GetSystemMetrics(SM_CXVSCROLL);
    const int bar_height = GetSystemMetrics(SM_CYHSCROLL);
    // The client size leaves out the bars now shown, so their room is given back before the
    // content is measured.
    if (style & WS_VSCROLL) width += bar_width;
    if (style & WS_HSCROLL) height += bar_height;
    bool horizontal = false, vertical = false;
    // Twice over: one bar can take the room that makes the other one needed.
    for (int pass = 0; pass < 2; ++pass) {
        // With bars of 17, content of 500 x 310 in a client of 500 x 300 needs only the vertical
        // bar in the first pass, which leaves a width of 483. The second pass then adds the
        // horizontal one, for ranges of 17 and 27.
        if (!horizontal && content.cx > width) {
            horizontal = true;
            height -= bar_height;
        }
        if (!vertical && content.cy > height) {
            vertical = true;
            width -= bar_width;
        }
    }
    return ScrollRanges{std::max(0, int(content.cx) - width),
                        std::max(0, int(content.cy) - height)};
}

LRESULT ForwardToFrame(HWND client, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only these two messages go up, and the frame's answer is returned as the client's own. Key
    // releases and system keys end here in DefWindowProc.
    if (message == WM_KEYDOWN || message == WM_COMMAND)
        return SendMessageA(GetParent(client), message, wParam, lParam);
    return DefWindowProcA(client, message, wParam, lParam);
}

std::optional<int> ScrolledPosition(int position, int range, int request, int thumb,
                                    ScrollSteps steps) {
    int next = position;
    switch (request) {
    case SB_LINEUP:
        next -= steps.line;
        break;
    case SB_LINEDOWN:
        next += steps.line;
        break;
    case SB_PAGEUP:
        next -= steps.page;
        break;
    case SB_PAGEDOWN:
        next += steps.page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        next = thumb;
        break;
    default:
        return std::nullopt;
    }
    // The range must not be negative; ScrollRangesFor never gives less than 0. A line of 10 down
    // from 95 in a range of 100 stops at 100.
    return std::clamp(next, 0, range);
}

void ListWindowsToConfig(const WindowSlot& slot) {
    if (HWND list = slot.fnlist_window) SendMessageA(list, KM_FNLISTMODE, 1, 0);
    if (HWND charset = slot.charset_window) SendMessageA(charset, KM_CHARSETMODE, 1, 0);
}

namespace {

bool ReleasedOnBuffer(HWND buffer_button, POINT screen) {
    // A hidden Buffer button still has a rectangle, so visibility is checked before the point is.
    if (!buffer_button || !IsWindowVisible(buffer_button)) return false;
    RECT buffer{};
    GetWindowRect(buffer_button, &buffer);
    return PtInRect(&buffer, screen) != FALSE;
}

} // namespace

void BeginBindingDrag(BindingDrag& drag, HWND window, WindowSlot& slot, const KEYNAMETABLE* names,
                      KEYMAPENTRY entry, int source) {
    // The slot carries the entry because the window that takes the drop may be another one, which
    // reads it from there.
    slot.dragged_entry = entry;
    FillNameStore(mapper_state().drag_store, names, entry);
    drag.active = true;
    drag.source = source;
    // The capture brings moves and the release to this window wherever the pointer is, and keeps
    // MapButtonStroke from binding to keys that are merely crossed.
    SetCapture(window);
    SetCursor(mapper_state().copy_cursor);
}

bool EndBindingDrag(BindingDrag& drag, WindowSlot& slot, HWND buffer_button, int place,
                    POINT screen, bool keypad_first) {
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so that the drag
    // already counts as over by then.
    drag.active = false;
    ReleaseCapture();
    SetCursor(mapper_state().arrow_cursor);
    if (ReleasedOnBuffer(buffer_button, screen)) {
        // The copy is made by the caller's IDM_COPY, not from the dragged entry, which must not
        // linger for a later WM_MOUSEMOVE to bind.
        slot.dragged_entry = 0;
        return true;
    }
    if (place == drag.source) {
        slot.dragged_entry = 0;
        return false;
    }
    DeliverDrop(slot, screen, keypad_first);
    return false;
}

void NoticeUserClose(WindowSlot& slot, MapWindowKind closing, int mode) {
    const bool keyboard = closing == MapWindowKind::keyboard;
    const UINT notice = keyboard ? KM_KEYBOARDCLOSE : KM_KEYPADCLOSE;
    if (mode == 0) {
        PostMessageA(slot.notify_window, notice, 0, 0);
        return;
    }
    // A keypad opened from the keyboard closes alone here, while closing that keyboard goes on and
    // closes the keypad too.
    if (slot.opened_from == (keyboard ? opened_from_keypad : opened_from_keyboard)) return;
    // The companions are told by SendMessage, so they have handled their close before the
    // terminal's posted notice can be read.
    if (HWND other = keyboard ? slot.keypad_window : slot.keyboard_window)
        SendMessageA(other, keyboard ? KM_KEYPADCLOSE : KM_KEYBOARDCLOSE, 0, 0);
    if (slot.fnlist_window) SendMessageA(slot.fnlist_window, KM_FNLISTCLOSE, 0, 0);
    if (slot.charset_window) SendMessageA(slot.charset_window, KM_CHARSETCLOSE, 0, 0);
    PostMessageA(slot.notify_window, notice, 1, 0);
    slot.opened_from = 0;
}

} // namespace kbdlay32
