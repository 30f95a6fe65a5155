// What the frames of the keyboard and keypad windows do alike: finding the frame of a button,
// passing the client's keys and commands up, scrolling, the list windows' mode on activation,
// the drag of a binding out of a key or cell, and the notices of the user's close.
#pragma once

#include "mapper_state.h"

#include <optional>

namespace kbdlay32 {

enum class MapWindowKind { keyboard, keypad };

// The keyboard or keypad window a key or cell button lies in: the nearest of the window and its
// ancestors that holds the state property.
HWND MapFrameOf(HWND window, const char* state_property);

// The frame size that shows a client of the given size whole, without scroll bars, for a window
// of this style with or without a menu bar.
SIZE FrameSizeShowing(int client_width, int client_height, DWORD style, bool menu);
// A frame moved, and made smaller where it is larger, to lie on the screen's work area.
RECT KeptOnScreen(RECT frame);
// The scroll ranges of a window whose content needs `content` of client room, at a client size of
// width x height: measured against the room the window would have without the bars it shows now,
// less the room of the bars the content then needs, so that bars shown for want of room go again
// once the window is large enough.
struct ScrollRanges {
    int x = 0, y = 0;
};
ScrollRanges ScrollRangesFor(HWND window, SIZE content, int width, int height);

// The owner of a new keyboard or keypad window: the window it reports to, the terminal it types
// into (Active) or the Setup window it edits for (Config), so that it stays above both when the
// terminal is raised; Setup waits, disabled, for a Config window, which the user must still see.
inline HWND MapWindowOwner(HWND notify) {
    return notify;
}

// The key, cell and Buffer buttons run a stroke procedure before the standard button one.
void SubclassMapButton(HWND button, WNDPROC stroke);
LRESULT CallButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The client window that holds the buttons hands keys and the buttons' commands to the frame.
LRESULT ForwardToFrame(HWND client, UINT message, WPARAM wParam, LPARAM lParam);

// The position a scroll-bar request moves to, kept within 0..range; nothing for a request that
// does not scroll.
struct ScrollSteps {
    int line;
    int page;
};
std::optional<int> ScrolledPosition(int position, int range, int request, int thumb,
                                    ScrollSteps steps);

// The program became active again over a Config window: the function list and the character set
// of the session are Config windows too.
void ListWindowsToConfig(const WindowSlot& slot);

// A drag of the binding of a key or cell out of its own window.
struct BindingDrag {
    bool active = false;
    int source = 0; // the key slot or cell it started on
};
// The press in Config mode that starts it: the entry, and the name of a script or macro, travel
// in the slot while the window holds the capture.
void BeginBindingDrag(BindingDrag& drag, HWND window, WindowSlot& slot, const KEYNAMETABLE* names,
                      KEYMAPENTRY entry, int source);
// The release at a screen point, over the key or cell place (the window's own numbering). True
// when it fell on the Buffer button, which then takes a copy of the source (shown in Config mode
// only). A release back on the source binds nothing; anywhere else the keyboard or keypad window
// that accepts the point takes the binding, in the order keypad_first gives.
bool EndBindingDrag(BindingDrag& drag, WindowSlot& slot, HWND buffer_button, int place,
                    POINT screen, bool keypad_first);

// The user closed the window: an Active window tells the terminal; a Config window closes the
// session's other mapper windows and tells the terminal, unless the other map window opened it
// from its Display menu (it then closes alone).
void NoticeUserClose(WindowSlot& slot, MapWindowKind closing, int mode);

} // namespace kbdlay32
