// Update regions and WM_PAINT: invalidation accumulates in each window's region; a thread's
// queue yields WM_PAINT for one of its windows when nothing else is waiting.
#pragma once

#include "message_queue.h"
#include "window.h"

namespace kvt::user {

// A WM_PAINT for a window of the queue's thread that needs painting and passes the filter.
bool take_paint_message(ThreadQueue& queue, HWND filter, UINT first, UINT last, MSG* msg);
bool paint_pending(ThreadQueue& queue);

// Which of a window's visible descendants an invalidation reaches: none, those of windows
// without WS_CLIPCHILDREN (InvalidateRect), or all of them (an area newly shown, whose
// children are exposed with it).
enum class Descendants { none, unless_clipped, all };

// Adds a rectangle (client coordinates; null: the whole client area) to a window's update
// region, and to its visible descendants' as `descendants` says.
void invalidate_window(const WindowPtr& window, const RECT* rect, bool erase,
                       Descendants descendants);
void validate_window(const WindowPtr& window, const RECT* rect);

// Fills part of a window's client area (inside its update region while it paints) with a
// class background brush: any GDI brush or a system colour, COLOR_* + 1. False when the
// brush cannot be drawn.
bool fill_background(HWND hwnd, const RECT& client_rect, HBRUSH brush);

// Moves what the DCs open on a top-level window drew so far into its pending damage, so that
// it can follow a move of the surface's pixels.
void collect_drawn(HWND top);

// Sends WM_NCPAINT/WM_ERASEBKGND/WM_PAINT now to a window that needs them.
void paint_now(HWND hwnd);

} // namespace kvt::user
