// What the frames of the keyboard and keypad windows do alike: finding the frame of a button,
// passing the client's keys and commands up, scrolling, the list windows' mode on activation,
// the end of a drag over the Buffer button and the notices of the user's close.
#pragma once

#include "mapper_state.h"

#include <optional>

namespace kbdlay32 {

enum class MapWindowKind { keyboard, keypad };

// The keyboard or keypad window a key or cell button lies in: the nearest of the window and its
// ancestors that holds the state property.
HWND MapFrameOf(HWND window, const char* state_property);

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

// Whether a drag released at a screen point ended on the Buffer button, which takes the dragged
// binding only while it is shown (Config mode).
bool ReleasedOnBuffer(HWND buffer_button, POINT screen);

// The user closed the window: an Active window tells the terminal; a Config window closes the
// session's other mapper windows and tells the terminal, unless the other map window opened it
// from its Display menu (it then closes alone).
void NoticeUserClose(WindowSlot& slot, MapWindowKind closing, int mode);

} // namespace kbdlay32
