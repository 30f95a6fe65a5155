// Sending messages inside the window core, and the filters of GetMessage and PeekMessage.
#pragma once

#include "message_queue.h"
#include "win/user.h"

namespace kvt::user {

// SendMessage: direct call on the window's own thread, queued send and wait otherwise.
// Returns 0 for a window that is gone.
LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Whether a message passes a window filter (null: all; -1: thread messages only; else the
// window and its descendants) and a range (0,0: all).
bool passes_filter(HWND msg_hwnd, UINT message, HWND filter, UINT first, UINT last);

} // namespace kvt::user
